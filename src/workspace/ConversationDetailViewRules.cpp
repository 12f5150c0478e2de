/*
 * Words the presence line from the non-empty viewer names; with none of those there is no line.
 */
#include "workspace/ConversationDetailView.h"

std::optional<QString> ConversationDetailView::presenceLine(const QList<ViewerAgent>& viewers)
{
    QStringList names;
    for (const ViewerAgent& viewer : viewers) {
        if (!viewer.name.isEmpty())
            names.append(viewer.name);
    }
    switch (names.size()) {
    case 0:
        return std::nullopt;
    case 1:
        return names[0] + QStringLiteral(" is also viewing");
    case 2:
        return names[0] + QStringLiteral(" and ") + names[1] + QStringLiteral(" are also viewing");
    default:
        // Three names give "and 2 others"; arg() fills the literal only, so a "%1" in the name
        // stays text.
        return names[0] + QStringLiteral(" and %1 others are also viewing").arg(names.size() - 1);
    }
}
