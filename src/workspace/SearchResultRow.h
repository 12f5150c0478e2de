#pragma once

#include "model/SearchResult.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// A text with the runs that carry the highlight style (accent colour, semibold); the rest takes
// the base style of whatever draws it.
struct HighlightedText {
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        friend bool operator==(const Run&, const Run&) = default;
    };
    QString text;
    QList<Run> highlights;
};

// What one search hit row shows.
struct SearchResultRow {
    SearchResult result;
    QString query; // trimmed
    std::optional<QString> productName;

    // The visitor's name, or "Visitor" when it is empty.
    QString visitorName() const;

    // Every occurrence of `query` in `text`, left to right and never overlapping, compared
    // character by character (grapheme clusters), canonically equivalent forms equal and case
    // ignored; accents are not folded.
    static HighlightedText highlighted(const QString& text, const QString& query);
};

Q_DECLARE_METATYPE(SearchResultRow)
