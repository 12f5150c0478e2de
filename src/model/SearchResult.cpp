/*
 * Compares, hashes, reads and writes a search hit, with one field tuple behind both equality and
 * hashing.
 */
#include "model/SearchResult.h"

#include "model/Equality.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"

namespace {
auto fields(const SearchResult& s)
{
    // Equality covers the snippet and message as well as the conversation, so two hits with the
    // same id() can still be unequal.
    return std::tie(s.conversation, s.snippet, s.messageId);
}
} // namespace

bool operator==(const SearchResult& a, const SearchResult& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}

size_t qHash(const SearchResult& result, size_t seed)
{
    return ModelEquality::hashFields(fields(result), seed);
}

Decoded<SearchResult> JsonReader<SearchResult>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    // A hit without a messageId is valid, but one lacking its conversation or snippet is not.
    return object<SearchResult>(value, required<&SearchResult::conversation>("conversation"),
                                required<&SearchResult::snippet>("snippet"),
                                optional<&SearchResult::messageId>("messageId"));
}

QJsonValue JsonWriter<SearchResult>::write(const SearchResult& result)
{
    return JsonObjectWriter()
        .add(u"conversation", result.conversation)
        .add(u"snippet", result.snippet)
        .addIfPresent(u"messageId", result.messageId)
        .object();
}
