/*
 * Lets equal short texts and numbers within one document share a single QString. A Scope installs
 * an interner for the current thread, and the static text and number functions use it while it
 * lasts or convert directly when there is none. Both tables have one slot per hash position, so a
 * clash replaces an entry or misses and costs only a fresh conversion, never a wrong text.
 */
#include "model/TextInterner.h"

#include "model/NumberText.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Long texts (message bodies) are rarely repeated; sharing them is not worth hashing them.
constexpr std::size_t maxSharedSize = 256;
constexpr std::size_t minSlots = 16;
// Small enough to stay in the processor's cache; a document repeats far fewer distinct texts.
constexpr std::size_t maxSlots = 1024;
// Must stay 64, as lookupNumber takes the top six bits of its hash as the index.
constexpr std::size_t numberSlots = 64;
constexpr std::size_t blockSize = 16 * 1024;
// Guarantees that a text to be kept fits into a fresh block.
static_assert(maxSharedSize <= blockSize);

// One per thread, so lookups need no lock.
thread_local TextInterner* current = nullptr;

std::uint64_t load64(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

std::uint64_t load32(const char* p)
{
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

bool sameBytes(const char* a, const char* b, std::size_t size)
{
    if (size > 16)
        return std::memcmp(a, b, size) == 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

std::uint64_t hashBytes(std::string_view bytes)
{
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ULL;
    const char* p = bytes.data();
    const std::size_t size = bytes.size();
    std::uint64_t h = (size + 1) * k;
    if (size >= 8) {
        // Stops before the last eight bytes, which the load below covers: 20 bytes are read at 0,
        // 8 and 12.
        for (std::size_t i = 0; i + 8 < size; i += 8) {
            h = (h ^ load64(p + i)) * k;
            h ^= h >> 29;
        }
        h ^= load64(p + size - 8); // overlaps the last full word
    } else if (size >= 4) {
        h ^= load32(p) | (load32(p + size - 4) << 32);
    } else if (size > 0) {
        // First, middle and last byte together cover every byte of a text of one to three.
        h ^= std::uint64_t(std::uint8_t(p[0])) | std::uint64_t(std::uint8_t(p[size / 2])) << 8 |
             std::uint64_t(std::uint8_t(p[size - 1])) << 16;
    }
    h *= k;
    return h ^ (h >> 32);
}

} // namespace

TextInterner::Scope::Scope(std::size_t documentSize) : m_previous(current)
{
    // The slot count must be a power of two for the mask in lookup. A document of 100000 bytes
    // gives 391, rounded up to 512.
    current = new TextInterner(std::clamp(std::bit_ceil(documentSize / 256 + 1), minSlots, maxSlots));
}

TextInterner::Scope::~Scope()
{
    // Scopes on a thread must end in reverse order, since each deletes whatever is current and
    // restores its predecessor.
    delete current;
    current = m_previous;
}

TextInterner::TextInterner(std::size_t slotCount) : m_entries(slotCount), m_numbers(numberSlots) {}

QString TextInterner::text(std::string_view utf8)
{
    if (current && utf8.size() <= maxSharedSize)
        return current->lookup(utf8);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

QString TextInterner::number(double number)
{
    if (current)
        return current->lookupNumber(number);
    return numberText(number);
}

QString TextInterner::lookup(std::string_view utf8)
{
    const std::uint64_t hash = hashBytes(utf8);
    Entry& entry = m_entries[hash & (m_entries.size() - 1)];
    // The bytes are compared too, because different texts can have the same hash.
    if (entry.data && entry.hash == hash && entry.size == utf8.size() &&
        sameBytes(entry.data, utf8.data(), utf8.size()))
        return entry.value;
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // A text takes the slot only when it is seen a second time, so the many texts that occur once
    // (ids, addresses) do not keep pushing the shared ones out.
    if (entry.candidate == hash) {
        entry.hash = hash;
        entry.data = keep(utf8);
        entry.size = utf8.size();
        entry.value = text;
    } else {
        entry.candidate = hash;
    }
    return text;
}

// Copies the bytes because the entry may outlive the caller's view. Blocks are not moved or
// reused, so earlier pointers stay valid; the rest of a full block is left unused.
const char* TextInterner::keep(std::string_view bytes)
{
    if (m_blocks.empty() || m_blockUsed + bytes.size() > blockSize) {
        m_blocks.push_back(std::make_unique<char[]>(blockSize));
        m_blockUsed = 0;
    }
    char* copy = m_blocks.back().get() + m_blockUsed;
    // An empty view may have a null pointer, which memcpy must not be given.
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    m_blockUsed += bytes.size();
    return copy;
}

QString TextInterner::lookupNumber(double number)
{
    const quint64 bits = std::bit_cast<quint64>(number);
    NumberEntry& entry = m_numbers[(bits * 0x9E3779B97F4A7C15ULL) >> 58];
    // Comparing bits keeps 0.0 and -0.0 apart, and the used flag tells an empty slot from a stored
    // 0.0, whose bits are all zero.
    if (entry.used && entry.bits == bits)
        return entry.value;
    // Unlike a text, a number takes its slot at first sight.
    entry = {bits, true, numberText(number)};
    return entry.value;
}
