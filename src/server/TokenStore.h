#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

// Keeps small secret texts by key across runs; the session holds its bearer token in one.
// A store may take its time (a keyring behind an unlock prompt): its calls never hold up the
// caller's thread, and they take effect in the order they were made.
class TokenStore {
public:
    virtual ~TokenStore() = default;

    // The text stored under `key`, absent when there is none or it cannot be read.
    virtual QCoro::Task<std::optional<QString>> string(QString key) = 0;

    // Stores `value` under `key`, or deletes the key when `value` is absent.
    // Returns whether the store now holds exactly what was asked for.
    virtual QCoro::Task<bool> set(std::optional<QString> value, QString key) = 0;
};
