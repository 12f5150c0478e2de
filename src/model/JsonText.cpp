/*
 * Writes a QJsonValue tree as compact JSON bytes, or reports the first value that cannot be
 * written together with its place. The writer walks the tree recursively, appending to one buffer
 * and passing down a path used only for error messages. Two marker objects let a tree carry what
 * QJsonValue has no form for: a failure found while the tree was built, and an object whose
 * members keep a given order. Both are built by the public functions and recognized when the walk
 * reaches them.
 */
#include "model/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

namespace {

// Member names that hold an unpaired surrogate are refused by the writer, so no value to be written can
// carry these two: they mark the writer's own objects.
const QString failureKey = QChar(0xDC00) + QStringLiteral("failure");
// The prefix is a low surrogate with no high one before it, which is what makes the name unpaired.
const QString orderedKey = QChar(0xDC00) + QStringLiteral("ordered");

bool isUnpaired(QStringView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        // A proper pair is stepped over as a whole. A high surrogate at the very end, or a low one
        // met first, falls to the next test: D83D DE00 passes, DE00 D83D does not.
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

// After an error the buffer holds output cut off midway, so its bytes may be taken only when
// value() returned no error.
class Writer {
public:
    std::optional<EncodeError> value(const QJsonValue& value, const QString& path);
    QByteArray take() { return std::move(m_out); }

private:
    std::optional<EncodeError> text(QStringView text, const QString& path);
    std::optional<EncodeError> member(QStringView key, const QJsonValue& value, const QString& path);
    void number(const QJsonValue& value);

    QByteArray m_out;
};

QString where(const QString& path)
{
    return path.isEmpty() ? QStringLiteral("the root") : path;
}

std::optional<EncodeError> Writer::text(QStringView text, const QString& path)
{
    // Must come before the UTF-8 conversion, which would replace a lone surrogate without
    // reporting it.
    if (isUnpaired(text))
        return EncodeError{QStringLiteral("Text with an unpaired surrogate at %1").arg(where(path))};
    static const char hex[] = "0123456789abcdef";
    m_out.append('"');
    const QByteArray utf8 = text.toUtf8();
    // Going byte by byte is enough: every byte of a multi-byte UTF-8 sequence is 0x80 or above, so
    // none can be mistaken for a quote, a backslash or a control character.
    for (const char c : utf8) {
        switch (c) {
        case '"':
            m_out.append("\\\"");
            break;
        case '\\':
            m_out.append("\\\\");
            break;
        case '\b':
            m_out.append("\\b");
            break;
        case '\f':
            m_out.append("\\f");
            break;
        case '\n':
            m_out.append("\\n");
            break;
        case '\r':
            m_out.append("\\r");
            break;
        case '\t':
            m_out.append("\\t");
            break;
        default:
            if (uchar(c) < 0x20) {
                m_out.append("\\u00");
                m_out.append(hex[uchar(c) >> 4]);
                m_out.append(hex[uchar(c) & 15]);
            } else {
                m_out.append(c);
            }
        }
    }
    m_out.append('"');
    return std::nullopt;
}

void Writer::number(const QJsonValue& value)
{
    // A number held as an integer is written from its 64-bit value, so 9007199254740993 (2^53 + 1)
    // keeps its last digit, which a double could not hold.
    if (value.toVariant().metaType().id() == QMetaType::LongLong) {
        m_out.append(QByteArray::number(value.toInteger()));
        return;
    }
    // Reals as Qt writes them (shortest form, null for what JSON cannot hold).
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // A QJsonDocument takes only an array or object as its root, hence the one-element array;
    // "[2.5]" loses its first and last byte and leaves "2.5".
    m_out.append(wrapped.mid(1, wrapped.size() - 2));
}

std::optional<EncodeError> Writer::member(QStringView key, const QJsonValue& value, const QString& path)
{
    // The key joins the path before it is checked, so an error in the key itself names that
    // member. Inside "a[0]", key "b" gives "a[0].b".
    const QString at = path.isEmpty() ? key.toString() : path + u'.' + key.toString();
    if (auto error = text(key, at))
        return error;
    m_out.append(':');
    return this->value(value, at);
}

std::optional<EncodeError> Writer::value(const QJsonValue& value, const QString& path)
{
    switch (value.type()) {
    // Undefined is written as null, not left out, so a member's key is always followed by a value.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        m_out.append("null");
        return std::nullopt;
    case QJsonValue::Bool:
        m_out.append(value.toBool() ? "true" : "false");
        return std::nullopt;
    case QJsonValue::Double:
        number(value);
        return std::nullopt;
    case QJsonValue::String:
        return text(value.toString(), path);
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        m_out.append('[');
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                m_out.append(',');
            if (auto error = this->value(array.at(i), path + QStringLiteral("[%1]").arg(i)))
                return error;
        }
        m_out.append(']');
        return std::nullopt;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // A marker counts only as the sole member. Beside other members it is treated as an
        // ordinary key, which text() then refuses as unpaired.
        if (object.size() == 1 && object.contains(failureKey))
            return EncodeError{
                // Both arguments go into one arg() call, so a "%2" inside the message is not taken
                // for a placeholder.
                QStringLiteral("%1 at %2").arg(object.value(failureKey).toString(), where(path))};
        m_out.append('{');
        if (object.size() == 1 && object.contains(orderedKey)) {
            // The marker's value is a list of [key, value] pairs: [["b",1],["a",2]] comes out as
            // {"b":1,"a":2}. The marker adds nothing to the path, and a key listed twice is
            // written twice.
            const QJsonArray members = object.value(orderedKey).toArray();
            for (qsizetype i = 0; i < members.size(); ++i) {
                if (i > 0)
                    m_out.append(',');
                const QJsonArray pair = members.at(i).toArray();
                if (auto error = member(pair.at(0).toString(), pair.at(1), path))
                    return error;
            }
        } else {
            bool first = true;
            // QJsonObject iterates in key order, whatever the order of insertion.
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (!first)
                    m_out.append(',');
                first = false;
                if (auto error = member(it.key(), it.value(), path))
                    return error;
            }
        }
        m_out.append('}');
        return std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace

namespace JsonText {

QJsonValue failure(QString message)
{
    // Nothing is reported here; the message surfaces when write() reaches this value, which is
    // also when its place becomes known.
    return QJsonObject{{failureKey, std::move(message)}};
}

QJsonValue orderedObject(const QList<std::pair<QString, QJsonValue>>& members)
{
    // The pairs go into an array because a QJsonObject would sort them and merge equal keys.
    QJsonArray list;
    for (const auto& [key, value] : members)
        list.append(QJsonArray{key, value});
    return QJsonObject{{orderedKey, list}};
}

std::expected<QByteArray, EncodeError> write(const QJsonValue& value)
{
    Writer writer;
    if (auto error = writer.value(value, QString()))
        return std::unexpected(std::move(*error));
    return writer.take();
}

} // namespace JsonText
