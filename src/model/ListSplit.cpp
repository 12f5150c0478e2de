#include "model/ListSplit.h"

#include "model/LongIntegers.h"

#include <QByteArrayView>

#include <algorithm>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t npos = std::string_view::npos;

thread_local ListSplit::Document* current = nullptr;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Finds boundaries only; whether what lies between them is JSON is for the parser to say.
struct Scanner {
    const char* p;
    std::size_t size;

    std::size_t skipSpace(std::size_t at) const
    {
        while (at < size && isSpace(p[at]))
            ++at;
        return at;
    }

    std::size_t quoteOrBackslash(std::size_t at) const
    {
#ifdef __SSE2__
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        for (; at + 16 <= size; at += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            const unsigned mask = unsigned(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash))));
            if (mask)
                return at + std::size_t(std::countr_zero(mask));
        }
#endif
        while (at < size && p[at] != '"' && p[at] != '\\')
            ++at;
        return at;
    }

    // From the opening quote to just after the closing one; npos when the text does not end.
    std::size_t endOfString(std::size_t at) const
    {
        ++at;
        for (;;) {
            at = quoteOrBackslash(at);
            if (at >= size)
                return npos;
            if (p[at] == '"')
                return at + 1;
            at += 2;
        }
    }

    // The ',', '}' or ']' that ends the value starting at `at`, outside any nesting; npos at the end.
    std::size_t endOfValue(std::size_t at) const
    {
        std::size_t depth = 0;
        while (at < size) {
            const char c = p[at];
            if (c == '"') {
                at = endOfString(at);
                if (at == npos)
                    return npos;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    return at;
                --depth;
            } else if (c == ',' && depth == 0) {
                return at;
            }
            ++at;
        }
        return npos;
    }

    // The list whose '[' is at `at`; false when the scan meets something that is not JSON.
    bool list(std::size_t at, ListSplit::RootList& list) const
    {
        list.open = at;
        at = skipSpace(at + 1);
        if (at < size && p[at] == ']') {
            list.close = at;
            return true;
        }
        for (;;) {
            const std::size_t end = endOfValue(at);
            if (end == npos || p[end] == '}')
                return false;
            std::size_t trimmed = end;
            while (trimmed > at && isSpace(p[trimmed - 1]))
                --trimmed;
            list.elements.emplace_back(at, trimmed);
            if (p[end] == ']') {
                list.close = end;
                return true;
            }
            at = skipSpace(end + 1);
        }
    }
};

} // namespace

namespace ListSplit {

std::vector<RootList> findRootLists(std::string_view json)
{
    const Scanner scan{json.data(), json.size()};
    std::vector<RootList> lists;
    std::size_t at = scan.skipSpace(0);
    if (at >= scan.size || scan.p[at] != '{')
        return {};
    at = scan.skipSpace(at + 1);
    if (at < scan.size && scan.p[at] == '}')
        return {};
    for (;;) {
        if (at >= scan.size || scan.p[at] != '"')
            return {};
        at = scan.endOfString(at);
        if (at == npos)
            return {};
        at = scan.skipSpace(at);
        if (at >= scan.size || scan.p[at] != ':')
            return {};
        at = scan.skipSpace(at + 1);
        if (at < scan.size && scan.p[at] == '[') {
            RootList list;
            if (!scan.list(at, list))
                return {};
            at = list.close + 1;
            if (!list.elements.empty())
                lists.push_back(std::move(list));
        } else {
            at = scan.endOfValue(at);
            if (at == npos)
                return {};
        }
        at = scan.skipSpace(at);
        if (at >= scan.size)
            return {};
        if (scan.p[at] == '}')
            return lists;
        if (scan.p[at] != ',')
            return {};
        at = scan.skipSpace(at + 1);
    }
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

std::optional<simdjson::dom::element> Document::parseElement(const RootList& list, std::size_t index)
{
    const std::size_t which = std::size_t(&list - m_lists.data());
    m_parsed[which][index] = true;
    const auto [begin, end] = list.elements[index];
    const std::string_view text = m_json.substr(begin, end - begin);
    simdjson::dom::element element;
    simdjson::error_code code = m_elementParser.parse(text.data(), text.size()).get(element);
    if (code == simdjson::NUMBER_ERROR) {
        if (const std::optional<QByteArray> widened =
                widenLongIntegers(QByteArrayView(text.data(), qsizetype(text.size()))))
            code = m_elementParser.parse(widened->constData(), std::size_t(widened->size())).get(element);
    }
    if (code != simdjson::SUCCESS) {
        m_invalid = true;
        return std::nullopt;
    }
    return element;
}

bool Document::validateRest()
{
    for (std::size_t which = 0; which < m_lists.size(); ++which) {
        for (std::size_t index = 0; index < m_lists[which].elements.size(); ++index) {
            if (!m_parsed[which][index] && !parseElement(m_lists[which], index))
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

std::optional<simdjson::dom::element> Elements::at(std::size_t index) const
{
    return m_document->parseElement(*m_list, index);
}

} // namespace ListSplit
