#pragma once

#include "model/Agent.h"
#include "model/Message.h"
#include "workspace/MessageStyle.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QPalette;
class Session;
class WrappedText;

// One message drawn in its form: a visitor's bubble on the leading side, an agent's on the
// trailing side, a system line across the middle, or an internal-note card across the row.
// Painted by the message area's delegate; rects are relative to the bubble's area.
namespace MessageBubble {

bool mentionsMe(const Message& message, const std::optional<Agent>& signedIn);
QString noteCaption(const Message& message, const Session& session);

struct Colours {
    QColor text;
    QColor fill;
};
Colours agentColours(bool dark);

struct Input {
    const Message* message = nullptr;
    bool showsEmailCaption = false;
    bool showsSeenCaption = false;
    int maxBubbleWidth = 0;
    int width = 0; // the row's content width
    bool mentionsMe = false;
    QString noteCaption;
};

struct Geometry {
    int height = 0;
    QRect bubble; // the text bubble's fill, or the note card
    QRect text;   // the body; empty when there is none
    int textWidth = 0;
    QRect attachment;
    QList<QPair<QRect, QString>> captions;
    QRect noteHeader;
};

// The note card's header line: the caption, then "Mentioned you" when the note mentions the
// signed-in agent. The mark keeps its room and the caption is elided first; only a header too
// narrow for the mark alone elides the mark too.
struct NoteHeader {
    QString caption;
    QRect captionRect;
    QString mention; // empty when the note does not mention the signed-in agent
    QRect mentionRect;
};
NoteHeader noteHeader(const QString& caption, bool mentionsMe, const QRect& header,
                      const MessageStyle::Fonts& fonts);

// `textSize` measures the body within a width; `attachmentSize` sizes the attachment within one.
Geometry geometry(const Input& input, const MessageStyle::Fonts& fonts,
                  const std::function<QSizeF(qreal)>& textSize,
                  const std::function<QSize(int)>& attachmentSize);
// The body's font for this message.
const QFont& bodyFont(const Message& message, const MessageStyle::Fonts& fonts);
// Paints everything but the attachment. `text` is the body laid out at geometry.textWidth; it is
// clipped to its bubble or card, so a pile of marks cannot paint over its neighbours.
void paint(QPainter* painter, const QPoint& origin, const Input& input, const Geometry& geometry,
           WrappedText* text, const QPalette& palette, const MessageStyle::Fonts& fonts,
           int selectionStart, int selectionEnd);

} // namespace MessageBubble
