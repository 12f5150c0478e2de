#pragma once

#include "model/Message.h"
#include "workspace/MessageStyle.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QUrl>

#include <optional>

class QPainter;
class QPalette;

// A message's attachment, painted inside its bubble or note card: a thumbnail for an image with
// a loadable address, a file card otherwise.
namespace AttachmentView {

enum class Form { Thumbnail, FileCard };

// The address resolved as a reference against the whole base URL (RFC 3986); none when absent
// or unparsable.
std::optional<QUrl> resolvedURL(const Attachment& attachment, const QUrl& baseURL);
// Only these are loaded or opened: http and https with a host.
bool isOpenable(const QUrl& url);
// The address to load and open, when there is one that may be.
std::optional<QUrl> openableURL(const Attachment& attachment, const QUrl& baseURL);
Form form(const Attachment& attachment, const QUrl& baseURL);
QString tooltip(const Attachment& attachment, Form form);
// A byte count in decimal multiples (1 KB = 1000 bytes).
QString byteCount(qint64 bytes);
// The file card's size line; none without a size, or for a negative one (no file has that).
std::optional<QString> sizeLine(const Attachment& attachment);

// `image` is null while the thumbnail loads or after it failed.
QSize size(const Attachment& attachment, Form form, const QImage& image, int maxWidth,
           const MessageStyle::Fonts& fonts);
// `spinnerAngle` turns the progress mark (degrees), so the view can animate it.
void paint(QPainter* painter, const QRect& rect, const Attachment& attachment, Form form, const QImage& image,
           const QPalette& palette, const MessageStyle::Fonts& fonts, int spinnerAngle = 0);

} // namespace AttachmentView
