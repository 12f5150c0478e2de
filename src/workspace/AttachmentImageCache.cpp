#include "workspace/AttachmentImageCache.h"

#include "server/Logging.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

#include <memory>

namespace {

// Thumbnails are kept at most this big: twice the largest shown size.
constexpr QSize keptSize{440, 360};
constexpr qint64 defaultCapacity = 32 * 1024 * 1024;

// The pixels a read at `scaled` decodes. JPEG decodes at a power-of-two fraction of each side,
// an eighth at best, before the last scaling step; the other readers may decode the whole image
// first (a one-bit PNG does), so theirs are counted at full size.
qint64 decodedPixels(const QImageReader& reader, QSize full, QSize scaled)
{
    const qint64 fullPixels = qint64(full.width()) * full.height();
    if (reader.format() != "jpeg")
        return fullPixels;
    const qint64 eighth = ((qint64(full.width()) + 7) / 8) * ((qint64(full.height()) + 7) / 8);
    return qMax(qint64(scaled.width()) * scaled.height(), qMin(eighth, fullPixels));
}

QImage decode(const QByteArray& bytes, qint64 maxPixelBytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Phones store a photo as the sensor saw it and say how to turn it; the reader turns it after the
    // scaled read, so the kept box is turned for the stored form.
    reader.setAutoTransform(true);
    const bool sideways = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize box = sideways ? keptSize.transposed() : keptSize;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return {};
    const bool shrink = size.width() > box.width() || size.height() > box.height();
    const QSize shown = shrink ? size.scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1}) : size;
    if (decodedPixels(reader, size, shown) > maxPixelBytes / 4) // four bytes a pixel
        return {};
    if (shrink)
        reader.setScaledSize(shown);
    return reader.read();
}

} // namespace

AttachmentImageCache::AttachmentImageCache()
{
    m_images.setMaxCost(defaultCapacity);
}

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

void AttachmentImageCache::setCapacity(qint64 bytes)
{
    m_images.setMaxCost(bytes);
}

AttachmentImageCache::State AttachmentImageCache::state(const QUrl& url) const
{
    if (m_images.contains(url))
        return State::Loaded;
    return m_pending.value(url, State::Absent);
}

QImage AttachmentImageCache::image(const QUrl& url) const
{
    const QImage* image = m_images.object(url); // moves it to the most recently used end
    return image ? *image : QImage();
}

void AttachmentImageCache::forgetFailures()
{
    m_pending.removeIf([](const auto& it) { return it.value() == State::Failed; });
}

void AttachmentImageCache::clear()
{
    m_images.clear();
    m_pending.clear();
    ++m_generation;
}

void AttachmentImageCache::request(const QUrl& url)
{
    if (!m_network || state(url) != State::Absent)
        return;
    m_pending.insert(url, State::Loading);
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
        m_pending.insert(url, State::Failed);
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
    if (image.isNull()) {
        m_pending.insert(url, State::Failed);
    } else {
        m_pending.remove(url);
        // Older thumbnails make room; one bigger than the whole bound is dropped, and shows as failed.
        if (!m_images.insert(url, new QImage(image), qsizetype(image.sizeInBytes())))
            m_pending.insert(url, State::Failed);
    }
    emit finished(url);
}
