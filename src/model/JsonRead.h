#pragma once

// Building blocks for record readers: scalar readers, strict and lenient lists, and the member rules
// (required, optional, lenient) written once in JsonObjectReader.

#include "model/APIJSON.h"
#include "model/Enums.h"
#include "model/ListSplit.h"
#include "model/Lossy.h"

#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <simdjson.h>

#include <optional>
#include <string_view>
#include <type_traits>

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

} // namespace JsonRead

template <> struct JsonReader<QString> {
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

// Reads the members of one JSON object by the member rules. The first failure is kept and every later
// read is skipped (returning a default value), so a reader builds its record field by field in order and
// ends with finish():
//
//     JsonObjectReader r(value);
//     Rating rating{.score = r.required<qint64>("score"), .comment = r.optional<QString>("comment")};
//     return r.finish(std::move(rating));
class JsonObjectReader {
public:
    // A value that is not an object fails the reader at once.
    explicit JsonObjectReader(const simdjson::dom::element& value);

    bool failed() const { return m_error.has_value(); }

    // The member's raw value; absent when there is no such member (null is returned as a null element).
    std::optional<simdjson::dom::element> member(std::string_view key);

    // Present, not null and of the right type, else the record fails.
    template <class T> T required(std::string_view key)
    {
        if (failed())
            return T{};
        const std::optional<simdjson::dom::element> value = member(key);
        if (!value) {
            fail(JsonRead::atMember(JsonRead::missingMember(), key));
            return T{};
        }
        if (value->is_null()) {
            fail(JsonRead::atMember(JsonRead::nullMember(), key));
            return T{};
        }
        Decoded<T> read = JsonReader<T>::read(*value);
        if (!read) {
            fail(JsonRead::atMember(std::move(read.error()), key));
            return T{};
        }
        return std::move(*read);
    }

    // Absent or null is absent; a value that does not read fails the record.
    template <class T> std::optional<T> optional(std::string_view key)
    {
        if (failed())
            return std::nullopt;
        const std::optional<simdjson::dom::element> value = member(key);
        if (!value || value->is_null())
            return std::nullopt;
        std::optional<T> result;
        Decoded<T> read = JsonReader<T>::read(*value);
        if (read)
            result.emplace(std::move(*read));
        else
            fail(JsonRead::atMember(std::move(read.error()), key));
        return result;
    }

    // Absent, null or anything that does not read is absent; never fails the record.
    template <class T> std::optional<T> lenient(std::string_view key)
    {
        if (failed())
            return std::nullopt;
        const std::optional<simdjson::dom::element> value = member(key);
        if (!value || value->is_null())
            return std::nullopt;
        Decoded<T> read = JsonReader<T>::read(*value);
        if (!read)
            return std::nullopt;
        return std::move(*read);
    }

    // A required array member whose elements are read leniently (Lossy<T>).
    template <class T> QList<T> lenientList(std::string_view key)
    {
        return required<Lossy<T>>(key).wrappedValue;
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
    void fail(DecodeError error);

    struct Member {
        std::string_view key;
        simdjson::dom::element value;
    };

    void gatherMembers();

    simdjson::dom::object m_object;
    // Servers mostly send members in the order records read them, so lookups first try the member after
    // the last one found, walking the object itself; the first lookup that misses gathers the members once.
    simdjson::dom::object::iterator m_next;
    simdjson::dom::object::iterator m_end;
    qsizetype m_taken = 0;
    bool m_gathered = false;
    QVarLengthArray<Member, 16> m_members;
    // One bit per member, picked by key length and first letter, so most lookups of an absent member end
    // without comparing keys.
    quint64 m_keyBits = 0;
    qsizetype m_cursor = 0;
    std::optional<DecodeError> m_error;
};
