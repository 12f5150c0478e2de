#pragma once

#include <QList>

#include <optional>

// A list whose elements that fail to read are dropped; reading it still needs a JSON array.
template <class T> struct Lossy {
    // One array element: the record, or absent when that element did not read.
    struct Failable {
        std::optional<T> value;
    };

    QList<T> wrappedValue;
};
