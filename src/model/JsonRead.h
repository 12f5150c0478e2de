#pragma once

// Building blocks for record readers: scalar readers, strict and lenient lists, and the member rules
// (required, optional, lenient) written once in JsonRead::object.

#include "model/APIJSON.h"
#include "model/Enums.h"
#include "model/ListSplit.h"
#include "model/Lossy.h"
#include "model/SharedOptional.h"

#include <QList>
#include <QString>

#include <simdjson.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace JsonRead {

DecodeError typeMismatch(std::string_view expected, const simdjson::dom::element& found);
DecodeError dataCorrupted(QString description);
DecodeError missingMember();
DecodeError nullMember();
// A list element that is not JSON; the decode replaces it with the parser's report on the whole document.
DecodeError invalidElement();
// A list element that gives no value, for the fault ListSplit found.
DecodeError elementFault(ListSplit::ElementFault fault);

// Prefix the error's path with the member name or array index it was found under.
DecodeError atMember(DecodeError error, std::string_view key);
DecodeError atIndex(DecodeError error, std::size_t index);

// Equal texts of one document share one QString.
QString text(std::string_view utf8);
// A text converted on its own, for texts that seldom repeat.
QString ownText(std::string_view utf8);

} // namespace JsonRead

// Every reader has two paths. read() is the exact one: it gives the value or the error, with its path.
// A reader may also offer the quick one,
//
//     static bool readInto(Target& out, const simdjson::dom::element& value);
//
// which fills `out` in place (a fresh, default value) and only says whether the value read: it builds no
// error and may leave `out` partly written when it fails. It may also refuse what read() takes (a record
// with a member given twice); a caller then asks read(). Where it says yes, `out` is what read() gives.

namespace JsonRead {
template <class As, class Target> bool readInto(Target& out, const simdjson::dom::element& value);
}

namespace JsonRead {
// A text member, converted by Convert.
template <QString (*Convert)(std::string_view utf8)> struct TextReader {
    static Decoded<QString> read(const simdjson::dom::element& value)
    {
        QString text;
        if (readInto(text, value))
            return text;
        return std::unexpected(typeMismatch("text", value));
    }
    static bool readInto(QString& out, const simdjson::dom::element& value)
    {
        std::string_view utf8;
        if (value.get_string().get(utf8) != simdjson::SUCCESS)
            return false;
        out = Convert(utf8);
        return true;
    }
};

struct SharedText;
} // namespace JsonRead

template <> struct JsonReader<QString> : JsonRead::TextReader<JsonRead::ownText> {
};
template <> struct JsonReader<JsonRead::SharedText> : JsonRead::TextReader<JsonRead::text> {
};

// Only a whole number that fits in 64 bits: 5 and 5.0 read, 2.5 and 2^63 do not.
template <> struct JsonReader<qint64> {
    static Decoded<qint64> read(const simdjson::dom::element& value);
    static bool readInto(qint64& out, const simdjson::dom::element& value);
};

// Only true or false, never 0 or 1.
template <> struct JsonReader<bool> {
    static Decoded<bool> read(const simdjson::dom::element& value);
};

// Only text in a timestamp form of APIJSON::readTimestamp; a number is a type mismatch.
template <> struct JsonReader<QDateTime> {
    static Decoded<QDateTime> read(const simdjson::dom::element& value);
    static bool readInto(QDateTime& out, const simdjson::dom::element& value);
};

// Text that equals one wire text exactly.
template <ModelEnum E> struct JsonReader<E> {
    static Decoded<E> read(const simdjson::dom::element& value)
    {
        E parsed{};
        if (readInto(parsed, value))
            return parsed;
        std::string_view utf8;
        if (value.get_string().get(utf8) != simdjson::SUCCESS)
            return std::unexpected(JsonRead::typeMismatch("text", value));
        return std::unexpected(
            JsonRead::dataCorrupted(QStringLiteral("Unknown %1 value \"%2\"")
                                        .arg(JsonRead::text(EnumNames<E>::type), JsonRead::text(utf8))));
    }
    static bool readInto(E& out, const simdjson::dom::element& value)
    {
        std::string_view utf8;
        if (value.get_string().get(utf8) != simdjson::SUCCESS)
            return false;
        const std::optional<E> parsed = fromRawValueUtf8<E>(utf8);
        if (parsed)
            out = *parsed;
        return parsed.has_value();
    }
};

