#pragma once

// Large replies are mostly one long list under the root object. Parsing such a document whole makes the
// JSON parser hold about fifteen times its size; instead the decode finds the elements of the root's
// lists with a light scan, parses what is left (the skeleton, with each list cut down to a placeholder),
// and parses the elements one at a time as the list readers reach them. Every part is parsed in full,
// so a document that is not valid JSON anywhere is still refused as a whole.

#include "model/APIJSON.h"

#include <simdjson.h>

#include <atomic>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ListSplit {

// Byte ranges of one root list's elements, and of the list's brackets with what they hold.
struct RootList {
    std::size_t open = 0;                                      // the '['
    std::size_t close = 0;                                     // the ']'
    std::vector<std::pair<std::size_t, std::size_t>> elements; // [begin, end), whitespace trimmed
};

// The root object's non-empty lists, in document order; empty when the root is no object, holds no such
// list, or the scan meets something that is not JSON (the whole-document parse then reports it). Unless
// anySize, also empty when the elements are too small for reading them one by one to pay.
std::vector<RootList> findRootLists(std::string_view json, bool anySize = false);

class Document;

// Why an element gives no value: it is not JSON, which refuses the whole document, or it is JSON nested
// deeper than the parser takes, which makes only that element unreadable.
enum class ElementFault { Invalid, TooDeep };

// What parses elements on one thread: a parser for elements, and one without the depth limit that checks
// whether an element too deep for the first is JSON.
struct ElementParsers {
    simdjson::dom::parser element;
    simdjson::dom::parser deep;
};

using Element = std::expected<simdjson::dom::element, ElementFault>;

// One root list, read element by element.
class Elements {
public:
    std::size_t size() const { return m_list->elements.size(); }
    // Parses element i; its value stays valid until the next call.
    Element at(std::size_t index) const;

    // Hands every element to `read` (its index and the element or its fault); each call's element is valid
    // during the call. A long list is read in up to four contiguous chunks at once, each on a thread of its
    // own with a shared-text table of its own, so `read` must touch only what belongs to its index. Stops
    // early and gives false once `read` gives false.
    using Read = std::function<bool(std::size_t index, const Element& element)>;
    bool readEach(const Read& read) const;

private:
    friend class Document;
    Elements(Document* document, const RootList* list) : m_document(document), m_list(list) {}
    Document* m_document;
    const RootList* m_list;
};

// A decode in split form; current on its thread while it lives (decodes nest).
class Document {
public:
    Document(std::string_view json, std::vector<RootList> lists);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Parses the skeleton; false when it is not valid JSON.
    bool parseSkeleton(simdjson::dom::element& root);
    // Parses every element no reader has reached; false when one is not valid JSON.
    bool validateRest();
    // An element that was not valid JSON was met while reading.
    bool metInvalid() const { return m_invalid; }

    // The elements of a skeleton array that stands for a root list; absent for every other array.
    static std::optional<Elements> of(const simdjson::dom::array& array);

private:
    friend class Elements;
    // Safe from several threads at once, each with parsers of its own, for different elements.
    Element parseElement(ElementParsers& parsers, const RootList& list, std::size_t index);
    bool prepare(ElementParsers& parsers) const;

    std::string_view m_json;
    std::vector<RootList> m_lists;
    std::vector<std::vector<char>> m_parsed; // per element, whether a reader reached it
    std::vector<const char*> m_placeholders; // per list, the skeleton's placeholder text
    std::string m_skeleton;
    std::size_t m_largest = 0; // the largest element's size
    simdjson::dom::parser m_skeletonParser;
    ElementParsers m_parsers; // the decoding thread's
    std::atomic<bool> m_invalid = false;
    Document* m_previous;
};

} // namespace ListSplit

namespace JsonRead {
// Elements of a root list read in split form, else absent (see ListSplit).
inline std::optional<ListSplit::Elements> splitElements(const simdjson::dom::array& array)
{
    return ListSplit::Document::of(array);
}
} // namespace JsonRead
