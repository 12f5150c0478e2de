#pragma once

#include <QString>

// What a window's title bar shows for the text of what it holds: at most a bounded number of
// characters, elided, and every "[*]" shown as typed rather than read as the unsaved-changes mark.
namespace WindowTitle {

inline constexpr int maxCharacters = 120;

QString shown(const QString& text);

} // namespace WindowTitle