// Arrays are read through the two list readers below and nowhere else: in a large reply, a list under the
// root object stands in the parsed skeleton as a placeholder whose elements ListSplit parses one at a time.

namespace JsonRead {
// Hands each element of the array (or its fault, in a split list) with its index to `read`, in order, until
// `read` gives false; `reserve` is told the count first.
template <class Reserve, class Read>
bool eachElement(const simdjson::dom::array& array, Reserve&& reserve, Read&& read)
{
    if (const std::optional<ListSplit::Elements> split = splitElements(array)) {
        reserve(split->size());
        for (std::size_t index = 0; index < split->size(); ++index) {
            if (!read(index, split->at(index)))
                return false;
        }
        return true;
    }
    reserve(array.size());
    std::size_t index = 0;
    for (simdjson::dom::element element : array) {
        if (!read(index++, ListSplit::Element(element)))
            return false;
    }
    return true;
}
} // namespace JsonRead

// The strict list: an array whose every element must read.
template <class T> struct JsonReader<QList<T>> {
    static Decoded<QList<T>> read(const simdjson::dom::element& value)
    {
        Decoded<QList<T>> quick(std::in_place);
        if (readInto(*quick, value))
            return quick;
        return readExactly(value);
    }

    static bool readInto(QList<T>& list, const simdjson::dom::element& value)
    {
        simdjson::dom::array array;
        return value.get_array().get(array) == simdjson::SUCCESS &&
               JsonRead::eachElement(
                   array, [&](std::size_t count) { list.reserve(qsizetype(count)); },
                   [&](std::size_t, const ListSplit::Element& element) {
                       return element && JsonRead::readInto<T>(list.emplace_back(), *element);
                   });
    }

private:
    static Decoded<QList<T>> readExactly(const simdjson::dom::element& value)
    {
        simdjson::dom::array array;
        if (value.get_array().get(array) != simdjson::SUCCESS)
            return std::unexpected(JsonRead::typeMismatch("array", value));
        QList<T> list;
        std::optional<DecodeError> error;
        JsonRead::eachElement(
            array, [&](std::size_t count) { list.reserve(qsizetype(count)); },
            [&](std::size_t index, const ListSplit::Element& element) {
                if (!element) {
                    error = JsonRead::atIndex(JsonRead::elementFault(element.error()), index);
                    return false;
                }
                Decoded<T> item = JsonReader<T>::read(*element);
                if (!item) {
                    error = JsonRead::atIndex(std::move(item.error()), index);
                    return false;
                }
                list.append(std::move(*item));
                return true;
            });
        if (error)
            return std::unexpected(std::move(*error));
        return list;
    }
};

