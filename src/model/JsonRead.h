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
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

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

template <> struct JsonReader<QString> {
    static Decoded<QString> read(const simdjson::dom::element& value)
    {
        std::string_view utf8;
        if (value.get_string().get(utf8) != simdjson::SUCCESS)
            return std::unexpected(JsonRead::typeMismatch("text", value));
        return JsonRead::ownText(utf8);
    }
};

namespace JsonRead {
struct SharedText;
}
template <> struct JsonReader<JsonRead::SharedText> {
    static Decoded<QString> read(const simdjson::dom::element& value)
    {
        std::string_view utf8;
        if (value.get_string().get(utf8) != simdjson::SUCCESS)
            return std::unexpected(JsonRead::typeMismatch("text", value));
        return JsonRead::text(utf8);
    }
};

// Only a whole number that fits in 64 bits: 5 and 5.0 read, 2.5 and 2^63 do not.
template <> struct JsonReader<qint64> {
    static Decoded<qint64> read(const simdjson::dom::element& value);
};

// Only true or false, never 0 or 1.
template <> struct JsonReader<bool> {
    static Decoded<bool> read(const simdjson::dom::element& value);
};

// Only text in a timestamp form of APIJSON::readTimestamp; a number is a type mismatch.
template <> struct JsonReader<QDateTime> {
    static Decoded<QDateTime> read(const simdjson::dom::element& value);
};

// Text that equals one wire text exactly.
template <ModelEnum E> struct JsonReader<E> {
    static Decoded<E> read(const simdjson::dom::element& value)
    {
        std::string_view utf8;
        if (value.get_string().get(utf8) != simdjson::SUCCESS)
            return std::unexpected(JsonRead::typeMismatch("text", value));
        if (auto parsed = fromRawValueUtf8<E>(utf8))
            return *parsed;
        return std::unexpected(
            JsonRead::dataCorrupted(QStringLiteral("Unknown %1 value \"%2\"")
                                        .arg(JsonRead::text(EnumNames<E>::type), JsonRead::text(utf8))));
    }
};

// Arrays are read through the two list readers below and nowhere else: in a large reply, a list under the
// root object stands in the parsed skeleton as a placeholder whose elements ListSplit parses one at a time.

// The strict list: an array whose every element must read.
template <class T> struct JsonReader<QList<T>> {
    static Decoded<QList<T>> read(const simdjson::dom::element& value)
    {
        simdjson::dom::array array;
        if (value.get_array().get(array) != simdjson::SUCCESS)
            return std::unexpected(JsonRead::typeMismatch("array", value));
        QList<T> list;
        if (const std::optional<ListSplit::Elements> split = JsonRead::splitElements(array)) {
            list.reserve(qsizetype(split->size()));
            for (std::size_t index = 0; index < split->size(); ++index) {
                const auto element = split->at(index);
                if (!element)
                    return std::unexpected(JsonRead::atIndex(JsonRead::elementFault(element.error()), index));
                Decoded<T> item = JsonReader<T>::read(*element);
                if (!item)
                    return std::unexpected(JsonRead::atIndex(std::move(item.error()), index));
                list.append(std::move(*item));
            }
            return list;
        }
        list.reserve(qsizetype(array.size()));
        std::size_t index = 0;
        for (simdjson::dom::element element : array) {
            Decoded<T> item = JsonReader<T>::read(element);
            if (!item)
                return std::unexpected(JsonRead::atIndex(std::move(item.error()), index));
            list.append(std::move(*item));
            ++index;
        }
        return list;
    }
};

// The lenient list: must be an array; elements that fail to read are dropped silently.
template <class T> struct JsonReader<Lossy<T>> {
    static Decoded<Lossy<T>> read(const simdjson::dom::element& value)
    {
        simdjson::dom::array array;
        if (value.get_array().get(array) != simdjson::SUCCESS)
            return std::unexpected(JsonRead::typeMismatch("array", value));
        Lossy<T> lossy;
        if (const std::optional<ListSplit::Elements> split = JsonRead::splitElements(array)) {
            lossy.wrappedValue.reserve(qsizetype(split->size()));
            for (std::size_t index = 0; index < split->size(); ++index) {
                const auto element = split->at(index);
                if (!element && element.error() == ListSplit::ElementFault::TooDeep)
                    continue; // JSON, only unreadable: dropped like any element that does not read
                if (!element)
                    return std::unexpected(JsonRead::invalidElement());
                Decoded<T> item = JsonReader<T>::read(*element);
                if (item)
                    lossy.wrappedValue.append(std::move(*item));
            }
            return lossy;
        }
        lossy.wrappedValue.reserve(qsizetype(array.size()));
        for (simdjson::dom::element element : array) {
            Decoded<T> item = JsonReader<T>::read(element);
            if (item)
                lossy.wrappedValue.append(std::move(*item));
        }
        return lossy;
    }
};

// Reads the members of one JSON object by the member rules, in one pass over the object in the order its
// members come: each member's key picks the field it fills. A reader names its fields in field order:
//
//     return JsonRead::object<Rating>(value, JsonRead::required<&Rating::score>("score"),
//                                     JsonRead::optional<&Rating::comment>("comment"));
//
// The fields are then read in field order up to the first that fails, whose error is the record's; of a
// member given twice, the last counts.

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

template <class Record, class... Members>
Decoded<Record> object(const simdjson::dom::element& value, Members... members)
{
    constexpr std::size_t count = sizeof...(Members);
    static_assert(count <= 64);
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return std::unexpected(typeMismatch("object", value));
    const std::array<std::string_view, count> keys{members.key...};

    // One pass over the members, each key picking its field's slot.
    std::array<simdjson::dom::element, count> values;
    quint64 present = 0;
    std::size_t next = 0; // servers mostly send members in field order
    for (const simdjson::dom::key_value_pair member : object) {
        std::size_t field = count;
        if (next < count && sameKey(member.key, keys[next])) {
            field = next;
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                if (sameKey(member.key, keys[i])) {
                    field = i;
                    break;
                }
            }
        }
        if (field == count)
            continue;
        values[field] = member.value;
        present |= quint64(1) << field;
        next = field + 1;
    }

    // Then the fields in field order, up to the first that fails.
    Record record{};
    std::optional<DecodeError> error;
    const auto readField = [&](std::size_t index, auto described) {
        if (!(present >> index & 1)) {
            if (decltype(described)::rule == Rule::Required)
                error = atMember(missingMember(), keys[index]);
        } else if (std::optional<DecodeError> failure = readMember(record, values[index], described)) {
            error = atMember(std::move(*failure), keys[index]);
        }
        return !error;
    };
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (readField(I, members) && ...);
    }
    (std::index_sequence_for<Members...>{});
    if (error)
        return std::unexpected(std::move(*error));
    return record;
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
