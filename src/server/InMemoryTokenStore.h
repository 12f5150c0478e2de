#pragma once

#include <QHash>

#include "server/TokenStore.h"

// A token store that lives only as long as the object; for tests and throwaway sessions.
class InMemoryTokenStore final : public TokenStore {
public:
    std::optional<QString> string(const QString& key) override
    {
        if (auto it = values.constFind(key); it != values.constEnd())
            return *it;
        return std::nullopt;
    }

    bool set(const std::optional<QString>& value, const QString& key) override
    {
        if (!value) {
            values.remove(key);
            return true;
        }
        if (!acceptsWrites)
            return false;
        values.insert(key, *value);
        return true;
    }

    QHash<QString, QString> values;
    // False makes every store report failure and keep nothing, as a locked keyring would.
    bool acceptsWrites = true;
};
