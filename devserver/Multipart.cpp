/*
 * Splits a multipart/form-data body, held whole in memory, into its parts. multipartBoundary()
 * takes the boundary from the content type; parseMultipart() cuts the body at the delimiters and
 * hands each slice to parsePart(), which separates the part's headers from its data. Parsing is
 * all or nothing: a broken delimiter or a part without a blank line also discards the parts
 * already found.
 */
#include "devserver/Multipart.h"

namespace {

// The value of `key="..."` or `key=token` in a header value. A quoted value runs to the next
// quote, so it may hold ";" (file names do).
std::optional<QByteArray> parameter(const QByteArray& value, const QByteArray& key)
{
    const QByteArray needle = key + '=';
    for (qsizetype at = value.indexOf(needle); at >= 0; at = value.indexOf(needle, at + 1)) {
        if (at > 0 && value[at - 1] != ';' && value[at - 1] != ' ' && value[at - 1] != '\t')
            continue; // "name=" inside "filename="
        const qsizetype start = at + needle.size();
        if (value.mid(start, 1) == "\"") {
            const qsizetype close = value.indexOf('"', start + 1);
            if (close < 0)
                return std::nullopt;
            return value.mid(start + 1, close - start - 1);
        }
        const qsizetype end = value.indexOf(';', start);
        return value.mid(start, end < 0 ? -1 : end - start).trimmed();
    }
    return std::nullopt;
}

std::optional<FormPart> parsePart(const QByteArray& raw)
{
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    FormPart part;
    part.data = raw.mid(headEnd + 4);
    for (const QByteArray& line : raw.left(headEnd).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const qsizetype colon = trimmed.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = trimmed.left(colon).trimmed().toLower();
        const QByteArray value = trimmed.mid(colon + 1).trimmed();
        if (name == "content-disposition") {
            part.name = parameter(value, "name").value_or(QByteArray());
            // Stays unset when the parameter is absent, which keeps a plain field apart from a
            // file sent with an empty name. A missing name, by contrast, becomes empty text.
            part.filename = parameter(value, "filename");
        } else if (name == "content-type") {
            part.contentType = value;
        }
    }
    return part;
}

} // namespace

std::optional<QByteArray> multipartBoundary(const QByteArray& contentType)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    std::optional<QByteArray> boundary = parameter(contentType, "boundary");
    if (!boundary || boundary->isEmpty())
        return std::nullopt;
    return boundary;
}

std::optional<QList<FormPart>> parseMultipart(const QByteArray& body, const QByteArray& boundary)
{
    const QByteArray first = "--" + boundary;
    // The line break before a delimiter belongs to the delimiter, so it is not counted as data.
    // The first delimiter opens the body and has none.
    const QByteArray delimiter = "\r\n--" + boundary;
    if (!body.startsWith(first))
        return std::nullopt;
    QList<FormPart> parts;
    qsizetype pos = first.size();
    while (true) {
        // pos is just past a boundary here: "--" marks the last one, and what follows it is
        // ignored; a line break announces another part.
        if (body.mid(pos, 2) == "--")
            return parts;
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype next = body.indexOf(delimiter, pos);
        if (next < 0)
            return std::nullopt;
        std::optional<FormPart> part = parsePart(body.mid(pos, next - pos));
        if (!part)
            return std::nullopt;
        parts.append(*std::move(part));
        pos = next + delimiter.size();
    }
}
