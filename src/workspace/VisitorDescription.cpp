/*
 * Turns conversation and visitor records into the texts, rows and links that describe a visitor.
 * The functions share no state; those that read the visitor's meta go through metaOf, so a missing
 * conversation and a missing meta take the same path to an empty result. Links pass one common
 * test of scheme and host, whether the text is trimmed first or not.
 */
#include "workspace/VisitorDescription.h"

#include "model/Equality.h"
#include "ui/DisplayText.h"
#include "workspace/UserAgentInfo.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace VisitorDescription {

namespace {

bool nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// Equal but for case, canonically equivalent forms equal: folded between two decompositions, as
// folding can itself leave a text that is not normalised.
bool sameIgnoringCase(const QString& a, const QString& b)
{
    const auto folded = [](const QString& text) {
        return text.normalized(QString::NormalizationForm_D)
            .toCaseFolded()
            .normalized(QString::NormalizationForm_D);
    };
    return folded(a) == folded(b);
}

// The pointer leads into the argument, so it is valid only as long as that conversation is.
const VisitorMeta* metaOf(const std::optional<Conversation>& conversation)
{
    if (!conversation || !conversation->visitor.meta)
        return nullptr;
    return &*std::as_const(conversation->visitor.meta);
}

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The host is required as well as the scheme, so an http text without one is refused, as is a mail
// or file address.
bool isWebLink(const QUrl& url)
{
    return url.isValid() && isWebScheme(url) && !url.host().isEmpty();
}

} // namespace

std::optional<Conversation> conversation(const QList<Conversation>& conversations, const QString& id)
{
    for (const Conversation& c : conversations) {
        if (c.id == id)
            return c;
    }
    return std::nullopt;
}

QString visitorName(const Visitor& visitor)
{
    return visitor.name.isEmpty() ? QStringLiteral("Visitor") : visitor.name;
}

QString pageLabel(const VisitorPage& page)
{
    if (nonEmpty(page.title))
        return *page.title;
    if (!nonEmpty(page.url))
        return QStringLiteral("Untitled page");
    // A text that strict parsing refuses is still shown, just as it was received.
    const QUrl url(*page.url, QUrl::StrictMode);
    if (!url.isValid())
        return *page.url;
    QString path = url.path(QUrl::FullyDecoded);
    // The length test spares the bare root: "/sale/" becomes "/sale", while "/" stays and falls
    // through to the host below.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (!path.isEmpty() && path != QLatin1String("/"))
        return path;
    const QString host = url.host(QUrl::FullyDecoded);
    return host.isEmpty() ? *page.url : host;
}

std::optional<QUrl> webURL(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!isWebLink(url))
        return std::nullopt;
    return url;
}

std::optional<QUrl> pageURL(const std::optional<QString>& text)
{
    if (!nonEmpty(text))
        return std::nullopt;
    // Not trimmed, unlike in webURL: the address is tested exactly as reported.
    const QUrl url(*text, QUrl::StrictMode);
    if (!isWebLink(url))
        return std::nullopt;
    return url;
}

QString placeLine(const std::optional<VisitorGeo>& geo)
{
    if (!geo)
        return {};
    // Each part keeps its own direction and cannot reorder the others.
    QStringList kept;
    // Two lists run side by side: kept has the plain parts for comparing, shown has the isolated
    // ones for display.
    QStringList shown;
    for (const std::optional<QString>* part : {&geo->city, &geo->region, &geo->country}) {
        if (!nonEmpty(*part))
            continue;
        // Compared with the last part kept, so an empty part between two equal ones does not
        // separate them. "New York", "New York", "United States" with code "us" gives "New York,
        // United States (US)".
        if (!kept.isEmpty() && sameIgnoringCase(kept.last(), **part))
            continue;
        kept.append(**part);
        shown.append(DisplayText::isolated(**part));
    }
    const QString line = shown.join(QLatin1String(", "));
    if (!nonEmpty(geo->countryCode))
        return line;
    const QString code = DisplayText::isolated(geo->countryCode->toUpper());
    // Without any named part the code stands alone, with no brackets.
    return line.isEmpty() ? code : line + QLatin1String(" (") + code + QLatin1Char(')');
}

QString networkLine(const std::optional<VisitorGeo>& geo)
{
    if (!geo)
        return {};
    QStringList kept;
    for (const std::optional<QString>* part : {&geo->timezone, &geo->org}) {
        if (nonEmpty(*part))
            kept.append(DisplayText::isolated(**part));
    }
    return kept.join(QStringLiteral(" \u00B7 "));
}

