#pragma once

#include "model/Enums.h"

#include <array>

// The inbox queues. Their raw texts are the store's own: the list request sends its own
// assignee value instead.
enum class InboxQueue { All, Unassigned, Mine };

template <> struct EnumNames<InboxQueue> {
    static constexpr std::string_view type = "InboxQueue";
    static constexpr std::array<std::string_view, 3> raw{"all", "unassigned", "mine"};
};

inline constexpr std::array<InboxQueue, 3> inboxQueueAllCases{InboxQueue::All, InboxQueue::Unassigned,
                                                              InboxQueue::Mine};
