#include "workspace/AttachmentImageCache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

#include <memory>

Q_LOGGING_CATEGORY(lcAttachment, "tellwick.attachment")

namespace {

// Thumbnails are kept at most this big: twice the largest shown size.
constexpr QSize keptSize{440, 360};

QImage decode(const QByteArray& bytes, qint64 maxPixelBytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() * 4 > maxPixelBytes)
        return {};
    if (size.width() > keptSize.width() || size.height() > keptSize.height())
        reader.setScaledSize(size.scaled(keptSize, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image;
}

} // namespace

AttachmentImageCache& AttachmentImageCache::shared()
{
    static AttachmentImageCache* const cache = new AttachmentImageCache;
    return *cache;
}

void AttachmentImageCache::setNetwork(QNetworkAccessManager* network)
{
    m_network = network;
}

void AttachmentImageCache::setLimits(qint64 maxBodyBytes, qint64 maxPixelBytes)
{
    m_maxBodyBytes = maxBodyBytes;
    m_maxPixelBytes = maxPixelBytes;
}

AttachmentImageCache::State AttachmentImageCache::state(const QUrl& url) const
{
    return m_entries.value(url).state;
}

QImage AttachmentImageCache::image(const QUrl& url) const
{
    return m_entries.value(url).image;
}

void AttachmentImageCache::forgetFailures()
{
    m_entries.removeIf([](const auto& it) { return it.value().state == State::Failed; });
}

void AttachmentImageCache::clear()
{
    m_entries.clear();
    ++m_generation;
}

void AttachmentImageCache::request(const QUrl& url)
{
    if (!m_network || m_entries.value(url).state != State::Absent)
        return;
    m_entries[url].state = State::Loading;
    // A plain request: no bearer token, no credential of the client's.
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    auto body = std::make_shared<QByteArray>();
    const quint64 generation = m_generation;
    const qint64 limit = m_maxBodyBytes;
    const auto fail = [this, url, generation] {
        if (generation != m_generation)
            return;
        m_entries[url] = {State::Failed, {}};
        emit finished(url);
    };
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body, limit] {
        body->append(reply->readAll());
        if (body->size() > limit) {
            qCWarning(lcAttachment) << "image past the size limit, abandoned";
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, url, generation, limit, fail] {
        reply->deleteLater();
        body->append(reply->readAll());
        if (reply->error() != QNetworkReply::NoError || body->size() > limit) {
            fail();
            return;
        }
        const qint64 maxPixels = m_maxPixelBytes;
        QPointer<AttachmentImageCache> self(this);
        QThreadPool::globalInstance()->start([self, body, url, generation, maxPixels] {
            QImage image = decode(*body, maxPixels);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, url, generation, image = std::move(image)] {
                    if (self && generation == self->m_generation)
                        self->decoded(url, image);
                },
                Qt::QueuedConnection);
        });
    });
}

void AttachmentImageCache::decoded(const QUrl& url, const QImage& image)
{
    m_entries[url] = {image.isNull() ? State::Failed : State::Loaded, image};
    emit finished(url);
}
