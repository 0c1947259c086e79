// The driver's aligned blocks: from a reserve written to in advance, else the C library's on huge
// pages (see DriverMemory.h).
//
// These definitions stand in for the C library's in every program that links the OpenGL device
// (the link exports them, so that the driver, loaded later, binds to them). A large block the
// library makes is asked onto transparent huge pages, before anything has touched it, so that
// where the reserve is used up it costs one fault every 2 MB rather than every 4 KB. free and
// realloc know the reserve's blocks by their address and hand every other pointer to the library.
// Sanitizer builds keep their own allocator's.

#include "platform/gpu/gl/DriverMemory.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/image/PixelBuffer.h"
#include "platform/runtime/Workers.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && defined(__GLIBC__)

extern "C" void* __libc_memalign(size_t alignment, size_t size);
extern "C" void __libc_free(void* block);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {

constexpr size_t HUGE_PAGE = size_t(2) << 20;
constexpr size_t LARGE = 2 * HUGE_PAGE;

// The reserve is cut into granules; a block takes whole granules. 64 MB holds the atlases the game
// makes while it starts (two of 22 MB and a few small ones) with room to spare; what is freed is
// used again, so later loads find it ready too.
constexpr size_t GRANULE = size_t(1) << 20;
constexpr size_t RESERVE = 64 * GRANULE;

class Reserve {
public:
    // Maps the reserve and writes to it a granule at a time, each granule open once written. Any
    // thread, once.
    void fill() {
        char* base = nullptr;
        try {
            base = static_cast<char*>(platform::mapLarge(RESERVE));
        } catch (const std::bad_alloc&) {
            return;  // the library's memory, then
        }
        {
            std::lock_guard lock(mMutex);
            mRuns.assign(RESERVE / GRANULE, 0);
        }
        mEnd.store(base + RESERVE, std::memory_order_relaxed);
        mBase.store(base, std::memory_order_release);
        for (size_t g = 0; g < RESERVE / GRANULE; ++g) {
            platform::writeEveryPage(base + g * GRANULE, GRANULE);
            mWritten.store(g + 1, std::memory_order_release);
        }
    }

    bool holds(const void* block) const {
        const char* base = mBase.load(std::memory_order_acquire);
        const auto* p = static_cast<const char*>(block);
        return base && p >= base && p < mEnd.load(std::memory_order_relaxed);
    }

    // The first run of free written granules that fits, or null (none written yet, or no such run).
    void* take(size_t size) {
        char* base = mBase.load(std::memory_order_acquire);
        if (!base) return nullptr;
        const size_t need = (size + GRANULE - 1) / GRANULE;
        const size_t written = mWritten.load(std::memory_order_acquire);
        std::lock_guard lock(mMutex);
        size_t run = 0;
        for (size_t i = 0; i < written;) {
            if (mRuns[i] != 0) {
                i += mRuns[i];
                run = 0;
                continue;
            }
            if (++run == need) {
                const size_t first = i + 1 - need;
                mRuns[first] = need;
                for (size_t g = first + 1; g <= i; ++g) mRuns[g] = TAKEN;
                return base + first * GRANULE;
            }
            ++i;
        }
        return nullptr;
    }

    // The size of the block that starts at the pointer, which holds() it.
    size_t sizeOf(const void* block) {
        std::lock_guard lock(mMutex);
        return mRuns[index(block)] * GRANULE;
    }

    void give(const void* block) {
        std::lock_guard lock(mMutex);
        const size_t first = index(block);
        const size_t count = mRuns[first];
        for (size_t g = first; g < first + count; ++g) mRuns[g] = 0;
    }

private:
    // A granule inside a block but not its first: not free. take() never stops on one, as it
    // jumps over a whole block from its first granule.
    static constexpr size_t TAKEN = 1;

    size_t index(const void* block) const {
        return size_t(static_cast<const char*>(block) - mBase.load(std::memory_order_relaxed)) / GRANULE;
    }

    std::atomic<char*> mBase{nullptr};
    std::atomic<char*> mEnd{nullptr};
    std::atomic<size_t> mWritten{0};  // granules written to, from the first
    std::mutex mMutex;
    // At a block's first granule, its length in granules; TAKEN at its others; 0 where free.
    std::vector<size_t> mRuns;
};

// Never destroyed: blocks are freed until the very end of the process.
Reserve& reserve() {
    static auto* r = new Reserve;
    return *r;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int posix_memalign(void** out, size_t alignment, size_t size) {
    if (alignment == 0 || alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    if (size >= GRANULE && alignment <= GRANULE) {
        if (void* block = reserve().take(size)) {
            *out = block;
            return 0;
        }
    }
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

extern "C" __attribute__((visibility("default"))) void free(void* block) {
    if (reserve().holds(block)) reserve().give(block);
    else __libc_free(block);
}

extern "C" __attribute__((visibility("default"))) void* realloc(void* block, size_t size) {
    if (!reserve().holds(block)) return __libc_realloc(block, size);
    // Moved out to the library's memory: a block that grows or shrinks has left the driver's
    // pattern, and a reserve block is never resized in place.
    const size_t had = reserve().sizeOf(block);
    void* moved = std::malloc(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, had < size ? had : size);
    reserve().give(block);
    return moved;
}

namespace platform::gpu::gl {

std::shared_future<void> prepareDriverMemory() {
    static const std::shared_future<void> ready = Workers::instance().run([] { reserve().fill(); }).share();
    return ready;
}

}  // namespace platform::gpu::gl

#else

namespace platform::gpu::gl {

std::shared_future<void> prepareDriverMemory() {
    std::promise<void> nothing;
    nothing.set_value();
    return nothing.get_future().share();
}

}  // namespace platform::gpu::gl

#endif
