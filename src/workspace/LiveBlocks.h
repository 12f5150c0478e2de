#pragma once

#include "model/Conversation.h"
#include "workspace/MessageStyle.h"

#include <QString>

class QPainter;
class QPalette;
class QRect;
class TextLayoutCache;

// The blocks that close the message list: the visitor's rating, the typing sign, the visitor's
// live text and a teammate's draft. Painted in the rows of the message area; none is selectable.
// Each draws into `content`, the row's content area; texts are laid out in `layouts` and drawn
// from there.

namespace RatingBlock {
QString line(qint64 score);
// The comment in typographic quotes; "" when absent or empty.
QString comment(const std::optional<QString>& comment);
int height(const Rating& rating, int width, const MessageStyle::Fonts& fonts, TextLayoutCache& layouts);
void paint(QPainter* painter, const QRect& content, const Rating& rating, const QPalette& palette,
           const MessageStyle::Fonts& fonts, TextLayoutCache& layouts);
} // namespace RatingBlock

namespace TypingIndicator {
int height(const MessageStyle::Fonts& fonts);
void paint(QPainter* painter, const QRect& content, const QPalette& palette, const MessageStyle::Fonts& fonts);
} // namespace TypingIndicator

// The preview bubbles are clipped to their outline, so a pile of marks stays inside.
namespace TypingPreviewBubble {
int height(const QString& text, int width, const MessageStyle::Fonts& fonts, TextLayoutCache& layouts);
void paint(QPainter* painter, const QRect& content, const QString& text, const QPalette& palette,
           const MessageStyle::Fonts& fonts, TextLayoutCache& layouts);
} // namespace TypingPreviewBubble

namespace AgentPreviewBubble {
QString caption(const QString& name);
// `name` is the teammate's, "" when the draft named nobody.
int height(const QString& name, const QString& text, int width, const MessageStyle::Fonts& fonts,
           TextLayoutCache& layouts);
void paint(QPainter* painter, const QRect& content, const QString& name, const QString& text,
           const QPalette& palette, const MessageStyle::Fonts& fonts, TextLayoutCache& layouts);
} // namespace AgentPreviewBubble

// One row's block, whichever it is.
namespace LiveBlocks {

enum class Block { Rating, TypingIndicator, TypingPreview, AgentPreview };

struct Input {
    Block block = Block::Rating;
    Rating rating;
    QString text;      // the preview or draft text
    QString draftName; // the teammate's name, "" when none
};

// The gap above the block in the list.
int topPadding(Block block);
int height(const Input& input, int width, const MessageStyle::Fonts& fonts, TextLayoutCache& layouts);
void paint(QPainter* painter, const QRect& content, const Input& input, const QPalette& palette,
           const MessageStyle::Fonts& fonts, TextLayoutCache& layouts);

} // namespace LiveBlocks
