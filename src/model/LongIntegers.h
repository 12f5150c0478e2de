#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The JSON reader refuses integers beyond 64 bits as a whole document, while a website may put such a
// number into a visitor's custom data. This rewrites every integer of 20 or more digits outside texts as a
// real ("…0" becomes "…0.0"), which reads as the nearest double; absent when there is none to rewrite.
std::optional<QByteArray> widenLongIntegers(QByteArrayView json);
