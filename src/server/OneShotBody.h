#pragma once

#include <QByteArray>
#include <QIODevice>

// A request body that can be read through once and never rewound. Qt's HTTP client sends a request
// again on a fresh connection when the first one closed before any answer; it first rewinds the
// body, and a body that refuses fails the request instead. So a request that may already have
// reached the server is never repeated.
class OneShotBody final : public QIODevice {
    Q_OBJECT
public:
    explicit OneShotBody(QByteArray bytes, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};
