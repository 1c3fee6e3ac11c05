// Memory for large pictures. Every fresh page costs a fault when it is first
// written, and on some machines (virtual ones above all) a fault costs as much
// as copying a page many times over: a decoded 2x window background is some
// fifteen hundred of them. A block from here is whole huge pages where the
// system offers them, so the same picture takes a handful of faults.
#pragma once

#include <cstddef>

namespace tarvelon::platform {

// Blocks smaller than one huge page are left to the ordinary allocator: only
// whole huge pages inside a block are taken as such, the rest is ordinary pages.
inline constexpr std::size_t kLargeBlockThreshold = std::size_t{2} << 20;

struct LargeBlock
{
    void* data = nullptr;
    std::size_t reserved = 0; // what FreeLargeBlock must be given back
};

// At least `bytes` of zeroed memory starting on a huge page, asking the system
// for huge pages; a null block when the memory cannot be had. Elsewhere than
// on Linux it is ordinary memory.
LargeBlock AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(LargeBlock block);

} // namespace tarvelon::platform
