#include "model/ListSplit.h"

#include "model/LongIntegers.h"
#include "model/TextInterner.h"

#include <QByteArrayView>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace {

thread_local ListSplit::Document* current = nullptr;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr std::size_t minElementSize = 64;
// A list is read in chunks on several threads from this many bytes a chunk, in at most maxChunks.
constexpr std::size_t chunkSize = 1024 * 1024;
constexpr std::size_t maxChunks = 4;

// Masks of one 64-byte block: bit i stands for byte i.
struct Block {
    std::uint64_t quote = 0;
    std::uint64_t backslash = 0;
    std::uint64_t open = 0;  // '{' or '['
    std::uint64_t close = 0; // '}' or ']'
    std::uint64_t comma = 0;
};

Block classify(const char* bytes)
{
    Block block;
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i caseBit = _mm_set1_epi8(0x20); // '[' | 0x20 is '{', ']' | 0x20 is '}'
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    for (int part = 0; part < 4; ++part) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const __m128i folded = _mm_or_si128(chunk, caseBit);
        const auto bits = [part](__m128i equal) {
            return std::uint64_t(unsigned(_mm_movemask_epi8(equal))) << (16 * part);
        };
        block.quote |= bits(_mm_cmpeq_epi8(chunk, quote));
        block.backslash |= bits(_mm_cmpeq_epi8(chunk, backslash));
        block.comma |= bits(_mm_cmpeq_epi8(chunk, comma));
        block.open |= bits(_mm_cmpeq_epi8(folded, open));
        block.close |= bits(_mm_cmpeq_epi8(folded, close));
    }
#else
    for (int i = 0; i < 64; ++i) {
        const char c = bytes[i];
        const std::uint64_t bit = std::uint64_t(1) << i;
        block.quote |= c == '"' ? bit : 0;
        block.backslash |= c == '\\' ? bit : 0;
        block.comma |= c == ',' ? bit : 0;
        block.open |= c == '{' || c == '[' ? bit : 0;
        block.close |= c == '}' || c == ']' ? bit : 0;
    }
#endif
    return block;
}

#ifdef __x86_64__
// The same 64 bytes in two steps of 32, on processors that have them.
[[gnu::target("avx2")]] Block classifyWide(const char* bytes)
{
    Block block;
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i caseBit = _mm256_set1_epi8(0x20);
    const __m256i open = _mm256_set1_epi8('{');
    const __m256i close = _mm256_set1_epi8('}');
    for (int part = 0; part < 2; ++part) {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * part));
        const __m256i folded = _mm256_or_si256(chunk, caseBit);
        const int shift = 32 * part;
        block.quote |= std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, quote))))
                       << shift;
        block.backslash |= std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, backslash))))
                           << shift;
        block.comma |= std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, comma))))
                       << shift;
        block.open |= std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(folded, open)))) << shift;
        block.close |= std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(folded, close))))
                       << shift;
    }
    return block;
}
#endif

