#pragma once

#include <QString>

class QFontMetrics;

// How texts from the server and from people are put on screen, whatever their length or content.
namespace DisplayText {

// The longest prefix of `text` that can show on `lines` lines of `width` pixels, cut where no
// character is split; laying out more would cost time for nothing that shows.
QString visiblePrefix(const QString& text, int width, int lines = 1);
// `text` on one line of `width`, elided at the end; line breaks show as spaces. The cost is bounded
// by the width, not by the length of the text.
QString elidedLine(const QString& text, const QFontMetrics& metrics, int width);

} // namespace DisplayText
