#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The JSON reader refuses integers beyond 64 bits as a whole document, while a website may put such a
// number into a visitor's custom data. This rewrites every integer outside texts that is below -2^63 or above
// 2^64 - 1 as a real ("…0" becomes "…0.0"), which reads as the nearest double; absent when there is none to
// rewrite.
std::optional<QByteArray> widenLongIntegers(QByteArrayView json);
