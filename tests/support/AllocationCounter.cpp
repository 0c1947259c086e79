/*
 * Both operator new forms draw on malloc through countedAlloc, so the delete forms can hand any
 * such block to free; CountAllocations only resets and switches the shared counter.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
long gAllocations = 0;
bool gCounting = false;

void* countedAlloc(std::size_t size) {
    if (gCounting) ++gAllocations;
    // malloc(0) may return null, which would read as failure here, so a 0-byte request asks for 1.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

namespace alloc_count {
CountAllocations::CountAllocations() {
    gAllocations = 0;
    gCounting = true;
}
CountAllocations::~CountAllocations() { gCounting = false; }
long CountAllocations::count() const { return gAllocations; }
}  // namespace alloc_count

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The size goes unused: free needs only the pointer.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
