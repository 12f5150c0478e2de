#pragma once

#include "model/Message.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

// The rules that place one message row among its neighbours. The message model answers them as
// roles; the bubble width depends on the area's width, which only the view knows.
namespace MessageRowRules {

bool showsTimeDivider(const Message* previous, const Message& current);
bool showsEmailCaption(const Message& current, const Message* next);
int topSpacing(const Message* previous, const Message& current, bool dividerShown);
// The time divider's text: hours and minutes in the locale's manner, in local time.
QString dividerText(const QDateTime& createdAt, const QLocale& locale = QLocale());
int maxBubbleWidth(int areaWidth);

} // namespace MessageRowRules
