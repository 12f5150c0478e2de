/*
 * Marks where a query occurs in a text. Both are split into grapheme clusters with folded keys,
 * the keys are compared, and each match is reported as a run of positions in the text as given,
 * ready for painting.
 */
#include "workspace/SearchResultRow.h"

#include <QTextBoundaryFinder>

namespace {

struct Cluster {
    qsizetype start;
    qsizetype end;
    QString key; // composed and case-folded, so equivalent clusters compare equal
};

QList<Cluster> clusters(const QString& text)
{
    QList<Cluster> found;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        found.append({start, end,
                      text.mid(start, end - start).normalized(QString::NormalizationForm_C).toCaseFolded()});
        start = end;
    }
    return found;
}

} // namespace

QString SearchResultRow::visitorName() const
{
    const QString& name = result.conversation.visitor.name;
    return name.isEmpty() ? QStringLiteral("Visitor") : name;
}

HighlightedText SearchResultRow::highlighted(const QString& text, const QString& query)
{
    HighlightedText styled{text, {}};
    if (query.isEmpty())
        return styled;
    const QList<Cluster> haystack = clusters(text);
    const QList<Cluster> needle = clusters(query);
    if (needle.isEmpty())
        return styled;

    // The query "an" in "Banana" gives {1, 2} and {3, 2}; "aa" in "aaa" gives only {0, 2}, as the
    // search goes on after a match.
    qsizetype at = 0;
    while (at + needle.size() <= haystack.size()) {
        bool match = true;
        for (qsizetype i = 0; i < needle.size() && match; ++i)
            match = haystack[at + i].key == needle[i].key;
        if (!match) {
            ++at;
            continue;
        }
        // Runs count UTF-16 units, not clusters: "e" with a combining accent, found by a composed
        // "é", is 2 long.
        const qsizetype start = haystack[at].start;
        styled.highlights.append({start, haystack[at + needle.size() - 1].end - start});
        at += needle.size();
    }
    return styled;
}
