#pragma once

#include "model/Conversation.h"

#include <QList>
#include <QMetaType>

#include <cstddef>
#include <iterator>
#include <utility>

// The inbox list as one read of the store saw it: the store's conversations, shared rather than
// copied, and the positions listed, in list order. Copying thousands of records on every read
// cost most of the read; sharing the list costs one reference count.
//
// It is a snapshot and never dangles: while one is held, the store's next write to its list copies
// that list once, and the snapshot keeps what it was given.
class ListedConversations {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Conversation;
        using difference_type = std::ptrdiff_t;
        using pointer = const Conversation*;
        using reference = const Conversation&;

        const_iterator() = default;
        const_iterator(const Conversation* held, const qsizetype* position)
            : m_held(held), m_position(position)
        {
        }

        reference operator*() const { return m_held[*m_position]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++()
        {
            ++m_position;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator was = *this;
            ++m_position;
            return was;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b)
        {
            return a.m_position == b.m_position;
        }

    private:
        const Conversation* m_held = nullptr;
        const qsizetype* m_position = nullptr;
    };

    ListedConversations() = default;
    ListedConversations(QList<Conversation> held, QList<qsizetype> positions)
        : m_held(std::move(held)), m_positions(std::move(positions))
    {
    }

    qsizetype size() const { return m_positions.size(); }
    bool isEmpty() const { return m_positions.isEmpty(); }
    const Conversation& at(qsizetype i) const { return m_held.at(m_positions.at(i)); }
    const Conversation& operator[](qsizetype i) const { return at(i); }
    const Conversation& first() const { return at(0); }
    const_iterator begin() const { return {m_held.constData(), m_positions.constData()}; }
    const_iterator end() const { return {m_held.constData(), m_positions.constData() + size()}; }

    // For callers that need a list of their own; this copies every record.
    operator QList<Conversation>() const { return QList<Conversation>(begin(), end()); }

    friend bool operator==(const ListedConversations& a, const ListedConversations& b);

private:
    QList<Conversation> m_held;
    QList<qsizetype> m_positions;
};

Q_DECLARE_METATYPE(ListedConversations)
