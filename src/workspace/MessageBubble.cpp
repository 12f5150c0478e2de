/*
 * Lays out and paints one message of the conversation, in a form chosen by its sender: a filled
 * bubble at one side, centred system text, or an outlined note card. geometry() comes first and
 * works out every rectangle relative to the message's own corner, asking its callers' functions
 * for the sizes of the text and the attachment. paint() then takes that geometry with the same
 * input, moves the painter to the message's origin and draws into those rectangles. It does not
 * draw the attachment, for which geometry() only reserves the place.
 */
#include "workspace/MessageBubble.h"

#include "session/Session.h"
#include "ui/DisplayText.h"
#include "ui/Theme.h"
#include "workspace/WrappedText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace {

QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level), 1.0f);
}

// The senders whose messages get a filled bubble; system text has no background, and a note draws
// its own card.
bool isBubbled(MessageSender sender)
{
    return sender == MessageSender::Visitor || sender == MessageSender::Agent;
}

} // namespace

bool MessageBubble::mentionsMe(const Message& message, const std::optional<Agent>& signedIn)
{
    // False when nobody is signed in or the message carries no list of mentions.
    return signedIn && message.mentions && message.mentions->contains(signedIn->id);
}

QString MessageBubble::noteCaption(const Message& message, const Session& session)
{
    // An empty name counts as no name, so the caption never ends in a dangling separator.
    const std::optional<QString> name = session.agentName(message.agentId);
    if (name && !name->isEmpty())
        return QStringLiteral("Internal note \u00b7 ") + *name;
    return QStringLiteral("Internal note");
}

MessageBubble::Colours MessageBubble::agentColours(bool dark)
{
    if (dark)
        return {grey(0.08), grey(0.92)};
    return {QColor(Qt::white), grey(0.08)};
}

// Shares one line between the caption and the mention mark. The mark gets its room first and the
// caption is elided into the rest: with a header of 200 and a mark of 70, the caption may take 200
// - 70 - 5 = 125.
MessageBubble::NoteHeader MessageBubble::noteHeader(const QString& caption, bool mentionsMe,
                                                    const QRect& header, const MessageStyle::Fonts& fonts)
{
    constexpr int spacing = 5;
    const QFontMetrics captionMetrics(fonts.system10);
    const QFontMetrics mentionMetrics(fonts.system10Medium);
    NoteHeader h;
    int mentionRoom = 0;
    if (mentionsMe) {
        const QString mention = QStringLiteral("Mentioned you");
        // The whole rectangle the glyphs cover, so the last letter is never cut at the edge.
        const int whole =
            qMax(mentionMetrics.horizontalAdvance(mention), mentionMetrics.boundingRect(mention).right() + 1);
        mentionRoom = qMin(whole, header.width());
        h.mention =
            mentionRoom < whole ? DisplayText::elidedLine(mention, mentionMetrics, mentionRoom) : mention;
    }
    const int captionRoom = qMax(0, header.width() - (mentionsMe ? mentionRoom + spacing : 0));
    h.caption = DisplayText::elidedLine(caption, captionMetrics, captionRoom);
    // Measured after eliding, so the mark follows the words actually shown. A caption 60 wide puts
    // the mark 65 from the left, not at the far edge. The limit matters when even the elided text
    // is wider than its room.
    const int captionWidth = qMin(captionRoom, captionMetrics.horizontalAdvance(h.caption));
    h.captionRect = QRect(header.left(), header.top(), captionRoom, header.height());
    if (mentionsMe) {
        // Without a visible caption the mark moves to the header's left edge and the spacing is
        // dropped.
        const int x = header.left() + (captionWidth > 0 ? captionWidth + spacing : 0);
        h.mentionRect = QRect(x, header.top(), qMax(0, header.right() + 1 - x), header.height());
    }
    return h;
}

const QFont& MessageBubble::bodyFont(const Message& message, const MessageStyle::Fonts& fonts)
{
    return message.sender == MessageSender::System ? fonts.caption : fonts.body;
}

