/*
 * Compares, hashes, reads and writes a ViewerAgent; equality and hash share one tuple, so they
 * cannot disagree on which members count.
 */
#include "model/ViewerAgent.h"

#include "model/Equality.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

namespace {
// The tuple holds references into v and must not outlive it. A new member belongs here, in read
// and in write.
auto fields(const ViewerAgent& v)
{
    return std::tie(v.id, v.name);
}
} // namespace

bool operator==(const ViewerAgent& a, const ViewerAgent& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}

size_t qHash(const ViewerAgent& viewer, size_t seed)
{
    return ModelEquality::hashFields(fields(viewer), seed);
}

Decoded<ViewerAgent> JsonReader<ViewerAgent>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    return object<ViewerAgent>(value, required<&ViewerAgent::id>("id"), required<&ViewerAgent::name>("name"));
}

QJsonValue JsonWriter<ViewerAgent>::write(const ViewerAgent& viewer)
{
    return JsonObjectWriter().add(u"id", viewer.id).add(u"name", viewer.name).object();
}