// The lenient list: must be an array; elements that fail to read are dropped silently.
template <class T> struct JsonReader<Lossy<T>> {
    static Decoded<Lossy<T>> read(const simdjson::dom::element& value)
    {
        Decoded<Lossy<T>> lossy(std::in_place);
        if (readInto(lossy->wrappedValue, value))
            return lossy;
        if (!value.is_array())
            return std::unexpected(JsonRead::typeMismatch("array", value));
        return std::unexpected(JsonRead::invalidElement());
    }

    // False only for a value that is no array or an element that is not JSON.
    static bool readInto(QList<T>& list, const simdjson::dom::element& value)
    {
        simdjson::dom::array array;
        if (value.get_array().get(array) != simdjson::SUCCESS)
            return false;
        if (const std::optional<ListSplit::Elements> split = JsonRead::splitElements(array)) {
            list.resize(qsizetype(split->size()));
            T* const items = list.data();
            std::vector<char> kept(split->size());
            const bool read = split->readEach([&](std::size_t index, const ListSplit::Element& element) {
                // Too deep is JSON, only unreadable: dropped like any element that does not read.
                if (!element)
                    return element.error() == ListSplit::ElementFault::TooDeep;
                kept[index] = readSlot(items[index], *element);
                return true;
            });
            if (!read)
                return false;
            qsizetype next = 0;
            for (std::size_t index = 0; index < kept.size(); ++index) {
                if (kept[index] && qsizetype(index) != next)
                    items[next] = std::move(items[index]);
                next += kept[index];
            }
            list.resize(next);
            return true;
        }
        return JsonRead::eachElement(
            array, [&](std::size_t count) { list.reserve(qsizetype(count)); },
            [&](std::size_t, const ListSplit::Element& element) {
                if (!readSlot(list.emplace_back(), *element))
                    list.removeLast();
                return true;
            });
    }

private:
    // Reads into a fresh element; false when the element does not read.
    static bool readSlot(T& slot, const simdjson::dom::element& element)
    {
        if (JsonRead::readInto<T>(slot, element))
            return true;
        Decoded<T> item = JsonReader<T>::read(element);
        slot = item ? std::move(*item) : T{};
        return item.has_value();
    }
};

// Reads the members of one JSON object by the member rules. A reader names its fields in field order,
// once:
//
//     constexpr auto ratingMembers = JsonRead::members<Rating>(JsonRead::required<&Rating::score>("score"),
//                                                             JsonRead::optional<&Rating::comment>("comment"));
//
// and reads with ratingMembers.read(value) or ratingMembers.readInto(rating, value) (or, for a reader
// without the quick path of its own, JsonRead::object<Rating>(value, members...)). The exact rule: the
// fields are read in field order up to the first that fails, whose error is the record's; of a member
// given twice, the last counts. The quick path reads the members in the order they come, each in place,
// and leaves every failure, missing required member and repeated member to the exact one.

