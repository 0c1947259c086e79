#pragma once
// Storage for large pixel buffers: bitmaps and textures of megabytes.
//
// A block of 2 MB or more comes straight from the system on a 2 MB boundary, asks for huge pages
// and has every page written to at once, by the thread that allocates it. On virtual machines a
// first write to each fresh 4 KB page is a costly fault (here about 4.5 ms per megabyte); huge
// pages and pages made in one go cut that, and a large texture sampled from huge pages misses the
// TLB less. Smaller blocks come from the usual allocator.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A block with every page written to; throws std::bad_alloc.
void* allocateLarge(size_t bytes);
void releaseLarge(void* block, size_t bytes) noexcept;

template <class T>
struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() noexcept = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
    void deallocate(T* block, size_t n) noexcept { releaseLarge(block, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargePageAllocator<U>&) const noexcept {
        return true;
    }
};

// Pixels or texels, 32 bits each.
using PixelBuffer = std::vector<uint32_t, LargePageAllocator<uint32_t>>;

}  // namespace platform
