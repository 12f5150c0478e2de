#pragma once

#include <QString>

class QFontMetrics;

// How texts from the server and from people are put on screen, whatever their length or content.
namespace DisplayText {

// `text` isolated from what stands around it: it keeps its own direction, right-to-left
// included, but cannot reorder its neighbours. A text without right-to-left letters or direction
// controls needs no isolation and stays as it is.
QString isolated(const QString& text);
// `text` with every direction embedding, override and isolate shown as a visible mark, isolated:
// for file names, which must read as they are stored ("photo\u202Egnp.exe" cannot pass for a
// picture).
QString withVisibleControls(const QString& text);

// The longest prefix of `text` that can show on `lines` lines of `width` pixels, cut where no
// character is split; laying out more would cost time for nothing that shows.
QString visiblePrefix(const QString& text, int width, int lines = 1);
enum class Controls { Kept, Visible };
// `text` on one line of `width`, elided at the end and isolated; line breaks show as spaces. The
// cost is bounded by the width, not by the length of the text.
QString elidedLine(const QString& text, const QFontMetrics& metrics, int width,
                   Controls controls = Controls::Kept);

} // namespace DisplayText
