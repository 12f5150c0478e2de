#pragma once

#include <QList>

// A list whose elements that fail to read are dropped; reading it still needs a JSON array.
template <class T> struct Lossy {
    QList<T> wrappedValue{};
};