// Bit i set when an odd number of bits at or below i are set in x.
std::uint64_t prefixXor(std::uint64_t x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// Finds boundaries only; whether what lies between them is JSON is for the parser to say. The brackets and
// commas outside texts are found 64 bytes at a time: quotes that a backslash escapes are dropped, and the
// remaining ones switch in and out of a text.
class Scanner {
public:
    Scanner(std::string_view json, bool anySize) : m_json(json), m_anySize(anySize) {}

    std::optional<std::vector<ListSplit::RootList>> rootLists()
    {
#ifdef __x86_64__
        if (__builtin_cpu_supports("avx2"))
            return rootListsWide();
#endif
        return scan<classify>();
    }

private:
#ifdef __x86_64__
    [[gnu::target("avx2")]] std::optional<std::vector<ListSplit::RootList>> rootListsWide()
    {
        return scan<classifyWide>();
    }
#endif

    template <Block (*Classify)(const char*)>
    [[gnu::always_inline]] std::optional<std::vector<ListSplit::RootList>> scan()
    {
        std::size_t at = skipSpace(0);
        if (at >= m_json.size() || m_json[at] != '{')
            return std::nullopt;
        std::vector<ListSplit::RootList> lists;
        std::size_t depth = 0;
        ListSplit::RootList* list = nullptr; // the root list being read
        std::size_t elementBegin = 0;
        bool escapedCarry = false;
        std::uint64_t inTextCarry = 0;
        char tail[64];
        for (std::size_t base = 0; base < m_json.size(); base += 64) {
            const char* bytes = m_json.data() + base;
            if (m_json.size() - base < 64) {
                std::fill(std::begin(tail), std::end(tail), ' ');
                std::copy(bytes, m_json.data() + m_json.size(), tail);
                bytes = tail;
            }
            const Block block = Classify(bytes);
            std::uint64_t escaped = 0;
            if (block.backslash || escapedCarry)
                escaped = escapes(bytes, escapedCarry);
            const std::uint64_t inText = prefixXor(block.quote & ~escaped) ^ inTextCarry;
            inTextCarry = std::uint64_t(0) - (inText >> 63);
            const std::uint64_t outside = ~inText & ~escaped;
            // Boundaries lie at depth 2 or less; a block that cannot come down that far only moves the depth.
            const std::size_t opens = std::size_t(std::popcount(block.open & outside));
            const std::size_t closes = std::size_t(std::popcount(block.close & outside));
            if (depth >= closes + 3) {
                depth += opens - closes;
                continue;
            }
            std::uint64_t structural = (block.open | block.close | block.comma) & outside;
            while (structural) {
                const std::size_t offset = std::size_t(std::countr_zero(structural));
                structural &= structural - 1;
                const std::size_t position = base + offset;
                const std::uint64_t bit = std::uint64_t(1) << offset;
                if (block.open & bit) {
                    if (depth == 1 && m_json[position] == '[') {
                        list = &lists.emplace_back();
                        list->open = position;
                        elementBegin = position + 1;
                    }
                    ++depth;
                } else if (block.close & bit) {
                    if (depth == 0)
                        return std::nullopt;
                    --depth;
                    if (list && depth == 1) {
                        if (!endElement(*list, elementBegin, position))
                            return std::nullopt;
                        list->close = position;
                        if (list->elements.size() == 1 &&
                            list->elements.front().first == list->elements.front().second)
                            lists.pop_back(); // an empty list stays in the skeleton
                        list = nullptr;
                    }
                    if (depth == 0)
                        return lists.empty() ? std::nullopt : std::optional(std::move(lists));
                } else if (list && depth == 2) {
                    if (!endElement(*list, elementBegin, position))
                        return std::nullopt;
                    elementBegin = position + 1;
                }
            }
        }
        return std::nullopt;
    }

    std::size_t skipSpace(std::size_t at) const
    {
        while (at < m_json.size() && isSpace(m_json[at]))
            ++at;
        return at;
    }

    // False once elements average under minElementSize bytes: parsing each on its own would cost more than
    // the whole document's parse saves.
    bool endElement(ListSplit::RootList& list, std::size_t begin, std::size_t end)
    {
        if (++m_elementCount * minElementSize > m_json.size() && !m_anySize)
            return false;
        begin = skipSpace(begin);
        while (end > begin && isSpace(m_json[end - 1]))
            --end;
        list.elements.emplace_back(begin, end);
        return true;
    }

    // The bytes a backslash escapes, the backslash itself not counted; carry says the block begins escaped.
    static std::uint64_t escapes(const char* bytes, bool& carry)
    {
        std::uint64_t escaped = 0;
        bool escaping = carry;
        for (int i = 0; i < 64; ++i) {
            if (escaping) {
                escaped |= std::uint64_t(1) << i;
                escaping = false;
            } else if (bytes[i] == '\\') {
                escaping = true;
            }
        }
        carry = escaping;
        return escaped;
    }

    std::string_view m_json;
    bool m_anySize;
    std::size_t m_elementCount = 0;
};

// Parses text, taking integers beyond 64 bits as reals (see LongIntegers.h).
simdjson::error_code parseWidened(simdjson::dom::parser& parser, std::string_view text, bool padded,
                                  simdjson::dom::element& element)
{
    simdjson::error_code code = parser.parse(text.data(), text.size(), !padded).get(element);
    if (code == simdjson::NUMBER_ERROR) {
        if (const std::optional<QByteArray> widened =
                widenLongIntegers(QByteArrayView(text.data(), qsizetype(text.size()))))
            code = parser.parse(widened->constData(), std::size_t(widened->size())).get(element);
    }
    return code;
}

} // namespace

