#pragma once

// A token store that is slow to answer, as a keyring behind an unlock prompt is: calls wait until
// the test lets them through, then reach the store behind in the order they were made.

#include "server/Cancellation.h"
#include "server/TokenStore.h"

#include <QStringList>

#include <qcoro/qcorosignal.h>

class HeldTokenStore final : public TokenStore {
public:
    explicit HeldTokenStore(TokenStore& behind) : m_behind(behind) {}
    ~HeldTokenStore() override { release(); }

    QCoro::Task<std::optional<QString>> string(QString key) override
    {
        calls << QStringLiteral("read ") + key;
        QCoro::Task<> waiting = held();
        co_await waiting;
        QCoro::Task<std::optional<QString>> reading = m_behind.string(key);
        co_return co_await reading;
    }

    QCoro::Task<bool> set(std::optional<QString> value, QString key) override
    {
        calls << (value ? QStringLiteral("write ") : QStringLiteral("delete ")) + key;
        QCoro::Task<> waiting = held();
        co_await waiting;
        QCoro::Task<bool> writing = m_behind.set(value, key);
        co_return co_await writing;
    }

    // Lets every call through, those waiting and those to come until the next hold().
    void release() { m_gate.cancel(); }
    // Calls from now on wait for the next release().
    void hold()
    {
        if (m_gate.isCancelled())
            m_gate = CancellationToken();
    }

    QStringList calls; // as made, "read KEY", "write KEY" or "delete KEY"

private:
    QCoro::Task<> held()
    {
        const CancellationToken gate = m_gate; // a hold() meanwhile starts another gate
        if (!gate.isCancelled())
            co_await qCoro(gate.signal(), &CancellationSignal::cancelled);
    }

    TokenStore& m_behind;
    CancellationToken m_gate;
};
