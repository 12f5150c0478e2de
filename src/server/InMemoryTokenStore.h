#pragma once

#include <QHash>

#include "server/TokenStore.h"

// A token store that lives only as long as the object and answers at once; for tests and
// throwaway sessions.
class InMemoryTokenStore final : public TokenStore {
public:
    QCoro::Task<std::optional<QString>> string(QString key) override
    {
        if (auto it = values.constFind(key); it != values.constEnd())
            co_return *it;
        co_return std::nullopt;
    }

    QCoro::Task<bool> set(std::optional<QString> value, QString key) override
    {
        if (!value) {
            values.remove(key);
            co_return true;
        }
        if (!acceptsWrites)
            co_return false;
        values.insert(key, *value);
        co_return true;
    }

    QHash<QString, QString> values;
    // False makes every store report failure and keep nothing, as a locked keyring would.
    bool acceptsWrites = true;
};
