// The programs that link the OpenGL device allocate aligned blocks with a posix_memalign of their
// own (large blocks on huge pages, for the driver): it must keep the C library's contract.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

TEST(DriverMemory, AlignedBlocksKeepTheLibrarysContract) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer build keeps the sanitizer's allocator, which stops the program at a refusal";
#endif
    struct Case {
        size_t alignment;
        size_t size;
        int result;
    };
    const Case cases[] = {
        {0, 64, EINVAL},  // not a power of two
        {3, 64, EINVAL},
        {12, 64, EINVAL},
        {4, 64, EINVAL},  // smaller than a pointer
        {8, 0, 0},
        {64, 100, 0},
        {4096, 1, 0},
        {64, size_t(22) << 20, 0},       // a large block: the huge-page request
        {1 << 21, size_t(5) << 20, 0},  // aligned to a huge page itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("alignment " + std::to_string(c.alignment) + ", size " + std::to_string(c.size));
        void* block = reinterpret_cast<void*>(uintptr_t(1));
        const int result = posix_memalign(&block, c.alignment, c.size);
        ASSERT_EQ(result, c.result);
        if (result != 0) {
            EXPECT_EQ(block, reinterpret_cast<void*>(uintptr_t(1))) << "a refusal leaves the pointer alone";
            continue;
        }
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.alignment, 0u);
        if (c.size > 0) {
            auto* bytes = static_cast<unsigned char*>(block);
            std::memset(bytes, 0xA5, c.size);
            EXPECT_EQ(bytes[0], 0xA5);
            EXPECT_EQ(bytes[c.size - 1], 0xA5);
        }
        std::free(block);
    }
    // Out of memory is told, not a crash.
    void* block = nullptr;
    EXPECT_EQ(posix_memalign(&block, 64, SIZE_MAX - 4096), ENOMEM);
}

}  // namespace
