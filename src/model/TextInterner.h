#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Shares one QString between equal texts of one document. A list reply repeats most of its texts (visitor
// locations, user agents, page addresses, custom-data keys), so sharing saves most allocations of a decode
// and memory in the records it builds. The table is a small direct-mapped cache that never grows; it keeps
// its own copy of each shared text's bytes, so callers may pass views of any buffer.
class TextInterner {
public:
    // Makes a table sized for a document of documentSize bytes current on this thread for the life of the
    // scope (scopes nest).
    class Scope {
    public:
        explicit Scope(std::size_t documentSize);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TextInterner* m_previous;
    };

    // The text of the current table, or a fresh QString when no table is current.
    static QString text(std::string_view utf8);
    // numberText(number), shared the same way.
    static QString number(double number);

    TextInterner(const TextInterner&) = delete;
    TextInterner& operator=(const TextInterner&) = delete;

private:
    explicit TextInterner(std::size_t slotCount);

    struct Entry {
        std::uint64_t candidate = 0;
        std::uint64_t hash = 0;
        const char* data = nullptr;
        std::size_t size = 0;
        QString value;
    };

    struct NumberEntry {
        quint64 bits = 0;
        bool used = false;
        QString value;
    };

    QString lookup(std::string_view utf8);
    QString lookupNumber(double number);
    const char* keep(std::string_view bytes);

    std::vector<Entry> m_entries;
    std::vector<NumberEntry> m_numbers;
    // Copies of the shared texts' bytes, in blocks that live as long as the table.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockUsed = 0;
};
