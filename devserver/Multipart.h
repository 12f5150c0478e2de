#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// One part of a multipart/form-data body.
struct FormPart {
    QByteArray name;
    std::optional<QByteArray> filename;
    QByteArray contentType;
    QByteArray data;
};

// The boundary of a "multipart/form-data; boundary=..." content type, if it names one.
std::optional<QByteArray> multipartBoundary(const QByteArray& contentType);
// The parts of a body, or nothing when it is not well formed.
std::optional<QList<FormPart>> parseMultipart(const QByteArray& body, const QByteArray& boundary);
