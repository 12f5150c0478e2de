/*
 * Values become QJsonValue through the JsonWriter specialization that matches their type at
 * compile time, and JsonObjectWriter applies it to each member it adds. A list hands its elements
 * to their own type's writer, so lists can nest. A timestamp that cannot be written does not stop
 * the building: it leaves a failure value in the tree, which surfaces when the text is written.
 */
#pragma once

// Building blocks for record writers: scalar writers, lists, and JsonObjectWriter with the member rules
// (always, only when present, or present-or-null for the few bodies that send explicit nulls).

#include "model/APIJSON.h"
#include "model/Enums.h"
#include "model/JsonText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

template <> struct JsonWriter<QString> {
    static QJsonValue write(const QString& value) { return value; }
};

template <> struct JsonWriter<qint64> {
    static QJsonValue write(qint64 value) { return value; }
};

// An object built by hand, written as it is.
template <> struct JsonWriter<QJsonObject> {
    static QJsonValue write(const QJsonObject& object) { return object; }
};

template <> struct JsonWriter<bool> {
    static QJsonValue write(bool value) { return value; }
};

template <> struct JsonWriter<QDateTime> {
    static QJsonValue write(const QDateTime& value)
    {
        if (std::optional<QString> text = APIJSON::writeTimestamp(value))
            return *text;
        // The value is already refused here; validity only picks the message.
        return JsonText::failure(value.isValid() ? QStringLiteral("Timestamp outside the years 0000 to 9999")
                                                 : QStringLiteral("Invalid timestamp"));
    }
};

template <ModelEnum E> struct JsonWriter<E> {
    static QJsonValue write(E value) { return rawValue(value); }
};

template <class T> struct JsonWriter<QList<T>> {
    static QJsonValue write(const QList<T>& list)
    {
        // An empty list gives an empty array, not null.
        QJsonArray array;
        for (const T& element : list)
            array.append(JsonWriter<T>::write(element));
        return array;
    }
};

class JsonObjectWriter {
public:
    template <class T> JsonObjectWriter& add(QStringView key, const T& value)
    {
        // Inserting a key again replaces its earlier value, and QJsonObject sorts its keys, so the
        // order of calls does not show in the result.
        m_object.insert(key, JsonWriter<T>::write(value));
        return *this;
    }

    template <class T> JsonObjectWriter& addIfPresent(QStringView key, const std::optional<T>& value)
    {
        // An absent value leaves the object untouched, including a member added earlier under this
        // key.
        if (value)
            m_object.insert(key, JsonWriter<T>::write(*value));
        return *this;
    }

    template <class T> JsonObjectWriter& addOrNull(QStringView key, const std::optional<T>& value)
    {
        // Null is spelled as a QJsonValue so that both branches have one type.
        m_object.insert(key, value ? JsonWriter<T>::write(*value) : QJsonValue(QJsonValue::Null));
        return *this;
    }

    QJsonObject object() const { return m_object; }

private:
    QJsonObject m_object;
};
