/*
 * Stands in for the C allocation functions: each wrapper forwards to glibc's own entry point and,
 * while counting is on, adjusts one atomic balance by the block's usable size. A block is added
 * once it exists and subtracted before it is released, because malloc_usable_size needs a live
 * block. The highest balance is kept beside it, and both figures stay readable after stop() until
 * start() clears them.
 */
#include "HeapCounter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<long long> net{0};
std::atomic<long long> highest{0};

void taken(void* pointer)
{
    if (!pointer || !counting.load(std::memory_order_relaxed))
        return;
    const auto size = static_cast<long long>(malloc_usable_size(pointer));
    const long long now = net.fetch_add(size, std::memory_order_relaxed) + size;
    long long seen = highest.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so a higher peak from another thread ends the loop: with
    // now 300 and seen 200, a rival 350 is kept.
    while (now > seen && !highest.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

void given(void* pointer)
{
    if (pointer && counting.load(std::memory_order_relaxed))
        net.fetch_sub(static_cast<long long>(malloc_usable_size(pointer)), std::memory_order_relaxed);
}

} // namespace

namespace HeapCounter {

void start()
{
    net = 0;
    highest = 0;
    counting = true;
}

void stop()
{
    counting = false;
}

long long current()
{
    return net;
}

long long peak()
{
    return highest;
}

} // namespace HeapCounter

extern "C" {

void* malloc(std::size_t size)
{
    void* pointer = __libc_malloc(size);
    taken(pointer);
    return pointer;
}

void* calloc(std::size_t count, std::size_t size)
{
    void* pointer = __libc_calloc(count, size);
    taken(pointer);
    return pointer;
}

void* realloc(void* pointer, std::size_t size)
{
    given(pointer);
    void* moved = __libc_realloc(pointer, size);
    // A null result with a nonzero size means the old block survives, so its bytes are added back.
    taken(moved ? moved : (size ? pointer : nullptr));
    return moved;
}

void free(void* pointer)
{
    given(pointer);
    __libc_free(pointer);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    void* pointer = __libc_memalign(alignment, size);
    taken(pointer);
    return pointer;
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    void* pointer = memalign(alignment, size);
    if (!pointer)
        return ENOMEM;
    *out = pointer;
    return 0;
}

} // extern "C"
