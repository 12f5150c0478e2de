#pragma once

#include <QString>
#include <optional>

// Keeps small secret texts by key across runs; the session holds its bearer token in one.
class TokenStore {
public:
    virtual ~TokenStore() = default;

    // The text stored under `key`, absent when there is none or it cannot be read.
    virtual std::optional<QString> string(const QString& key) = 0;

    // Stores `value` under `key`, or deletes the key when `value` is absent.
    // Returns whether the store now holds exactly what was asked for.
    virtual bool set(const std::optional<QString>& value, const QString& key) = 0;
};
