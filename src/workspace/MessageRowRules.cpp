#include "workspace/MessageRowRules.h"

#include <QRegularExpression>

#include <cmath>

bool MessageRowRules::showsTimeDivider(const Message* previous, const Message& current)
{
    if (!previous || !previous->createdAt || !current.createdAt)
        return false;
    return previous->createdAt->msecsTo(*current.createdAt) > 600'000;
}

bool MessageRowRules::showsEmailCaption(const Message& current, const Message* next)
{
    if (current.via != MessageVia::Email)
        return false;
    return !next || next->via != MessageVia::Email || next->sender != current.sender;
}

QString MessageRowRules::dividerText(const QDateTime& createdAt, const QLocale& locale)
{
    // The locale's short time, unless it shows seconds (as the C locale's does): then hours and
    // minutes. Quoted literal text in the format is not a field.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression quoted(QStringLiteral("'[^']*'"));
    if (QString(format).remove(quoted).contains(u's'))
        format = QStringLiteral("HH:mm");
    return locale.toString(createdAt.toLocalTime().time(), format);
}

int MessageRowRules::topSpacing(const Message* previous, const Message& current, bool dividerShown)
{
    if (!previous || dividerShown)
        return 0;
    return previous->sender == current.sender ? 3 : 12;
}

int MessageRowRules::maxBubbleWidth(int areaWidth)
{
    return qMax(int(std::floor((areaWidth - 28) * 0.75)), 0);
}
