#include "platform/image/PixelBuffer.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

namespace {

constexpr size_t HUGE_PAGE = size_t(2) << 20;
size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// Writes to every page of [block, block + bytes), so that the pages are in memory before they are
// needed. Not populated with madvise: that holds the process's whole memory map, and every mapping
// the main thread makes meanwhile (a thread's stack, a driver's code or texture) waits for it, in
// the middle of a frame; a fault takes only its own mapping's lock.
void writeEveryPage(void* block, size_t bytes) noexcept {
    for (size_t at = 0; at < bytes; at += 4096) static_cast<volatile char*>(block)[at] = 0;
}

#if defined(__linux__)

// The block, not written to yet.
void* mapLarge(size_t bytes) {
    if (bytes < HUGE_PAGE) return ::operator new(bytes);
    const size_t size = roundUp(bytes, HUGE_PAGE);
    // One huge page more than needed, to cut an aligned block out of it.
    auto* raw = static_cast<char*>(mmap(nullptr, size + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (raw == MAP_FAILED) throw std::bad_alloc();
    char* block = reinterpret_cast<char*>(roundUp(reinterpret_cast<uintptr_t>(raw), HUGE_PAGE));
    if (block > raw) munmap(raw, size_t(block - raw));
    if (const size_t tail = size_t(raw + size + HUGE_PAGE - (block + size))) munmap(block + size, tail);
    // A request: where the kernel refuses it, pages come one by one as they are written.
    madvise(block, size, MADV_HUGEPAGE);
    return block;
}

#else

void* mapLarge(size_t bytes) { return ::operator new(bytes); }

#endif

}  // namespace

void* allocateLarge(size_t bytes) {
    void* block = mapLarge(bytes);
    if (bytes >= HUGE_PAGE) writeEveryPage(block, roundUp(bytes, HUGE_PAGE));
    return block;
}

#if defined(__linux__)

void releaseLarge(void* block, size_t bytes) noexcept {
    if (bytes < HUGE_PAGE) ::operator delete(block);
    else munmap(block, roundUp(bytes, HUGE_PAGE));
}

#else

void releaseLarge(void* block, size_t) noexcept { ::operator delete(block); }

#endif

}  // namespace platform
