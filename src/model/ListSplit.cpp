#include "model/ListSplit.h"

#include "model/LongIntegers.h"

#include <QByteArrayView>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

thread_local ListSplit::Document* current = nullptr;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr std::size_t minElementSize = 64;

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
            const Block block = classify(bytes);
            std::uint64_t escaped = 0;
            if (block.backslash || escapedCarry)
                escaped = escapes(bytes, escapedCarry);
            const std::uint64_t inText = prefixXor(block.quote & ~escaped) ^ inTextCarry;
            inTextCarry = std::uint64_t(0) - (inText >> 63);
            std::uint64_t structural = (block.open | block.close | block.comma) & ~inText & ~escaped;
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

private:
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
    std::size_t largest = 0;
    std::size_t cut = 0;
    m_parsed.reserve(m_lists.size());
    for (const RootList& list : m_lists) {
        m_parsed.emplace_back(list.elements.size(), false);
        for (const auto& [begin, end] : list.elements)
            largest = std::max(largest, end - begin);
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
    // An element sits two levels below the root, so it may nest two levels less than a whole document.
    if (m_elementParser.allocate(largest, simdjson::DEFAULT_MAX_DEPTH - 2) != simdjson::SUCCESS)
        m_invalid = true;
}

Document::~Document()
{
    current = m_previous;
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

std::expected<simdjson::dom::element, ElementFault> Document::parseElement(const RootList& list,
                                                                           std::size_t index)
{
    const std::size_t which = std::size_t(&list - m_lists.data());
    m_parsed[which][index] = true;
    const auto [begin, end] = list.elements[index];
    const std::string_view text = m_json.substr(begin, end - begin);
    simdjson::dom::element element;
    // The parser reads up to SIMDJSON_PADDING bytes past the end (what they hold does not matter); when the
    // rest of the document provides them, it need not copy the element first.
    const bool padded = m_json.size() - end >= simdjson::SIMDJSON_PADDING;
    const simdjson::error_code code = parseWidened(m_elementParser, text, padded, element);
    if (code == simdjson::SUCCESS)
        return element;
    if (code == simdjson::DEPTH_ERROR) {
        // The parse stopped at the depth limit; whether the rest is JSON takes a parser without one. No
        // element nests deeper than it has opening brackets.
        const std::size_t brackets =
            std::size_t(std::ranges::count_if(text, [](char c) { return c == '{' || c == '['; }));
        simdjson::dom::element deep;
        if (m_deepParser.allocate(text.size(), brackets + 1) == simdjson::SUCCESS &&
            parseWidened(m_deepParser, text, false, deep) == simdjson::SUCCESS)
            return std::unexpected(ElementFault::TooDeep);
    }
    m_invalid = true;
    return std::unexpected(ElementFault::Invalid);
}

bool Document::validateRest()
{
    for (std::size_t which = 0; which < m_lists.size(); ++which) {
        for (std::size_t index = 0; index < m_lists[which].elements.size(); ++index) {
            if (!m_parsed[which][index] && !parseElement(m_lists[which], index) && m_invalid)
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

std::expected<simdjson::dom::element, ElementFault> Elements::at(std::size_t index) const
{
    return m_document->parseElement(*m_list, index);
}

} // namespace ListSplit
