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
namespace LiveBlocks {

enum class Block { Rating, TypingIndicator, TypingPreview, AgentPreview };

struct Input {
    Block block = Block::Rating;
    Rating rating;
    QString text;      // the preview or draft text
    QString draftName; // the teammate's name, "" when none
};

QString agentPreviewCaption(const QString& name);
QString ratingLine(qint64 score);
// The comment in typographic quotes; "" when absent or empty.
QString ratingComment(const std::optional<QString>& comment);
// The gap above the block in the list.
int topPadding(Block block);

// The block's height in a row of content width `width`. Its texts are laid out in `layouts`
// and drawn from there.
int height(const Input& input, int width, const MessageStyle::Fonts& fonts, TextLayoutCache& layouts);
// Clipped to each bubble, so a pile of marks stays inside it.
void paint(QPainter* painter, const QRect& content, const Input& input, const QPalette& palette,
           const MessageStyle::Fonts& fonts, TextLayoutCache& layouts);

} // namespace LiveBlocks
