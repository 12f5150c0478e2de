/*
 * Compares, hashes, reads and writes saved replies. One tuple of members feeds both equality and
 * hash, which keeps the two in agreement, and the JSON names in the reader match those in the
 * writer.
 */
#include "model/CannedResponse.h"

#include "model/Equality.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

namespace {
// Holds references only, so it is used up within the calling expression. A new member must be
// added here to count in comparisons.
auto fields(const CannedResponse& c)
{
    return std::tie(c.id, c.productId, c.shortcut, c.body, c.createdAt);
}
} // namespace

bool operator==(const CannedResponse& a, const CannedResponse& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}

size_t qHash(const CannedResponse& canned, size_t seed)
{
    return ModelEquality::hashFields(fields(canned), seed);
}

Decoded<CannedResponse> JsonReader<CannedResponse>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    return object<CannedResponse>(
        value, required<&CannedResponse::id>("_id"), optional<&CannedResponse::productId>("productId"),
        required<&CannedResponse::shortcut>("shortcut"), required<&CannedResponse::body>("body"),
        optional<&CannedResponse::createdAt>("createdAt"));
}

QJsonValue JsonWriter<CannedResponse>::write(const CannedResponse& canned)
{
    // An absent productId stays absent on the wire, which keeps a reply for all products apart
    // from one with an empty id.
    return JsonObjectWriter()
        .add(u"_id", canned.id)
        .addIfPresent(u"productId", canned.productId)
        .add(u"shortcut", canned.shortcut)
        .add(u"body", canned.body)
        .addIfPresent(u"createdAt", canned.createdAt)
        .object();
}
