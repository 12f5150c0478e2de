/*
 * Two lists are equal when their listed conversations match in order, whatever else they hold.
 */
#include "session/ListedConversations.h"

#include <algorithm>

bool operator==(const ListedConversations& a, const ListedConversations& b)
{
    return a.size() == b.size() && std::ranges::equal(a, b);
}