namespace ListSplit {

std::vector<RootList> findRootLists(std::string_view json, bool anySize)
{
    return Scanner(json, anySize).rootLists().value_or(std::vector<RootList>());
}

Document::Document(std::string_view json, std::vector<RootList> lists)
    : m_json(json), m_lists(std::move(lists)), m_previous(current)
{
    current = this;
    std::size_t cut = 0;
    m_parsed.reserve(m_lists.size());
    for (const RootList& list : m_lists) {
        m_parsed.emplace_back(list.elements.size(), false);
        for (const auto& [begin, end] : list.elements)
            m_largest = std::max(m_largest, end - begin);
        cut += list.close - list.open;
    }
    m_skeleton.reserve(json.size() - cut + 2 * m_lists.size());
    std::size_t copied = 0;
    for (const RootList& list : m_lists) {
        m_skeleton.append(json.substr(copied, list.open + 1 - copied));
        m_skeleton.append("\"\"");
        copied = list.close;
    }
    m_skeleton.append(json.substr(copied));
    if (!prepare(m_parsers))
        m_invalid = true;
}

Document::~Document()
{
    current = m_previous;
}

bool Document::prepare(ElementParsers& parsers) const
{
    // An element sits two levels below the root, so it may nest two levels less than a whole document.
    return parsers.element.allocate(m_largest, simdjson::DEFAULT_MAX_DEPTH - 2) == simdjson::SUCCESS;
}

bool Document::parseSkeleton(simdjson::dom::element& root)
{
    if (m_invalid || m_skeletonParser.parse(m_skeleton).get(root) != simdjson::SUCCESS)
        return false;
    // The skeleton's non-empty root lists are exactly the placeholders, in document order.
    simdjson::dom::object object;
    if (root.get_object().get(object) != simdjson::SUCCESS)
        return false;
    for (const simdjson::dom::key_value_pair member : object) {
        simdjson::dom::array array;
        if (member.value.get_array().get(array) != simdjson::SUCCESS || array.size() == 0)
            continue;
        std::string_view placeholder;
        if (array.size() != 1 || (*array.begin()).get_string().get(placeholder) != simdjson::SUCCESS)
            return false;
        m_placeholders.push_back(placeholder.data());
    }
    return m_placeholders.size() == m_lists.size();
}

Element Document::parseElement(ElementParsers& parsers, const RootList& list, std::size_t index)
{
    const std::size_t which = std::size_t(&list - m_lists.data());
    m_parsed[which][index] = true;
    const auto [begin, end] = list.elements[index];
    const std::string_view text = m_json.substr(begin, end - begin);
    simdjson::dom::element element;
    // The parser reads up to SIMDJSON_PADDING bytes past the end (what they hold does not matter); when the
    // rest of the document provides them, it need not copy the element first.
    const bool padded = m_json.size() - end >= simdjson::SIMDJSON_PADDING;
    const simdjson::error_code code = parseWidened(parsers.element, text, padded, element);
    if (code == simdjson::SUCCESS)
        return element;
    if (code == simdjson::DEPTH_ERROR) {
        // The parse stopped at the depth limit; whether the rest is JSON takes a parser without one. No
        // element nests deeper than it has opening brackets.
        const std::size_t brackets =
            std::size_t(std::ranges::count_if(text, [](char c) { return c == '{' || c == '['; }));
        simdjson::dom::element deep;
        if (parsers.deep.allocate(text.size(), brackets + 1) == simdjson::SUCCESS &&
            parseWidened(parsers.deep, text, false, deep) == simdjson::SUCCESS)
            return std::unexpected(ElementFault::TooDeep);
    }
    m_invalid = true;
    return std::unexpected(ElementFault::Invalid);
}

bool Document::validateRest()
{
    for (std::size_t which = 0; which < m_lists.size(); ++which) {
        for (std::size_t index = 0; index < m_lists[which].elements.size(); ++index) {
            if (!m_parsed[which][index] && !parseElement(m_parsers, m_lists[which], index) && m_invalid)
                return false;
        }
    }
    return !m_invalid;
}

std::optional<Elements> Document::of(const simdjson::dom::array& array)
{
    if (!current || current->m_placeholders.empty() || array.size() != 1)
        return std::nullopt;
    std::string_view text;
    if ((*array.begin()).get_string().get(text) != simdjson::SUCCESS)
        return std::nullopt;
    for (std::size_t which = 0; which < current->m_placeholders.size(); ++which) {
        if (current->m_placeholders[which] == text.data())
            return Elements(current, &current->m_lists[which]);
    }
    return std::nullopt;
}

Element Elements::at(std::size_t index) const
{
    return m_document->parseElement(m_document->m_parsers, *m_list, index);
}

namespace {

// Threads that read chunks of long lists. They start with the first such list and live as long as the
// client, so a decode leaves nothing behind, not even a thread's bookkeeping.
class ChunkReaders {
public:
    static ChunkReaders& instance()
    {
        static ChunkReaders* const readers = new ChunkReaders(maxChunks - 1);
        return *readers;
    }

