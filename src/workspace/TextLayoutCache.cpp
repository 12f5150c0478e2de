/*
 * Keeps laid-out texts for repainting and limits how many characters stay laid out. at() asks
 * find() first and builds a layout on a miss; WrappedText objects report into the shared
 * m_laidOut, which decides when trim() runs.
 */
#include "workspace/TextLayoutCache.h"

#include "workspace/MessageStyle.h"

#include <algorithm>
#include <vector>

WrappedText* TextLayoutCache::find(const QString& key, const QString& text, const QFont& font, qreal width)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return nullptr;
    Entry& entry = it->second;
    // A changed text or font is a miss even under a known key. Widths below 1 are compared as 1.
    if (entry.source != text || entry.text->font() != font ||
        !(entry.text->width() == qMax<qreal>(width, 1) || entry.text->fits(width)))
        return nullptr;
    entry.used = ++m_tick;
    return entry.text.get();
}

WrappedText& TextLayoutCache::at(const QString& key, const QString& text, const QFont& font, qreal width)
{
    WrappedText* kept = find(key, text, font, width);
    if (!kept) {
        // On a stale entry this replaces the old layout, so pointers to it from earlier calls end
        // here.
        Entry& entry = m_entries[key];
        entry.source = text;
        entry.text = std::make_unique<WrappedText>(MessageStyle::displayText(text), font, width);
        entry.text->countInto(&m_laidOut);
        entry.used = ++m_tick;
        kept = entry.text.get();
    }
    if (m_laidOut > m_limit)
        trim(kept);
    return *kept;
}

void TextLayoutCache::clear()
{
    m_entries.clear();
    m_laidOut = 0;
}

// Spares the text about to be returned. With a limit of 2,000,000 it drops the oldest until
// 1,000,000 or fewer remain.
void TextLayoutCache::trim(const WrappedText* keep)
{
    std::vector<Entry*> laidOut;
    for (auto& [key, entry] : m_entries) {
        if (entry.text->laidOutCharacters() > 0 && entry.text.get() != keep)
            laidOut.push_back(&entry);
    }
    std::sort(laidOut.begin(), laidOut.end(), [](const Entry* a, const Entry* b) { return a->used < b->used; });
    // Down to half the limit, so that trimming is rare.
    for (Entry* entry : laidOut) {
        if (m_laidOut <= m_limit / 2)
            break;
        entry->text->dropLayouts();
    }
}