namespace JsonRead {

enum class Rule {
    Required, // present, not null and of the right type, else the record fails
    Optional, // absent or null leaves the field as it is; a value that does not read fails the record
    Lenient,  // absent, null or anything that does not read leaves the field as it is
};

// Texts that repeat across a document (product ids, what widgets report, custom-data keys) read through
// the document's shared-text table; every other text is converted on its own.
struct SharedText {};

template <class F> struct FieldValue {
    using type = F;
};
template <class T> struct FieldValue<std::optional<T>> {
    using type = T;
};
template <class T> struct FieldValue<SharedOptional<T>> {
    using type = T;
};

template <auto Field> struct FieldOf;
template <class R, class F, F R::*P> struct FieldOf<P> {
    using Record = R;
    using Type = F;
};

template <auto Field> using FieldType = typename FieldValue<typename FieldOf<Field>::Type>::type;

template <class F> constexpr bool isOptional = false;
template <class T> constexpr bool isOptional<std::optional<T>> = true;
template <class T> constexpr bool isOptional<SharedOptional<T>> = true;

template <auto Field, Rule R, class As> struct Member {
    static constexpr Rule rule = R;
    std::string_view key;
};

template <auto Field, class As = FieldType<Field>>
constexpr Member<Field, Rule::Required, As> required(std::string_view key)
{
    return {key};
}
template <auto Field, class As = FieldType<Field>>
constexpr Member<Field, Rule::Optional, As> optional(std::string_view key)
{
    return {key};
}
template <auto Field, class As = FieldType<Field>>
constexpr Member<Field, Rule::Lenient, As> lenient(std::string_view key)
{
    return {key};
}

template <class F, class V> void assign(F& field, V&& value)
{
    field = std::forward<V>(value);
}
template <class T> void assign(QList<T>& field, Lossy<T>&& value)
{
    field = std::move(value.wrappedValue);
}

template <class As, class Target> bool readInto(Target& out, const simdjson::dom::element& value)
{
    if constexpr (requires { JsonReader<As>::readInto(out, value); }) {
        return JsonReader<As>::readInto(out, value);
    } else {
        auto read = JsonReader<As>::read(value);
        if (!read)
            return false;
        assign(out, std::move(*read));
        return true;
    }
}

// Member names are short; a plain loop beats a call to memcmp for them.
inline bool sameKey(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// A present member's value by the rule: the value read is handed to `take`; null (or, when lenient,
// anything that does not read) hands over nothing; a failure is returned.
template <Rule R, class As, class Take>
std::optional<DecodeError> readByRule(const simdjson::dom::element& value, Take&& take)
{
    if (value.is_null()) {
        if constexpr (R == Rule::Required)
            return nullMember();
        return std::nullopt;
    }
    auto read = JsonReader<As>::read(value);
    if (!read) {
        if constexpr (R == Rule::Lenient)
            return std::nullopt;
        return std::move(read.error());
    }
    take(std::move(*read));
    return std::nullopt;
}

template <class Record, auto Field, Rule R, class As>
std::optional<DecodeError> readMember(Record& record, const simdjson::dom::element& value,
                                      Member<Field, R, As>)
{
    return readByRule<R, As>(value, [&record](auto&& read) { assign(record.*Field, std::move(read)); });
}

// The quick path of one member: false where the exact path must decide.
template <class Record, auto Field, Rule R, class As>
bool readMemberInPlace(Record& record, const simdjson::dom::element& value, Member<Field, R, As>)
{
    if (value.is_null())
        return R != Rule::Required; // null leaves the field as it is
    using F = typename FieldOf<Field>::Type;
    F& field = record.*Field;
    if constexpr (isOptional<F>) {
        if (readInto<As>(field.emplace(), value))
            return true;
        field = std::nullopt;
    } else if constexpr (R == Rule::Required) {
        return readInto<As>(field, value); // a failure fails the record, partial write and all
    } else {
        F read{};
        if (readInto<As>(read, value)) {
            field = std::move(read);
            return true;
        }
    }
    if constexpr (R != Rule::Lenient) {
        return false;
    } else {
        // What does not read is left out; the exact read says what that is.
        if (auto read = JsonReader<As>::read(value))
            assign(field, std::move(*read));
        return true;
    }
}

template <class Record, class... List> class Members {
public:
    static constexpr std::size_t count = sizeof...(List);
    static_assert(count <= 64);

    constexpr explicit Members(List... list) : m_list(list...), m_keys{list.key...} {}

    Decoded<Record> read(const simdjson::dom::element& value) const
    {
        Decoded<Record> quick(std::in_place);
        if (readInto(*quick, value))
            return quick;
        return readExactly(value);
    }

    bool readInto(Record& record, const simdjson::dom::element& value) const
    {
        simdjson::dom::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS)
            return false;
        // A member given twice is left to the exact path, which reads the last.
        const std::optional<quint64> present =
            eachMember(object, [&](std::size_t field, const simdjson::dom::element& member, bool repeated) {
                return !repeated && readField(record, field, member);
            });
        return present && (*present & requiredMask()) == requiredMask();
    }

private:
    // Hands each member the record reads to `take` (its field, its value and whether the field was met
    // before), in the order they come, until `take` gives false; then absent, else the fields met.
    template <class Take>
    std::optional<quint64> eachMember(const simdjson::dom::object& object, Take&& take) const
    {
        quint64 present = 0;
        std::size_t next = 0;
        for (const simdjson::dom::key_value_pair member : object) {
            const std::size_t field = fieldOf(member.key, next);
            if (field == count)
                continue;
            if (!take(field, member.value, bool(present >> field & 1)))
                return std::nullopt;
            present |= quint64(1) << field;
            next = field + 1;
        }
        return present;
    }

    // The field the key names, count for none; servers mostly send members in field order.
    std::size_t fieldOf(std::string_view key, std::size_t next) const
    {
        if (next < count && sameKey(key, m_keys[next]))
            return next;
        for (std::size_t i = 0; i < count; ++i) {
            if (sameKey(key, m_keys[i]))
                return i;
        }
        return count;
    }

    static constexpr quint64 requiredMask()
    {
        quint64 mask = 0;
        std::size_t index = 0;
        ((mask |= quint64(List::rule == Rule::Required) << index++), ...);
        return mask;
    }

    bool readField(Record& record, std::size_t field, const simdjson::dom::element& value) const
    {
        return std::apply(
            [&](const auto&... described) {
                std::size_t index = 0;
                bool read = true;
                const auto readIfNamed = [&](const auto& member) {
                    if (index++ != field)
                        return false;
                    read = readMemberInPlace(record, value, member);
                    return true;
                };
                (readIfNamed(described) || ...);
                return read;
            },
            m_list);
    }

    Decoded<Record> readExactly(const simdjson::dom::element& value) const
    {
        simdjson::dom::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS)
            return std::unexpected(typeMismatch("object", value));

        // One pass over the members, each key picking its field's slot.
        std::array<simdjson::dom::element, count> values;
        const quint64 present =
            *eachMember(object, [&](std::size_t field, const simdjson::dom::element& member, bool) {
                values[field] = member;
                return true;
            });

        // Then the fields in field order, up to the first that fails.
        Record record{};
        std::optional<DecodeError> error;
        const auto readOne = [&](std::size_t index, auto described) {
            if (!(present >> index & 1)) {
                if (decltype(described)::rule == Rule::Required)
                    error = atMember(missingMember(), m_keys[index]);
            } else if (std::optional<DecodeError> failure = readMember(record, values[index], described)) {
                error = atMember(std::move(*failure), m_keys[index]);
            }
            return !error;
        };
        std::apply(
            [&](const auto&... described) {
                std::size_t index = 0;
                (readOne(index++, described) && ...);
            },
            m_list);
        if (error)
            return std::unexpected(std::move(*error));
        return record;
    }

