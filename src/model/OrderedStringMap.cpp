/*
 * Reads a JSON object into a list of text pairs and writes such a list back as an object. On
 * reading, each member's value is turned into text or dropped, and the pairs keep document order
 * unless KeyOrderProbe says that the reader does not, in which case they are sorted by key.
 * Repeated keys are kept as separate pairs in both directions. Number texts come from
 * TextInterner, which can share them within a document.
 */
#include "model/OrderedStringMap.h"

#include "model/Equality.h"
#include "model/JsonRead.h"
#include "model/JsonWrite.h"
#include "model/KeyOrderProbe.h"
#include "model/TextInterner.h"

#include <algorithm>

namespace {

auto fields(const OrderedStringMap::Pair& p)
{
    return std::tie(p.key, p.value);
}

// Order by Unicode scalar value: UTF-16 code units order the same except that surrogates (U+D800..DFFF)
// must sort after U+E000..FFFF.
bool scalarLess(const QString& a, const QString& b)
{
    // Swaps the two ranges: surrogates D800..DFFF move up to F800..FFFF, and E000..FFFF moves down
    // to D800..F7FF. So U+FF21 becomes F721 and sorts before an emoji starting with D83D, which
    // becomes F83D.
    const auto fix = [](char16_t unit) {
        return unit >= 0xD800 ? char16_t(unit >= 0xE000 ? unit - 0x800 : unit + 0x2000) : unit;
    };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return fix(x) < fix(y);
    }
    // With no difference in the common part, the shorter text is a prefix of the other and sorts
    // first.
    return a.size() < b.size();
}

void sortByKey(QList<OrderedStringMap::Pair>& pairs)
{
    // The sort is stable so that pairs with equal keys stay in the order they were read.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const OrderedStringMap::Pair& a, const OrderedStringMap::Pair& b) {
                         return scalarLess(ModelEquality::canonical(a.key), ModelEquality::canonical(b.key));
                     });
}

// Gives the text for a scalar value, or nothing for null, objects and arrays, which tells the
// caller to drop the member. The unchecked getters are allowed because each case has already
// established the type.
std::optional<QString> valueText(const simdjson::dom::element& value)
{
    switch (value.type()) {
    case simdjson::dom::element_type::STRING:
        return JsonRead::text(value.get_string().value_unsafe());
    case simdjson::dom::element_type::BOOL:
        return value.get_bool().value_unsafe() ? QStringLiteral("true") : QStringLiteral("false");
    // Every number is taken as a double, as the custom data's texts are defined on doubles.
    case simdjson::dom::element_type::INT64:
        // Integers above 2^53 may round here: 9007199254740993 becomes 9007199254740992 and is
        // shown as "9.007199254740992e+15".
        return TextInterner::number(double(value.get_int64().value_unsafe()));
    case simdjson::dom::element_type::UINT64:
        return TextInterner::number(double(value.get_uint64().value_unsafe()));
    case simdjson::dom::element_type::DOUBLE:
        return TextInterner::number(value.get_double().value_unsafe());
    default:
        return std::nullopt;
    }
}

} // namespace

bool operator==(const OrderedStringMap::Pair& a, const OrderedStringMap::Pair& b)
{
    return ModelEquality::equalFields(fields(a), fields(b));
}
bool operator==(const OrderedStringMap& a, const OrderedStringMap& b)
{
    return ModelEquality::equal(a.pairs, b.pairs);
}

size_t qHash(const OrderedStringMap::Pair& pair, size_t seed)
{
    return ModelEquality::hashFields(fields(pair), seed);
}
size_t qHash(const OrderedStringMap& map, size_t seed)
{
    return ModelEquality::hash(map.pairs, seed);
}

Decoded<OrderedStringMap::Pair> JsonReader<OrderedStringMap::Pair>::read(const simdjson::dom::element& value)
{
    using namespace JsonRead;
    // A single pair is an object with the members "key" and "value", unlike the map, where the key
    // is the member's name.
    return object<OrderedStringMap::Pair>(value, required<&OrderedStringMap::Pair::key>("key"),
                                          required<&OrderedStringMap::Pair::value>("value"));
}

Decoded<OrderedStringMap> JsonReader<OrderedStringMap>::read(const simdjson::dom::element& value)
{
    // Starts as a success holding an empty map, which readInto then fills in place.
    Decoded<OrderedStringMap> map(std::in_place);
    if (!readInto(*map, value))
        return std::unexpected(JsonRead::typeMismatch("object", value));
    return map;
}

// Appends to the map without clearing it, so the caller should pass an empty one. When the value
// is not an object it returns false and leaves the map as it was.
bool JsonReader<OrderedStringMap>::readInto(OrderedStringMap& map, const simdjson::dom::element& value)
{
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return false;
    map.pairs.reserve(qsizetype(object.size()));
    for (const simdjson::dom::key_value_pair member : object) {
        // A member without a text is skipped and does not make the read fail.
        if (std::optional<QString> text = valueText(member.value))
            map.pairs.append({JsonRead::text(member.key), std::move(*text)});
    }
    // Runs after all pairs are in, and would also reorder pairs that were in the map before.
    if (!KeyOrderProbe::readerKeepsOrder())
        sortByKey(map.pairs);
    return true;
}

QJsonValue JsonWriter<OrderedStringMap::Pair>::write(const OrderedStringMap::Pair& pair)
{
    return JsonObjectWriter().add(u"key", pair.key).add(u"value", pair.value).object();
}

QJsonValue JsonWriter<OrderedStringMap>::write(const OrderedStringMap& map)
{
    // In pair order, every pair, even one whose key repeats.
    QList<std::pair<QString, QJsonValue>> members;
    members.reserve(map.pairs.size());
    for (const OrderedStringMap::Pair& pair : map.pairs)
        members.append({pair.key, pair.value});
    return JsonText::orderedObject(members);
}