// input.message must not be null. textSize receives the width to wrap at and returns the size the
// text takes; it is not called for an empty body, except in a system message. attachmentSize
// receives the greatest width allowed and is called only when there is an attachment.
MessageBubble::Geometry MessageBubble::geometry(const Input& input, const MessageStyle::Fonts& fonts,
                                                const std::function<QSizeF(qreal)>& textSize,
                                                const std::function<QSize(int)>& attachmentSize)
{
    Geometry g;
    const Message& message = *input.message;
    const int width = qMax(input.width, 0);
    switch (message.sender) {
    case MessageSender::Visitor:
    case MessageSender::Agent: {
        const bool leading = message.sender == MessageSender::Visitor;
        const int maxWidth = qMax(input.maxBubbleWidth, 0);
        // Visitor parts start at 0 and agent parts end at the full width, so each part is aligned
        // by its own width: 120 wide in 400 starts at 280.
        const auto place = [&](int w) { return leading ? 0 : width - w; };
        int y = 0;
        bool first = true;
        // Called before each part that is present. It puts a gap of 2 between parts but none above
        // the first, whichever that is.
        const auto next = [&] {
            if (!first)
                y += 2;
            first = false;
        };
        if (!message.body.isEmpty()) {
            next();
            // The wrapping width leaves out the 10 of padding on each side. It is kept in the
            // geometry, as the text has to be painted from a layout of this same width.
            g.textWidth = qMax(maxWidth - 20, 1);
            const QSizeF size = textSize(g.textWidth);
            // The bubble shrinks to short text: 120 wide gives 140, up to maxWidth. The limit
            // never falls below 21, so that at least 1 is left for the text once the padding of 20
            // is taken off.
            const int w = qMin(int(size.width()) + 20, qMax(maxWidth, 21));
            const int h = int(size.height()) + 14;
            g.bubble = QRect(place(w), y, w, h);
            g.text = g.bubble.adjusted(10, 7, -10, -7);
            y += h;
        }
        if (message.attachment) {
            next();
            // Attachments have no padding around them and may use the full bubble width.
            const QSize size = attachmentSize(maxWidth);
            g.attachment = QRect(place(size.width()), y, size.width(), size.height());
            y += size.height();
        }
        const QFontMetrics metrics(fonts.system10);
        for (const auto& [shown, text] : {std::pair{input.showsEmailCaption, QStringLiteral("via email")},
                                          std::pair{input.showsSeenCaption, QStringLiteral("Seen")}}) {
            if (!shown)
                continue;
            next();
            const int w = metrics.horizontalAdvance(text);
            g.captions.append({QRect(place(w), y, w, metrics.height()), text});
            y += metrics.height();
        }
        g.height = y;
        break;
    }
    case MessageSender::System: {
        // System text spans the row instead of a bubble, and paint() centres it within this
        // rectangle.
        g.textWidth = qMax(width, 1);
        const QSizeF size = textSize(g.textWidth);
        g.text = QRect(0, 0, width, int(size.height()));
        g.height = int(size.height());
        break;
    }
    case MessageSender::Note: {
        // The mention bar pushes the content right by its own width. For a width of 300 with the
        // bar, the content starts at 12 and is 300 - 2 - 20 = 278 wide, leaving 10 at the right.
        const int bar = input.mentionsMe ? 2 : 0;
        const QRect content(bar + 10, 10, qMax(width - bar - 20, 1), 0);
        int y = content.top();
        // The header is a single line however long the caption is, so a change of name cannot
        // change the note's height.
        g.noteHeader = QRect(content.left(), y, content.width(), QFontMetrics(fonts.system10).height());
        y += g.noteHeader.height();
        if (!message.body.isEmpty()) {
            y += 4;
            g.textWidth = content.width();
            const QSizeF size = textSize(g.textWidth);
            g.text = QRect(content.left(), y, content.width(), int(size.height()));
            y += g.text.height();
        }
        if (message.attachment) {
            y += 4;
            const QSize size = attachmentSize(content.width());
            g.attachment = QRect(content.left(), y, size.width(), size.height());
            y += size.height();
        }
        // The card closes 10 below the last part. A header of 12 and a body of 30 give 10 + 12 + 4
        // + 30 + 10 = 66.
        g.bubble = QRect(0, 0, width, y + 10);
        g.height = g.bubble.height();
        break;
    }
    }
    return g;
}