    std::tuple<List...> m_list;
    std::array<std::string_view, count> m_keys;
};

template <class Record, class... List> constexpr Members<Record, List...> members(List... list)
{
    return Members<Record, List...>(list...);
}

template <class Record, class... List>
Decoded<Record> object(const simdjson::dom::element& value, List... list)
{
    return Members<Record, List...>(list...).read(value);
}

} // namespace JsonRead

// The member rules for a reader that looks its members up by name, for small records read outside the
// model; the model's records read in one pass with JsonRead::object. The first failure is kept and every
// later read is skipped (returning a default value); finish() gives the record or that failure:
//
//     JsonObjectReader r(value);
//     ServerError error{.error = r.required<QString>("error")};
//     return r.finish(std::move(error));
class JsonObjectReader {
public:
    // A value that is not an object fails the reader at once.
    explicit JsonObjectReader(const simdjson::dom::element& value);

    template <class T> T required(std::string_view key)
    {
        return read<JsonRead::Rule::Required, T>(key).value_or(T{});
    }

    // The record read, or the first failure.
    template <class R>
    requires(!std::is_lvalue_reference_v<R>) Decoded<R> finish(R&& record)
    {
        if (m_error)
            return std::unexpected(std::move(*m_error));
        return std::forward<R>(record);
    }

private:
    template <JsonRead::Rule Rule, class T> std::optional<T> read(std::string_view key)
    {
        if (m_error)
            return std::nullopt;
        simdjson::dom::element value;
        if (m_object[key].get(value) != simdjson::SUCCESS) {
            if constexpr (Rule == JsonRead::Rule::Required)
                m_error = JsonRead::atMember(JsonRead::missingMember(), key);
            return std::nullopt;
        }
        std::optional<T> result;
        if (auto failure = JsonRead::readByRule<Rule, T>(
                value, [&result](T&& read) { result.emplace(std::move(read)); }))
            m_error = JsonRead::atMember(std::move(*failure), key);
        return result;
    }

    simdjson::dom::object m_object;
    std::optional<DecodeError> m_error;
};
