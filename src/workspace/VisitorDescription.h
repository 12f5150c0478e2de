#pragma once

#include "model/Conversation.h"
#include "model/Enums.h"
#include "model/OrderedStringMap.h"
#include "model/Visitor.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QUrl>

#include <optional>

// What the visitor panel says about a visitor, as plain functions of the records: no widgets, no
// state. Where a rule reads "the open conversation", it takes it as an optional: absent gives the
// rule's empty result.
namespace VisitorDescription {

// The first conversation of the store's list with the id.
std::optional<Conversation> conversation(const QList<Conversation>& conversations, const QString& id);

// The name, or "Visitor" when it is empty.
QString visitorName(const Visitor& visitor);

// The title, else the url's decoded path without a trailing "/", else its host, else the url text.
QString pageLabel(const VisitorPage& page);
// The trimmed text as a URL when it is an http or https URL with a host.
std::optional<QUrl> webURL(const QString& text);
// A page address (untrimmed) worth opening: only http and https with a host, so that a page
// address reported by the visitor's browser never hands another scheme to the desktop's opener.
std::optional<QUrl> pageURL(const std::optional<QString>& url);

// "City, Region, Country (CC)", adjacent parts equal but for case said once.
QString placeLine(const std::optional<VisitorGeo>& geo);
// "Timezone · Organisation", each when non-empty.
QString networkLine(const std::optional<VisitorGeo>& geo);
// The meta's IP address, "" when absent.
QString ipLine(const std::optional<Conversation>& conversation);

// The custom-data pairs with a non-empty value, in the order received.
QList<OrderedStringMap::Pair> customData(const std::optional<Conversation>& conversation);
// The page open now: the meta's url with the title of the latest visit of that url.
std::optional<VisitorPage> currentPage(const std::optional<Conversation>& conversation);

struct DeviceRow {
    QString label;
    QString value;
    friend bool operator==(const DeviceRow&, const DeviceRow&) = default;
};
// "Browser", "Language", "Screen", "Referrer", each when its source is non-empty.
QList<DeviceRow> deviceRows(const std::optional<Conversation>& conversation);

// The visited pages, latest first; 9 or more are cut to 8 unless expanded.
struct Journey {
    QList<VisitorPage> shown;
    qsizetype total = 0;
    std::optional<QString> toggleLabel; // "Show all N" or "Show less"; only with 9 or more pages
};
Journey journey(const std::optional<Conversation>& conversation, bool showAllPages);
inline constexpr qsizetype journeyCollapsedRows = 8;

// The visitor's earlier conversations: the list without the open one, order kept.
QList<Conversation> historyFilter(QList<Conversation> conversations, const QString& conversationId);
// "Open" or "Closed".
QString statusText(ConversationStatus status);
// The row's last message time, else its start, as day, short month and year in local time.
std::optional<QString> historyDate(const Conversation& conversation, const QLocale& locale = QLocale());

} // namespace VisitorDescription
