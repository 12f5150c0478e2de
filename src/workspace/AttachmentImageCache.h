#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;

// Thumbnails of image attachments, loaded once per address and kept while they fit the cache's
// byte bound (the least recently shown go first, and load again when shown again). Requests go
// out with no credential; a body past the size limit is abandoned, and decoding runs on a worker
// thread at the size shown with a limit on the pixels decoded, so a hostile image cannot exhaust
// memory.
class AttachmentImageCache : public QObject {
    Q_OBJECT
public:
    enum class State { Absent, Loading, Loaded, Failed };

    static AttachmentImageCache& shared();

    // The application's network; requests wait for one to be set.
    void setNetwork(QNetworkAccessManager* network);
    // Defaults: 20 MiB of body, 64 MiB of decoded pixels.
    void setLimits(qint64 maxBodyBytes, qint64 maxPixelBytes);
    // The pixel bytes kept at most (32 MiB); lowering it evicts at once.
    void setCapacity(qint64 bytes);

    State state(const QUrl& url) const;
    // The decoded image, counted as a use; null unless loaded.
    QImage image(const QUrl& url) const;
    // Starts a load unless the address is already loading, loaded or failed.
    void request(const QUrl& url);
    // Failed addresses may be tried again (a freshly built view does so).
    void forgetFailures();
    // Drops everything (tests).
    void clear();

signals:
    // A load ended, loaded or failed.
    void finished(const QUrl& url);

private:
    AttachmentImageCache();
    void decoded(const QUrl& url, const QImage& image);

    QCache<QUrl, QImage> m_images; // the loaded ones, cost in bytes
    QHash<QUrl, State> m_pending;   // loading or failed
    QPointer<QNetworkAccessManager> m_network;
    qint64 m_maxBodyBytes = 20 * 1024 * 1024;
    qint64 m_maxPixelBytes = 64 * 1024 * 1024;
    quint64 m_generation = 0; // clear() orphans loads in flight
};