    void start(std::function<void()> task)
    {
        {
            const std::scoped_lock lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_queued.notify_one();
    }

private:
    explicit ChunkReaders(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            std::thread([this] { run(); }).detach();
    }

    [[noreturn]] void run()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_queued.wait(lock, [this] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::function<void()>> m_tasks;
};

// The chunks of one read. Each is run by whoever claims it first: a reader thread, or the decoding thread
// once it is done with its own, so a busy pool never holds a decode up. The decoding thread waits until
// every claimed chunk is done; a reader that comes later finds nothing left to claim.
class Chunks {
public:
    Chunks(std::size_t count, std::function<void(std::size_t chunk)> run)
        : m_claimed(count), m_run(std::move(run))
    {
    }

    bool runIfUnclaimed(std::size_t chunk)
    {
        if (m_claimed[chunk].exchange(true))
            return false;
        {
            const std::scoped_lock lock(m_mutex);
            ++m_running;
        }
        m_run(chunk);
        const std::scoped_lock lock(m_mutex);
        if (--m_running == 0)
            m_done.notify_all();
        return true;
    }

    void waitUntilDone()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_running == 0; });
    }

private:
    std::vector<std::atomic<bool>> m_claimed;
    std::function<void(std::size_t chunk)> m_run;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::size_t m_running = 0;
};

} // namespace

bool Elements::readEach(const Read& read) const
{
    const std::size_t count = size();
    const std::size_t bytes = m_list->close - m_list->open;
    const std::size_t threads = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    const std::size_t wanted = std::clamp<std::size_t>(bytes / chunkSize, 1, std::min(maxChunks, threads));

    // Chunks of about equal bytes.
    std::vector<std::size_t> starts{0};
    for (std::size_t index = 0; index < count && starts.size() < wanted; ++index) {
        if (m_list->elements[index].first - m_list->open >= bytes * starts.size() / wanted)
            starts.push_back(index);
    }
    starts.push_back(count);
    const std::size_t chunks = starts.size() - 1;

    std::atomic<bool> refused = false;
    std::vector<ElementParsers> parsers(chunks - 1); // the decoding thread's own serve the first chunk
    const auto readChunk = [&](std::size_t chunk) {
        const std::size_t from = starts[chunk];
        const std::size_t to = starts[chunk + 1];
        ElementParsers& own = chunk == 0 ? m_document->m_parsers : parsers[chunk - 1];
        if (from == to || (chunk > 0 && !m_document->prepare(own))) {
            refused = from != to;
            return;
        }
        const TextInterner::Scope sharing(m_list->elements[to - 1].second - m_list->elements[from].first);
        for (std::size_t index = from; index < to; ++index) {
            if (refused.load(std::memory_order_relaxed) ||
                !read(index, m_document->parseElement(own, *m_list, index))) {
                refused = true;
                return;
            }
        }
    };
    if (chunks == 1) {
        readChunk(0);
        return !refused;
    }

    const auto shared = std::make_shared<Chunks>(chunks, readChunk);
    for (std::size_t chunk = 1; chunk < chunks; ++chunk)
        ChunkReaders::instance().start([shared, chunk] { shared->runIfUnclaimed(chunk); });
    for (std::size_t chunk = 0; chunk < chunks; ++chunk)
        shared->runIfUnclaimed(chunk);
    shared->waitUntilDone();
    return !refused;
}

} // namespace ListSplit