QString ipLine(const std::optional<Conversation>& conversation)
{
    const VisitorMeta* meta = metaOf(conversation);
    return meta && meta->ip ? *meta->ip : QString();
}

QList<OrderedStringMap::Pair> customData(const std::optional<Conversation>& conversation)
{
    const VisitorMeta* meta = metaOf(conversation);
    if (!meta || !meta->data)
        return {};
    QList<OrderedStringMap::Pair> pairs;
    for (const OrderedStringMap::Pair& pair : meta->data->pairs) {
        // A key whose value is empty is left out entirely rather than shown without a value.
        if (!pair.value.isEmpty())
            pairs.append(pair);
    }
    return pairs;
}

std::optional<VisitorPage> currentPage(const std::optional<Conversation>& conversation)
{
    const VisitorMeta* meta = metaOf(conversation);
    if (!meta || !nonEmpty(meta->url))
        return std::nullopt;
    // The title of the newest visit to the same address.
    std::optional<QString> title;
    if (meta->pages) {
        // Pages are stored oldest first, so the search runs from the end. The newest visit decides
        // even when it has no title; an older visit's title is not used instead.
        const auto visit =
            std::find_if(meta->pages->crbegin(), meta->pages->crend(), [&](const VisitorPage& p) {
                return p.url && ModelEquality::textEqual(*p.url, *meta->url);
            });
        if (visit != meta->pages->crend())
            title = visit->title;
    }
    return VisitorPage{.url = meta->url, .title = std::move(title)};
}

QList<DeviceRow> deviceRows(const std::optional<Conversation>& conversation)
{
    const VisitorMeta* meta = metaOf(conversation);
    if (!meta)
        return {};
    // Absent sources give no row, so callers must find a row by its label and not by its position.
    // VisitorPanel matches these labels against its own list, so both must be changed together.
    QList<DeviceRow> rows;
    if (nonEmpty(meta->userAgent))
        rows.append({QStringLiteral("Browser"), UserAgentInfo::describe(*meta->userAgent)});
    if (nonEmpty(meta->language))
        rows.append({QStringLiteral("Language"), *meta->language});
    if (nonEmpty(meta->screen))
        rows.append({QStringLiteral("Screen"), *meta->screen});
    if (nonEmpty(meta->referrer))
        rows.append({QStringLiteral("Referrer"), *meta->referrer});
    return rows;
}

Journey journey(const std::optional<Conversation>& conversation, bool showAllPages)
{
    const VisitorMeta* meta = metaOf(conversation);
    Journey result;
    if (!meta || !meta->pages)
        return result;
    const QList<VisitorPage>& pages = *meta->pages;
    result.total = pages.size();
    const bool collapsed = !showAllPages && result.total > journeyCollapsedRows;
    const qsizetype shown = collapsed ? journeyCollapsedRows : result.total;
    result.shown.reserve(shown);
    // Reads from the end to put the latest first: of 12 pages, collapsed, the indexes 11 down to 4
    // are shown.
    for (qsizetype i = 0; i < shown; ++i)
        result.shown.append(pages.at(result.total - 1 - i));
    // Depends on the total and not on the collapsed state, so an expanded list still offers "Show
    // less". Exactly 8 pages give no toggle.
    if (result.total > journeyCollapsedRows) {
        result.toggleLabel =
            showAllPages ? QStringLiteral("Show less") : QStringLiteral("Show all %1").arg(result.total);
    }
    return result;
}

QList<Conversation> historyFilter(QList<Conversation> conversations, const QString& conversationId)
{
    // Works on the by-value parameter, so the caller's list keeps the open conversation.
    conversations.removeIf([&](const Conversation& c) { return c.id == conversationId; });
    return conversations;
}

QString statusText(ConversationStatus status)
{
    // Any status other than Open reads as "Closed", so a new enum value would too.
    return status == ConversationStatus::Open ? QStringLiteral("Open") : QStringLiteral("Closed");
}

std::optional<QString> historyDate(const Conversation& conversation, const QLocale& locale)
{
    const std::optional<QDateTime>& at =
        conversation.lastMessageAt ? conversation.lastMessageAt : conversation.createdAt;
    if (!at)
        return std::nullopt;
    // Converted to local time before the date is taken, as the day can differ: 23:30 UTC on 3 May
    // is 4 May two hours to the east. The locale supplies the month name but does not change the
    // order of the parts.
    return locale.toString(at->toLocalTime().date(), QStringLiteral("d MMM yyyy"));
}

} // namespace VisitorDescription
