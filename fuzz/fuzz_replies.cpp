// Every reply envelope decoder on the same bytes. The two list replies are also read once more padded past
// the size from which lists are read element by element, and once more with their root lists spread out
// with whitespace past the size from which they are read in chunks side by side; all reads must agree.

#include "FuzzCheck.h"

#include "model/Envelopes.h"
#include "model/ListSplit.h"
#include "model/SocketEvent.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// Trailing whitespace changes nothing in a JSON document, only its size.
QByteArray padded(QByteArrayView bytes)
{
    QByteArray text(bytes.data(), bytes.size());
    text.append(QByteArray(qMax(qsizetype(0), 64 * 1024 - text.size()) + 1, ' '));
    return text;
}

// The root lists' elements widened by whitespace inside them, so that each list spans several chunks.
QByteArray spread(const QByteArray& text, const std::vector<ListSplit::RootList>& lists)
{
    constexpr std::size_t listSize = 5 * 512 * 1024;
    QByteArray out;
    std::size_t copied = 0;
    for (const ListSplit::RootList& list : lists) {
        const qsizetype gap = qsizetype(listSize / list.elements.size());
        for (const auto& element : list.elements) {
            const char first = text.at(qsizetype(element.first));
            if (first != '{' && first != '[')
                continue;
            out.append(text.constData() + copied, qsizetype(element.first + 1 - copied));
            out.append(gap, ' ');
            copied = element.first + 1;
        }
    }
    out.append(text.constData() + copied, text.size() - qsizetype(copied));
    return out;
}

template <class T> void sameError(const Decoded<T>& a, const Decoded<T>& b)
{
    FUZZ_CHECK(a.has_value() == b.has_value());
    if (!a) {
        FUZZ_CHECK(a.error().message == b.error().message);
        FUZZ_CHECK(a.error().path == b.error().path);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Decoded<ConversationsResponse> small = APIJSON::decode<ConversationsResponse>(bytes);
    const Decoded<ConversationDetailResponse> detail = APIJSON::decode<ConversationDetailResponse>(bytes);

    // Padded, a document with a root list is read element by element; any other is read as before.
    const QByteArray large = padded(bytes);
    const std::vector<ListSplit::RootList> lists =
        ListSplit::findRootLists(std::string_view(large.constData(), std::size_t(large.size())));
    if (!lists.empty()) {
        const Decoded<ConversationsResponse> split = APIJSON::decode<ConversationsResponse>(large);
        sameError(small, split);
        if (small)
            FUZZ_CHECK(small->conversations == split->conversations);

        const Decoded<ConversationDetailResponse> detailSplit =
            APIJSON::decode<ConversationDetailResponse>(large);
        sameError(detail, detailSplit);
        if (detail)
            FUZZ_CHECK(detail->conversation == detailSplit->conversation &&
                       detail->messages == detailSplit->messages);

        // Spreading costs megabytes a run, so only one input in eight takes it.
        if (size % 8 == 0) {
            const QByteArray chunked = spread(large, lists);
            const Decoded<ConversationsResponse> inChunks = APIJSON::decode<ConversationsResponse>(chunked);
            sameError(small, inChunks);
            if (small)
                FUZZ_CHECK(small->conversations == inChunks->conversations);
            const Decoded<ConversationDetailResponse> detailInChunks =
                APIJSON::decode<ConversationDetailResponse>(chunked);
            sameError(detail, detailInChunks);
            if (detail)
                FUZZ_CHECK(detail->messages == detailInChunks->messages);
        }
    }

    (void)APIJSON::decode<LoginResponse>(bytes);
    (void)APIJSON::decode<MeResponse>(bytes);
    (void)APIJSON::decode<ConversationResponse>(bytes);
    (void)APIJSON::decode<MessageResponse>(bytes);
    (void)APIJSON::decode<SearchResponse>(bytes);
    (void)APIJSON::decode<ProductsResponse>(bytes);
    (void)APIJSON::decode<AgentsResponse>(bytes);
    (void)APIJSON::decode<AgentResponse>(bytes);
    (void)APIJSON::decode<CannedResponsesResponse>(bytes);
    (void)APIJSON::decode<SocketEvent>(bytes);
    return 0;
}
