#pragma once

// The writer's own JSON text: compact, and able to carry what a QJsonValue cannot, an object whose members
// keep their order (duplicates included) and a failure found while building the value.

#include "model/APIJSON.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <expected>
#include <utility>

namespace JsonText {

// A value whose writing fails with `message` (the path where it sits is added).
QJsonValue failure(QString message);

// An object written with these members in this order.
QJsonValue orderedObject(const QList<std::pair<QString, QJsonValue>>& members);

std::expected<QByteArray, EncodeError> write(const QJsonValue& value);

} // namespace JsonText
