/*
 * Builds the keyboard's factory memory, finds the bytes behind an area, and turns the whole memory
 * into a checksummed image and back. Serialize writes a magic, length-prefixed blocks and a hash
 * of all that precedes it. Deserialize checks magic and hash before it takes the blocks in the
 * same order, so the two must change together. Factory and Deserialize both finish the information
 * block through ApplyInfoWrite, which overwrites the firmware version, capacity and mode list from
 * the options.
 */
#include "vkbd/ModelMemory.h"

#include <algorithm>
#include <cstring>

namespace tarvelon::vkbd {
namespace {

constexpr char kImageMagic[8] = {'T', 'V', 'K', 'B', 'D', 'S', 'T', '1'};

// The lighting record of a fresh slot: mode 2, brightness 4, speed 2,
// direction 0, colour bytes 4-9 at 7, report rate 0, user light mode 0.
constexpr std::array<std::uint8_t, kLightingRecordSize> kDefaultLighting = {2, 4, 2, 0, 7, 7, 7, 7, 7, 7};

// 32-bit FNV-1a: xor first, then multiply, wrapping modulo 2^32. Changing the order or a constant
// would make existing images fail the checksum.
std::uint32_t Fnv1a(std::span<const std::uint8_t> bytes)
{
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 16777619u;
    }
    return h;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Low byte first whatever the host's byte order: a length of 480 (0x1E0) becomes E0 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutBlock(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes)
{
    PutU32(out, static_cast<std::uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Reads the image's length-prefixed blocks in order.
class ImageReader
{
public:
    explicit ImageReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::optional<std::span<const std::uint8_t>> Block()
    {
        // m_pos never passes the end, so this subtraction cannot wrap; comparing what remains also
        // avoids overflow from a huge stored size.
        if (m_bytes.size() - m_pos < 4)
            return std::nullopt;
        std::uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= static_cast<std::uint32_t>(m_bytes[m_pos + i]) << (8 * i);
        m_pos += 4;
        if (m_bytes.size() - m_pos < size)
            return std::nullopt;
        // The block is a view into the caller's image, not a copy, so the image must outlive it.
        auto block = m_bytes.subspan(m_pos, size);
        m_pos += size;
        return block;
    }
    bool AtEnd() const { return m_pos == m_bytes.size(); }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

template <std::size_t N>
bool TakeExact(std::optional<std::span<const std::uint8_t>> block, std::array<std::uint8_t, N>& target)
{
    // A missing block or one of another length leaves the target untouched.
    if (!block || block->size() != N)
        return false;
    std::copy(block->begin(), block->end(), target.begin());
    return true;
}

} // namespace

ModelMemory ModelMemory::Factory(const ModelOptions& options)
{
    ModelMemory m;
    m.ApplyInfoWrite(m.info, options);
    // The records start at bytes 0, 42 and 84; bytes 126 to 255 of the area stay zero.
    for (std::size_t slot = 0; slot < kSlotCount; ++slot)
        std::copy(kDefaultLighting.begin(), kDefaultLighting.end(),
                  m.params.begin() + slot * kLightingRecordSize);
    m.defaultKeyMap = FactoryDefaultKeyMap();
    for (auto& map : m.keyMaps)
        map = m.defaultKeyMap;
    // An empty macro area: no 0x55AA header, which the program reads as no macros.
    m.macros.assign(std::size_t{options.capacityUnits} * kMacroUnit, 0);
    return m;
}

void ModelMemory::ApplyInfoWrite(const std::array<std::uint8_t, kInfoSize>& block,
                                 const ModelOptions& options)
{
    info = block;
    info[kInfoFirmware] = static_cast<std::uint8_t>(options.firmware & 0xFF);
    info[kInfoFirmware + 1] = static_cast<std::uint8_t>(options.firmware >> 8);
    info[kInfoCapacity] = options.capacityUnits;
    // Clearing all 32 entries first keeps codes from the incoming block from surviving behind a
    // shorter list.
    std::fill_n(info.begin() + kInfoModes, kInfoModeCount, 0);
    std::copy_n(options.modes.begin(), std::min(options.modes.size(), kInfoModeCount),
                info.begin() + kInfoModes);
}

std::span<std::uint8_t> ModelMemory::ActiveColours()
{
    // The clamp keeps the index inside the array for any byte value: 7 selects the last slot, 2.
    return colours[std::min<std::size_t>(info[kInfoActiveSlot], kSlotCount - 1)];
}

std::span<std::uint8_t> ModelMemory::AreaBytes(const Area& area)
{
    switch (area.kind) {
    case AreaKind::Info:
        return info;
    case AreaKind::Params:
        return params;
    case AreaKind::DefaultKeyMap:
        return defaultKeyMap;
    case AreaKind::Macros:
        return macros;
    case AreaKind::KeyMap:
        if (area.index < kKeyMapCount)
            return keyMaps[area.index];
        return {};
    case AreaKind::Colours: {
        if (area.index >= kColourBankCount || area.slot >= static_cast<int>(kSlotCount))
            return {};
        std::span<std::uint8_t> slotBanks = area.slot < 0 ? ActiveColours() : colours[area.slot];
        // Bank 2, for example, covers bytes 1024 to 1535 of the slot's 2048.
        return slotBanks.subspan(area.index * kColourBankSize, kColourBankSize);
    }
    }
    return {};
}

std::span<const std::uint8_t> ModelMemory::AreaBytes(const Area& area) const
{
    return const_cast<ModelMemory*>(this)->AreaBytes(area);
}

std::vector<std::uint8_t> ModelMemory::Serialize() const
{
    std::vector<std::uint8_t> out(std::begin(kImageMagic), std::end(kImageMagic));
    PutBlock(out, info);
    PutBlock(out, params);
    for (const auto& map : keyMaps)
        PutBlock(out, map);
    PutBlock(out, defaultKeyMap);
    PutBlock(out, macros);
    for (const auto& banks : colours)
        PutBlock(out, banks);
    // The hash is computed before PutU32 appends, so it covers the magic and every block but not
    // itself.
    PutU32(out, Fnv1a(out));
    return out;
}

std::optional<ModelMemory> ModelMemory::Deserialize(std::span<const std::uint8_t> image,
                                                    const ModelOptions& options, std::string& error)
{
    // At least 12 bytes, so that taking off the 4 checksum bytes and the 8 magic bytes below stays
    // in range.
    if (image.size() < sizeof kImageMagic + 4 ||
        std::memcmp(image.data(), kImageMagic, sizeof kImageMagic) != 0) {
        error = "not a virtual keyboard state file";
        return std::nullopt;
    }
    const auto body = image.first(image.size() - 4);
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= static_cast<std::uint32_t>(image[body.size() + i]) << (8 * i);
    if (stored != Fnv1a(body)) {
        error = "state file is damaged (checksum mismatch)";
        return std::nullopt;
    }

    // Starting from factory memory gives the macro area its size and zeros, so a shorter saved
    // block leaves the rest zero.
    ModelMemory m = Factory(options);
    ImageReader reader(body.subspan(sizeof kImageMagic));
    std::array<std::uint8_t, kInfoSize> savedInfo{};
    // Once a block fails, the && chains stop reading and ok stays false to the end.
    bool ok = TakeExact(reader.Block(), savedInfo) && TakeExact(reader.Block(), m.params);
    for (auto& map : m.keyMaps)
        ok = ok && TakeExact(reader.Block(), map);
    ok = ok && TakeExact(reader.Block(), m.defaultKeyMap);
    if (ok) {
        auto macros = reader.Block();
        ok = macros.has_value();
        if (ok)
            std::copy_n(macros->begin(), std::min(macros->size(), m.macros.size()), m.macros.begin());
    }
    for (auto& banks : m.colours)
        ok = ok && TakeExact(reader.Block(), banks);
    // Bytes left over after the last block are refused too, even when the checksum matches.
    if (!ok || !reader.AtEnd()) {
        error = "state file has an unexpected layout";
        return std::nullopt;
    }
    // An out-of-range slot falls back to 0 instead of rejecting the image.
    if (savedInfo[kInfoActiveSlot] >= kSlotCount)
        savedInfo[kInfoActiveSlot] = 0;
    m.ApplyInfoWrite(savedInfo, options);
    return m;
}

} // namespace tarvelon::vkbd
