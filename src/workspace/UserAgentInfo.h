#pragma once

#include <QString>
#include <QStringView>

// Names the browser and the operating system of a visitor's user-agent text, e.g. "Chrome on
// macOS". Tokens are plain, case-sensitive substrings tested in a fixed order; no version is read.
struct UserAgentInfo {
    static QString describe(QStringView userAgent);
};
