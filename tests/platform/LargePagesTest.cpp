/*
 * Checks that large blocks are aligned, zeroed, writable and big enough, and that impossible or
 * empty requests yield null.
 */
#include "platform/LargePages.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

TEST(LargePages, BlocksStartOnAHugePageAndHoldWhatWasAsked)
{
    // The sizes sit around the page boundary: a single byte, one below a page, exactly one page,
    // and three pages plus a remainder.
    for (const std::size_t bytes : {std::size_t{1}, kHugePage - 1, kHugePage, 3 * kHugePage + 12345}) {
        const LargeBlock block = AllocateLargeBlock(bytes);
        ASSERT_NE(block.data, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data) % kHugePage, 0u) << bytes;
        EXPECT_GE(block.reserved, bytes);
        // Zeroed, and writable to the last byte asked for.
        auto* bytesOf = static_cast<unsigned char*>(block.data);
        EXPECT_EQ(bytesOf[0], 0);
        EXPECT_EQ(bytesOf[bytes - 1], 0);
        std::memset(block.data, 0xA5, bytes);
        EXPECT_EQ(bytesOf[bytes - 1], 0xA5);
        FreeLargeBlock(block);
    }
}

TEST(LargePages, NothingAskedGivesNothing)
{
    const LargeBlock block = AllocateLargeBlock(0);
    EXPECT_EQ(block.data, nullptr);
    FreeLargeBlock(block); // a null block is given back without harm
    // Rounding SIZE_MAX up to a page multiple would wrap to 0, so a null result shows the size was
    // not wrapped.
    EXPECT_EQ(AllocateLargeBlock(SIZE_MAX).data, nullptr);
}

} // namespace
} // namespace tarvelon::platform
