#pragma once

#include "model/Equality.h"

#include <QSharedData>
#include <QSharedDataPointer>

#include <cstddef>
#include <optional>
#include <utility>

// An optional whose value lives on the heap and is shared between copies until one of them writes
// (copy-on-write), so a record holding a large, rarely changed member copies and moves at the cost of
// one pointer. Reading through a non-const handle detaches; read shared values through const.
template <class T> class SharedOptional {
public:
    SharedOptional() = default;
    SharedOptional(std::nullopt_t) {}
    SharedOptional(T value) : d(new Node(std::move(value))) {}
    SharedOptional(std::optional<T> value)
    {
        if (value)
            d = new Node(std::move(*value));
    }

    SharedOptional& operator=(std::nullopt_t)
    {
        d.reset();
        return *this;
    }
    SharedOptional& operator=(T value)
    {
        d = new Node(std::move(value));
        return *this;
    }

    // A default value of its own, to be filled in place.
    T& emplace()
    {
        d = new Node();
        return d->value;
    }

    bool has_value() const { return d.constData() != nullptr; }
    explicit operator bool() const { return has_value(); }

    const T& operator*() const { return d->value; }
    T& operator*() { return d->value; }
    const T* operator->() const { return &d->value; }
    T* operator->() { return &d->value; }

    const T& value() const
    {
        if (!d)
            throw std::bad_optional_access();
        return d->value;
    }
    T& value()
    {
        if (!d)
            throw std::bad_optional_access();
        return d->value;
    }

    // Compared and hashed like std::optional under the record rules; sharing one value is only the
    // quick way to find two equal.
    friend bool operator==(const SharedOptional& a, const SharedOptional& b)
    {
        if (a.d.constData() == b.d.constData())
            return true;
        return a && b && ModelEquality::equal(*a, *b);
    }

    friend size_t qHash(const SharedOptional& v, size_t seed = 0)
    {
        seed = ModelEquality::combine(seed, v.has_value());
        return v ? ModelEquality::hash(*v, seed) : seed;
    }

private:
    struct Node : QSharedData {
        Node() = default;
        explicit Node(T v) : value(std::move(v)) {}
        T value{};
    };
    QSharedDataPointer<Node> d;
};
