#pragma once

#include <QList>

// How the main window's width is shared between its three columns. The sidebar and the list keep
// their ideal widths while the detail column has the width it wants; when the window is narrower,
// they give way down to their minimums before the detail column shrinks. The detail column takes
// whatever remains.
namespace ColumnWidths {

inline constexpr int sidebarMinimum = 180;
inline constexpr int sidebarIdeal = 210;
inline constexpr int listMinimum = 280;
inline constexpr int listIdeal = 320;
// The conversation: the narrowest at which the header, the composer with its buttons and its
// placeholder stay whole, and the width it is given before the other columns give way.
inline constexpr int conversationMinimum = 280;
inline constexpr int conversationWanted = 480;
inline constexpr int visitorPanel = 300;
inline constexpr int divider = 1;

// The detail column's wanted width, with or without the visitor panel beside the conversation.
int detailWanted(bool visitorPanelShown);
// The window's narrowest content: every column at its minimum, with the visitor panel open.
int windowMinimum();

// Widths of sidebar, list and detail column for `available` points (dividers left out), from
// the ideal widths of the sidebar (0 while it is collapsed) and the list.
QList<int> share(int available, int sidebar, int list, int detailWanted);

} // namespace ColumnWidths
