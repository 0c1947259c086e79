// Large aligned blocks on transparent huge pages, for the OpenGL driver.
//
// A software OpenGL driver keeps a texture's levels in one block of process memory that it asks
// for with posix_memalign and zeroes at once. For a 2048 × 2048 atlas with its levels that is
// 22 MB of fresh memory, and in 4 KB pages every page is a fault of its own: on a virtual machine,
// where a fault is dear, making one such texture took 80–120 ms of a frame. With huge pages it is
// one fault every 2 MB.
//
// This definition stands in for the C library's in every program that links the OpenGL device
// (the link exports it, so that the driver, loaded later, binds to it). It allocates exactly as
// the library's does and then asks the kernel for huge pages over the whole 2 MB-aligned part of a
// large block, before anything has touched it; where the kernel gives none the request changes
// nothing. Sanitizer builds keep their own allocator's.

#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && defined(__GLIBC__)

extern "C" void* __libc_memalign(size_t alignment, size_t size);

namespace {
constexpr size_t HUGE_PAGE = size_t(2) << 20;
constexpr size_t LARGE = 2 * HUGE_PAGE;
}  // namespace

extern "C" __attribute__((visibility("default"))) int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = __libc_memalign(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    if (size >= LARGE) {
        const auto start = reinterpret_cast<uintptr_t>(block);
        const uintptr_t first = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        const uintptr_t end = (start + size) & ~(HUGE_PAGE - 1);
        if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
    return 0;
}

#endif
