// What each command of the vendor interface does to the model's memory.
#include "vkbd/ModelCommands.h"

#include <algorithm>

namespace tarvelon::vkbd {
namespace {

// Command codes of the vendor interface.
enum : std::uint8_t {
    kCmdBegin = 0x01,
    kCmdEnd = 0x02,
    kCmdReadInfo = 0x03,
    kCmdWriteInfo = 0x04,
    kCmdReadParams = 0x05,
    kCmdWriteParams = 0x06,
    kCmdReadKeyMap = 0x07,
    kCmdWriteKeyMap = 0x08,
    kCmdReadMacros = 0x09,
    kCmdWriteMacros = 0x0A,
    kCmdPlain0B = 0x0B,
    kCmdPlain0C = 0x0C,
    kCmdTest = 0x0D,
    kCmdPlain0E = 0x0E,
    kCmdReadDefaultKeyMap = 0x0F,
    kCmdReadKeyColours = 0x10,
    kCmdWriteKeyColours = 0x11,
};

// A window [address, address + length) that must lie inside an area.
bool Fits(std::size_t address, std::size_t length, std::size_t areaSize)
{
    return address <= areaSize && length <= areaSize - address;
}

} // namespace

std::uint8_t ExecuteCommand(ModelMemory& m, const ModelOptions& options, std::uint8_t cmd,
                            std::uint8_t length, std::uint16_t address, const Report& request, Report& reply,
                            bool& dirty)
{
    const std::uint8_t* in = request.data() + 8;
    std::uint8_t* out = reply.data() + 8;
    auto read = [&](const std::uint8_t* area, std::size_t size) {
        if (!Fits(address, length, size))
            return kStatusRefused;
        std::copy_n(area + address, length, out);
        return kStatusOk;
    };
    // Reads that always answer a full payload: whatever of the area lies
    // under the 56 bytes, zeros beyond its end.
    auto readFull = [&](const std::uint8_t* area, std::size_t size) {
        if (!Fits(address, length, size))
            return kStatusRefused;
        std::copy_n(area + address, std::min(kPayloadSize, size - address), out);
        return kStatusOk;
    };
    auto write = [&](std::uint8_t* area, std::size_t size) {
        if (!Fits(address, length, size))
            return kStatusRefused;
        if (!std::equal(in, in + length, area + address)) {
            std::copy_n(in, length, area + address);
            dirty = true;
        }
        return kStatusOk;
    };

    switch (cmd) {
    case kCmdBegin: // writes are taken inside and outside a begin/end frame alike
    case kCmdEnd:
    case kCmdPlain0B:
    case kCmdPlain0C:
    case kCmdTest:
    case kCmdPlain0E:
        return kStatusOk;
    case kCmdReadInfo:
        return read(m.info.data(), m.info.size());
    case kCmdWriteInfo: {
        if (!Fits(address, length, kInfoSize))
            return kStatusRefused;
        std::array<std::uint8_t, kInfoSize> next = m.info;
        std::copy_n(in, length, next.data() + address);
        if (next[kInfoActiveSlot] >= kSlotCount)
            return kStatusRefused;
        // The firmware version, capacity and mode list are the keyboard's own
        // facts: a written-back block leaves them as they are.
        m.ApplyInfoWrite(next, options);
        dirty = true;
        return kStatusOk;
    }
    case kCmdReadParams:
        return readFull(m.params.data(), m.params.size());
    case kCmdWriteParams:
        return write(m.params.data(), m.params.size());
    case kCmdReadKeyMap:
    case kCmdWriteKeyMap: {
        const std::size_t block = address / kKeyMapStride;
        const std::size_t offset = address % kKeyMapStride;
        if (block >= kKeyMapCount || !Fits(offset, length, kKeyMapSize))
            return kStatusRefused;
        std::uint8_t* map = m.keyMaps[block].data();
        if (cmd == kCmdReadKeyMap) {
            std::copy_n(map + offset, length, out);
        } else if (!std::equal(in, in + length, map + offset)) {
            std::copy_n(in, length, map + offset);
            dirty = true;
        }
        return kStatusOk;
    }
    case kCmdReadMacros:
        return read(m.macros.data(), m.macros.size());
    case kCmdWriteMacros:
        return write(m.macros.data(), m.macros.size());
    case kCmdReadDefaultKeyMap:
        return read(m.defaultKeyMap.data(), m.defaultKeyMap.size());
    case kCmdReadKeyColours:
        return readFull(m.ActiveColours().data(), kColourBankSize * kColourBankCount);
    case kCmdWriteKeyColours:
        return write(m.ActiveColours().data(), kColourBankSize * kColourBankCount);
    default:
        return kStatusRefused;
    }
}

} // namespace tarvelon::vkbd