// `g` must come from geometry() for the same input. `text` may be null, which leaves the text out
// while the rest is still drawn. The selection runs from selectionStart up to, but not including,
// selectionEnd.
void MessageBubble::paint(QPainter* painter, const QPoint& origin, const Input& input, const Geometry& g,
                          WrappedText* text, const QPalette& palette, const MessageStyle::Fonts& fonts,
                          int selectionStart, int selectionEnd)
{
    const Message& message = *input.message;
    painter->save();
    painter->translate(origin);
    painter->setRenderHint(QPainter::Antialiasing);
    QColor textColour = palette.color(QPalette::Text);
    // A message with only an attachment has an empty bubble rectangle, so nothing is filled behind
    // it.
    if (isBubbled(message.sender) && !g.bubble.isEmpty()) {
        QColor fill = Theme::visitorBubble(palette);
        if (message.sender == MessageSender::Agent) {
            const Colours colours = agentColours(Theme::isDark(palette));
            fill = colours.fill;
            textColour = colours.text;
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(g.bubble), 16, 16);
        painter->fillPath(path, fill);
    }
    if (message.sender == MessageSender::System)
        textColour = MessageStyle::secondary(palette);
    if (message.sender == MessageSender::Note) {
        QPainterPath card;
        card.addRoundedRect(QRectF(g.bubble), 10, 10);
        // While this clip is on, the square bar is cut to the card's rounded corners, and only the
        // inner half of the outline, which is centred on the card's edge, shows.
        painter->setClipPath(card);
        if (input.mentionsMe)
            painter->fillRect(QRect(g.bubble.left(), g.bubble.top(), 2, g.bubble.height()),
                              Theme::accentMark(palette));
        painter->setPen(QPen(Theme::noteMark(palette), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(card);
        painter->setClipping(false);
        // Worked out at paint time from the rectangle geometry() reserved, as eliding affects only
        // this line.
        const NoteHeader header = noteHeader(input.noteCaption, input.mentionsMe, g.noteHeader, fonts);
        painter->setFont(fonts.system10);
        painter->setPen(MessageStyle::secondary(palette));
        painter->drawText(header.captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          header.caption);
        if (!header.mention.isEmpty()) {
            painter->setFont(fonts.system10Medium);
            painter->setPen(Theme::accentText(palette));
            painter->drawText(header.mentionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              header.mention);
        }
    }
    if (text && !g.text.isEmpty()) {
        // The inner save keeps the clip to the text alone; without the matching restore it would
        // also cut off the captions, which lie below the bubble.
        painter->save();
        if (message.sender != MessageSender::System) {
            QPainterPath clip;
            // These radii have to match the ones the card and the bubble are drawn with above, or
            // text could show outside their corners.
            const qreal radius = message.sender == MessageSender::Note ? 10 : 16;
            clip.addRoundedRect(QRectF(g.bubble), radius, radius);
            painter->setClipPath(clip, Qt::IntersectClip);
        }
        painter->setPen(textColour);
        QList<QTextLayout::FormatRange> selections;
        // An empty or reversed range highlights nothing; 3 to 8 highlights 5 code units.
        if (selectionEnd > selectionStart) {
            QTextLayout::FormatRange range;
            range.start = selectionStart;
            range.length = selectionEnd - selectionStart;
            range.format.setBackground(palette.brush(QPalette::Highlight));
            range.format.setForeground(palette.brush(QPalette::HighlightedText));
            selections.append(range);
        }
        // The selection is not passed on here, so system text is never shown as selected.
        if (message.sender == MessageSender::System)
            text->drawAligned(painter, g.text.topLeft(), g.text.width(), Qt::AlignHCenter);
        else
            text->draw(painter, g.text.topLeft(), selections);
        painter->restore();
    }
    painter->setFont(fonts.system10);
    painter->setPen(MessageStyle::secondary(palette));
    // Only visitor and agent messages get captions in geometry(), so this loop does nothing for
    // the others.
    for (const auto& [rect, caption] : g.captions)
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    painter->restore();
}
