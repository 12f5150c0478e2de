#pragma once

#include "workspace/WrappedText.h"

#include <QString>

#include <memory>
#include <unordered_map>

// The kept layouts of painted texts, one per key (a message's id, a block's part), each for one
// text, font and width; a text whose lines would not change stays kept across widths. Memory is
// bounded by the characters laid out: past the limit, the least recently used texts give up their
// lines and keep their sizes.
class TextLayoutCache {
public:
    // The kept layout for these, or a fresh one with nothing laid out yet.
    WrappedText& at(const QString& key, const QString& text, const QFont& font, qreal width);
    // The kept layout when there is one for these; none otherwise. Builds nothing.
    WrappedText* find(const QString& key, const QString& text, const QFont& font, qreal width);
    void clear();
    // Characters whose lines are kept.
    qsizetype laidOutCharacters() const { return m_laidOut; }
    void setLimit(qsizetype characters) { m_limit = characters; }

private:
    struct Entry {
        QString source;
        std::unique_ptr<WrappedText> text;
        quint64 used = 0;
    };
    void trim(const WrappedText* keep);

    std::unordered_map<QString, Entry> m_entries;
    qsizetype m_laidOut = 0;
    qsizetype m_limit = 2'000'000;
    quint64 m_tick = 0;
};
