// The programs that link the OpenGL device allocate aligned blocks with a posix_memalign of their
// own (large blocks from a reserve written to in advance, else on huge pages, for the driver), and
// free and realloc that know the reserve's blocks: they must keep the C library's contract.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gpu/gl/DriverMemory.h"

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

TEST(DriverMemory, TheReserveHandsOutFreedSpaceAgainAndThenTheLibraryTakesOver) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer build keeps the sanitizer's allocator";
#endif
    platform::gpu::gl::prepareDriverMemory().wait();
    constexpr size_t MB = size_t(1) << 20;
    auto allocate = [](size_t size) {
        void* block = nullptr;
        EXPECT_EQ(posix_memalign(&block, 64, size), 0);
        EXPECT_NE(block, nullptr);
        std::memset(block, 0x5A, size);
        return static_cast<unsigned char*>(block);
    };

    // The whole reserve, a megabyte at a time: one run of 64 megabytes.
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 64; ++i) blocks.push_back(allocate(MB));
    unsigned char* const base = blocks[0];
    for (size_t i = 0; i < blocks.size(); ++i) ASSERT_EQ(blocks[i], base + i * MB) << "block " << i;
    auto inReserve = [&](const unsigned char* p) { return p >= base && p < base + 64 * MB; };

    // Full: the library's memory, freed as the library's.
    unsigned char* outside = allocate(MB);
    EXPECT_FALSE(inReserve(outside));
    std::free(outside);

    // A hole of ten: a block of ten fills it, a block of eleven does not fit.
    for (int i = 10; i < 20; ++i) std::free(blocks[size_t(i)]);
    unsigned char* ten = allocate(10 * MB - 100);
    EXPECT_EQ(ten, blocks[10]);
    unsigned char* eleven = allocate(11 * MB);
    EXPECT_FALSE(inReserve(eleven));
    std::free(eleven);

    // Grown, a reserve block moves out with its bytes and leaves its space free.
    ten[0] = 1;
    ten[10 * MB - 101] = 2;
    auto* grown = static_cast<unsigned char*>(std::realloc(ten, 12 * MB));
    ASSERT_NE(grown, nullptr);
    EXPECT_FALSE(inReserve(grown));
    EXPECT_EQ(grown[0], 1);
    EXPECT_EQ(grown[10 * MB - 101], 2);
    EXPECT_EQ(grown[MB], 0x5A);
    std::free(grown);
    unsigned char* again = allocate(10 * MB);
    EXPECT_EQ(again, blocks[10]);

    // Blocks under a megabyte never come from it.
    unsigned char* small = allocate(MB - 1);
    EXPECT_FALSE(inReserve(small));
    std::free(small);

    std::free(again);
    for (int i = 0; i < 64; ++i)
        if (i < 10 || i >= 20) std::free(blocks[size_t(i)]);
    EXPECT_EQ(allocate(64 * MB), base) << "all of it free again, in one run";
    std::free(base);
}

}  // namespace
