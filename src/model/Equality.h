#pragma once

// Equality and hashing shared by the records: texts compare canonically equivalent (as they are first,
// NFC only when that fails), timestamps by instant, absent never equals present, lists element-wise.
// Hashes agree with that equality.

#include "model/Enums.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>
#include <tuple>
#include <utility>

namespace ModelEquality {

// The NFC form; text without combining marks is returned as it is, without normalising.
QString canonical(const QString& text);
bool textEqual(const QString& a, const QString& b);
size_t textHash(const QString& text, size_t seed);

inline size_t combine(size_t seed, size_t hash)
{
    return seed ^ (hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

inline bool equal(const QString& a, const QString& b)
{
    return textEqual(a, b);
}
inline bool equal(const QDateTime& a, const QDateTime& b)
{
    return a == b;
}
template <class T> bool equal(const std::optional<T>& a, const std::optional<T>& b);
template <class T> bool equal(const QList<T>& a, const QList<T>& b);
template <class T> bool equal(const T& a, const T& b)
{
    return a == b;
}

template <class T> bool equal(const std::optional<T>& a, const std::optional<T>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || equal(*a, *b);
}

template <class T> bool equal(const QList<T>& a, const QList<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!equal(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

inline size_t hash(const QString& text, size_t seed)
{
    return textHash(text, seed);
}
inline size_t hash(const QDateTime& time, size_t seed)
{
    return combine(seed, qHash(time.toMSecsSinceEpoch()));
}
template <ModelEnum E> size_t hash(E value, size_t seed)
{
    const std::string_view raw = rawValueUtf8(value);
    return combine(seed, qHash(QByteArrayView(raw.data(), qsizetype(raw.size()))));
}
template <class T> size_t hash(const std::optional<T>& value, size_t seed);
template <class T> size_t hash(const QList<T>& list, size_t seed);
template <class T>
requires(!ModelEnum<T>) size_t hash(const T& value, size_t seed)
{
    return combine(seed, qHash(value));
}

template <class T> size_t hash(const std::optional<T>& value, size_t seed)
{
    seed = combine(seed, value.has_value());
    return value ? hash(*value, seed) : seed;
}

template <class T> size_t hash(const QList<T>& list, size_t seed)
{
    seed = combine(seed, size_t(list.size()));
    for (const T& element : list)
        seed = hash(element, seed);
    return seed;
}

// Field by field, in field order, over std::tie of two records.
template <class... A> bool equalFields(const std::tuple<const A&...>& a, const std::tuple<const A&...>& b)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        return (equal(std::get<I>(a), std::get<I>(b)) && ...);
    }
    (std::index_sequence_for<A...>{});
}

template <class... A> size_t hashFields(const std::tuple<const A&...>& fields, size_t seed)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        ((seed = hash(std::get<I>(fields), seed)), ...);
        return seed;
    }
    (std::index_sequence_for<A...>{});
}

} // namespace ModelEquality
