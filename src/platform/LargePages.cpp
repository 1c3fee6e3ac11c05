#include "platform/LargePages.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tarvelon::platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;

std::size_t RoundUp(std::size_t bytes, std::size_t unit)
{
    return (bytes + unit - 1) / unit * unit;
}

} // namespace

#if defined(__linux__)

LargeBlock AllocateLargeBlock(std::size_t bytes)
{
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePage)
        return {};
    // The end is not rounded up to a huge page: the part past the last whole
    // one stays ordinary pages rather than costing memory nobody uses.
    const std::size_t reserved = RoundUp(bytes, kPage);
    // One huge page more than needed, so that an aligned start lies inside;
    // what is left over on either side goes straight back.
    const std::size_t mapped = reserved + kHugePage;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return {};
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = RoundUp(start, kHugePage);
    if (const std::size_t head = aligned - start; head > 0)
        ::munmap(raw, head);
    if (const std::size_t tail = mapped - (aligned - start) - reserved; tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + reserved), tail);
    void* data = reinterpret_cast<void*>(aligned);
    // Only advice: without huge pages the block is ordinary pages, faulted as before.
    ::madvise(data, reserved, MADV_HUGEPAGE);
    return {data, reserved};
}

void FreeLargeBlock(LargeBlock block)
{
    if (block.data)
        ::munmap(block.data, block.reserved);
}

#else

LargeBlock AllocateLargeBlock(std::size_t bytes)
{
    if (bytes == 0)
        return {};
    const std::size_t reserved = RoundUp(bytes, kPage);
    void* data = std::calloc(1, reserved);
    return data ? LargeBlock{data, reserved} : LargeBlock{};
}

void FreeLargeBlock(LargeBlock block)
{
    std::free(block.data);
}

#endif

} // namespace tarvelon::platform
