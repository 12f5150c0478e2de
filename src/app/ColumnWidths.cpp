/*
 * Computes column widths as plain arithmetic without touching any widget: a shortfall is first
 * taken from the sidebar and the list, and the detail column absorbs what they cannot give.
 */
#include "app/ColumnWidths.h"

#include <algorithm>

namespace ColumnWidths {

int detailWanted(bool visitorPanelShown)
{
    return conversationWanted + (visitorPanelShown ? divider + visitorPanel : 0);
}

int windowMinimum()
{
    return sidebarMinimum + divider + listMinimum + divider + conversationMinimum + divider + visitorPanel;
}

QList<int> share(int available, int sidebar, int list, int detailWanted)
{
    const int shortfall = sidebar + list + detailWanted - available;
    if (shortfall > 0) {
        // Each gives way in proportion to what it has above its minimum.
        const int sidebarSlack = sidebar > 0 ? std::max(0, sidebar - sidebarMinimum) : 0;
        const int listSlack = std::max(0, list - listMinimum);
        const int slack = sidebarSlack + listSlack;
        const int given = std::min(shortfall, slack);
        // For share(960, 210, 320, 480) the shortfall is 50 and the slack 30 + 40, so the sidebar
        // gives 50 * 30 / 70 = 21 and the list the remaining 29: 189, 291, 480. Subtracting for
        // the list keeps rounding from losing a pixel.
        const int sidebarGiven = slack > 0 ? int(qint64(given) * sidebarSlack / slack) : 0;
        sidebar -= sidebarGiven;
        list -= given - sidebarGiven;
    }
    return {sidebar, list, std::max(0, available - sidebar - list)};
}

} // namespace ColumnWidths
