#pragma once

#include <QByteArray>
#include <QJsonDocument>

// Fixtures are written with single quotes for readability; every ' becomes ".
inline QByteArray json(const char* singleQuoted)
{
    QByteArray text(singleQuoted);
    text.replace('\'', '"');
    return text;
}

// Parsed for comparison, so member order does not matter.
inline QJsonDocument parsed(const QByteArray& text)
{
    return QJsonDocument::fromJson(text);
}
