#include "workspace/UserAgentInfo.h"

#include <QLatin1StringView>

#include <array>
#include <utility>

namespace {

using Row = std::pair<QLatin1StringView, QLatin1StringView>; // token, name

// The first row whose token the text holds names it. Browsers on iOS all carry "Safari/", so the
// iOS tokens of Chrome, Firefox and Edge come before the Safari row.
constexpr std::array browsers{
    Row{QLatin1StringView("Edg/"), QLatin1StringView("Edge")},
    Row{QLatin1StringView("Edge/"), QLatin1StringView("Edge")},
    Row{QLatin1StringView("OPR/"), QLatin1StringView("Opera")},
    Row{QLatin1StringView("Opera"), QLatin1StringView("Opera")},
    Row{QLatin1StringView("Firefox/"), QLatin1StringView("Firefox")},
    Row{QLatin1StringView("Chrome/"), QLatin1StringView("Chrome")},
    Row{QLatin1StringView("CriOS/"), QLatin1StringView("Chrome")},
    Row{QLatin1StringView("FxiOS/"), QLatin1StringView("Firefox")},
    Row{QLatin1StringView("EdgiOS/"), QLatin1StringView("Edge")},
    Row{QLatin1StringView("Safari/"), QLatin1StringView("Safari")},
};

// "iPhone" and "iPad" before "Mac OS X" (iOS texts claim to be like a Mac), "Android" before "Linux".
constexpr std::array systems{
    Row{QLatin1StringView("Windows"), QLatin1StringView("Windows")},
    Row{QLatin1StringView("iPhone"), QLatin1StringView("iOS")},
    Row{QLatin1StringView("iPad"), QLatin1StringView("iOS")},
    Row{QLatin1StringView("Mac OS X"), QLatin1StringView("macOS")},
    Row{QLatin1StringView("Macintosh"), QLatin1StringView("macOS")},
    Row{QLatin1StringView("Android"), QLatin1StringView("Android")},
    Row{QLatin1StringView("Linux"), QLatin1StringView("Linux")},
};

template <std::size_t N> QLatin1StringView firstMatch(QStringView text, const std::array<Row, N>& rows)
{
    for (const Row& row : rows) {
        if (text.contains(row.first, Qt::CaseSensitive))
            return row.second;
    }
    return {};
}

} // namespace

QString UserAgentInfo::describe(QStringView userAgent)
{
    const QLatin1StringView browser = firstMatch(userAgent, browsers);
    const QLatin1StringView system = firstMatch(userAgent, systems);
    QString result = browser.isEmpty() ? QStringLiteral("Unknown browser") : QString(browser);
    if (!system.isEmpty())
        result += QLatin1StringView(" on ") + system;
    return result;
}
