#include "workspace/ConversationDetailView.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

bool ConversationDetailView::showsTimeDivider(const Message* previous, const Message& current)
{
    if (!previous || !previous->createdAt || !current.createdAt)
        return false;
    return previous->createdAt->msecsTo(*current.createdAt) > 600'000;
}

bool ConversationDetailView::showsEmailCaption(const Message& current, const Message* next)
{
    if (current.via != MessageVia::Email)
        return false;
    return !next || next->via != MessageVia::Email || next->sender != current.sender;
}

QString ConversationDetailView::dividerText(const QDateTime& createdAt, const QLocale& locale)
{
    // The locale's short time, unless it shows seconds (as the C locale's does): then hours and
    // minutes. Quoted literal text in the format is not a field.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression quoted(QStringLiteral("'[^']*'"));
    if (QString(format).remove(quoted).contains(u's'))
        format = QStringLiteral("HH:mm");
    return locale.toString(createdAt.toLocalTime().time(), format);
}

int ConversationDetailView::topSpacing(const Message* previous, const Message& current, bool dividerShown)
{
    if (!previous || dividerShown)
        return 0;
    return previous->sender == current.sender ? 3 : 12;
}

int ConversationDetailView::maxBubbleWidth(int areaWidth)
{
    return qMax(int(std::floor((areaWidth - 28) * 0.75)), 0);
}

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
        return names[0] + QStringLiteral(" and %1 others are also viewing").arg(names.size() - 1);
    }
}
