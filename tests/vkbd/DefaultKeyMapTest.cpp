// The virtual keyboard's default key map must give the program a position for
// every key of its on-screen grid, every G-key slot and Fn, and must agree
// with the program's built-in map where that one names keys.
#include "vkbd/FirmwareModel.h"

#include <array>
#include <map>

#include <gtest/gtest.h>

namespace tarvelon::vkbd {
namespace {

using Entry = std::array<std::uint8_t, 3>;

// Links one key of the grid to the three bytes the map must hold for it. The lookup uses only the
// entry; the index serves to name the key in a failure message.
struct GridKey
{
    std::uint16_t keyIndex; // the grid's key index (set-1 make code, 0x100 for E0 keys)
    Entry entry;            // what the keyboard must send for it
};

// An ordinary key is 02 02 followed by its HID usage, so A, usage 0x04, becomes 02 02 04.
constexpr Entry Usage(std::uint8_t u)
{
    return {0x02, 0x02, u};
}
// Modifiers carry a bit mask in the third byte instead of a usage, and 01 in the second byte tells
// the two apart. Left Ctrl is 02 01 01 and right Ctrl is 02 01 10.
constexpr Entry Modifier(std::uint8_t bit)
{
    return {0x02, 0x01, bit};
}

// The 104 keys of the on-screen grid, with their HID keyboard usages.
constexpr GridKey kGrid[] = {
    {0x01E, Usage(0x04)},    {0x030, Usage(0x05)},    {0x02E, Usage(0x06)},    {0x020, Usage(0x07)},
    {0x012, Usage(0x08)},    {0x021, Usage(0x09)},    {0x022, Usage(0x0A)},    {0x023, Usage(0x0B)},
    {0x017, Usage(0x0C)},    {0x024, Usage(0x0D)},    {0x025, Usage(0x0E)},    {0x026, Usage(0x0F)},
    {0x032, Usage(0x10)},    {0x031, Usage(0x11)},    {0x018, Usage(0x12)},    {0x019, Usage(0x13)},
    {0x010, Usage(0x14)},    {0x013, Usage(0x15)},    {0x01F, Usage(0x16)},    {0x014, Usage(0x17)},
    {0x016, Usage(0x18)},    {0x02F, Usage(0x19)},    {0x011, Usage(0x1A)},    {0x02D, Usage(0x1B)},
    {0x015, Usage(0x1C)},    {0x02C, Usage(0x1D)},    {0x002, Usage(0x1E)},    {0x003, Usage(0x1F)},
    {0x004, Usage(0x20)},    {0x005, Usage(0x21)},    {0x006, Usage(0x22)},    {0x007, Usage(0x23)},
    {0x008, Usage(0x24)},    {0x009, Usage(0x25)},    {0x00A, Usage(0x26)},    {0x00B, Usage(0x27)},
    {0x01C, Usage(0x28)},    {0x001, Usage(0x29)},    {0x00E, Usage(0x2A)},    {0x00F, Usage(0x2B)},
    {0x039, Usage(0x2C)},    {0x00C, Usage(0x2D)},    {0x00D, Usage(0x2E)},    {0x01A, Usage(0x2F)},
    {0x01B, Usage(0x30)},    {0x02B, Usage(0x31)},    {0x027, Usage(0x33)},    {0x028, Usage(0x34)},
    {0x029, Usage(0x35)},    {0x033, Usage(0x36)},    {0x034, Usage(0x37)},    {0x035, Usage(0x38)},
    {0x03B, Usage(0x3A)},    {0x03C, Usage(0x3B)},    {0x03D, Usage(0x3C)},    {0x03E, Usage(0x3D)},
    {0x03F, Usage(0x3E)},    {0x040, Usage(0x3F)},    {0x041, Usage(0x40)},    {0x042, Usage(0x41)},
    {0x043, Usage(0x42)},    {0x044, Usage(0x43)},    {0x057, Usage(0x44)},    {0x058, Usage(0x45)},
    {0x137, Usage(0x46)},    {0x045, Usage(0x48)},    {0x152, Usage(0x49)},    {0x153, Usage(0x4C)},
    {0x147, Usage(0x4A)},    {0x14F, Usage(0x4D)},    {0x149, Usage(0x4B)},    {0x151, Usage(0x4E)},
    {0x148, Usage(0x52)},    {0x150, Usage(0x51)},    {0x14B, Usage(0x50)},    {0x14D, Usage(0x4F)},
    {0x046, Usage(0x47)},    {0x03A, Usage(0x39)},    {0x15D, Usage(0x65)},    {0x01D, Modifier(0x01)},
    {0x11D, Modifier(0x10)}, {0x02A, Modifier(0x02)}, {0x036, Modifier(0x20)}, {0x038, Modifier(0x04)},
    {0x138, Modifier(0x40)}, {0x15B, Modifier(0x08)}, {0x15C, Modifier(0x80)}, {0x04F, Usage(0x59)},
    {0x050, Usage(0x5A)},    {0x051, Usage(0x5B)},    {0x04B, Usage(0x5C)},    {0x04C, Usage(0x5D)},
    {0x04D, Usage(0x5E)},    {0x047, Usage(0x5F)},    {0x048, Usage(0x60)},    {0x049, Usage(0x61)},
    {0x052, Usage(0x62)},    {0x145, Usage(0x53)},    {0x11C, Usage(0x58)},    {0x053, Usage(0x63)},
    {0x135, Usage(0x54)},    {0x037, Usage(0x55)},    {0x04A, Usage(0x56)},    {0x04E, Usage(0x57)},
};
// Catches a row lost or added while editing, but not one that was replaced by a duplicate.
static_assert(std::size(kGrid) == 104);

// Entries as positions -> bytes, and how often each entry occurs.
std::map<Entry, int> Occurrences()
{
    // An ordered map works here because std::array compares byte by byte but has no standard hash.
    std::map<Entry, int> seen;
    const auto& map = FactoryDefaultKeyMap();
    // 160 positions of three bytes each cover 480 bytes, and position p starts at byte 3 * p.
    for (std::size_t p = 0; p < 160; ++p)
        ++seen[{map[3 * p], map[3 * p + 1], map[3 * p + 2]}];
    return seen;
}

TEST(DefaultKeyMap, EveryGridKeyHasExactlyOnePosition)
{
    const auto seen = Occurrences();
    for (const GridKey& key : kGrid) {
        // A lookup with find keeps a missing entry apart from a present one and leaves the counts
        // unchanged.
        const auto it = seen.find(key.entry);
        // The end check must come first, since the iterator may not be read when the entry is
        // missing. A count of 2 fails as well, because the key would then have two positions.
        EXPECT_TRUE(it != seen.end() && it->second == 1) << "key 0x" << std::hex << key.keyIndex;
    }
}

// The slot number is the third byte after 06 A2, running from 0 to 17.
TEST(DefaultKeyMap, EveryGKeySlotHasExactlyOnePosition)
{
    const auto seen = Occurrences();
    for (std::uint8_t slot = 0; slot < 18; ++slot) {
        const auto it = seen.find(Entry{0x06, 0xA2, slot});
        EXPECT_TRUE(it != seen.end() && it->second == 1) << "G-key slot " << int{slot};
    }
    // Slot 18 would be a nineteenth G-key, so the run must stop at 17.
    EXPECT_EQ(seen.count(Entry{0x06, 0xA2, 18}), 0u);
}

// Position 0 has type 05, while every grid entry starts with 02, so it can't be mistaken for a
// grid key.
TEST(DefaultKeyMap, FnNamesNoKey)
{
    const auto& map = FactoryDefaultKeyMap();
    EXPECT_EQ((Entry{map[0], map[1], map[2]}), (Entry{0x05, 0x00, 0x00}));
}

// Checks the opposite direction to the tests above: they prove that each wanted entry is there,
// this one that nothing else is. Only membership counts here, as repeats are already caught above.
TEST(DefaultKeyMap, NamesNothingBeyondTheGridGKeysAndFunctionPositions)
{
    std::map<Entry, int> expected;
    for (const GridKey& key : kGrid)
        expected[key.entry] = 1;
    for (std::uint8_t slot = 0; slot < 18; ++slot)
        expected[{0x06, 0xA2, slot}] = 1;
    // The map returned by the call lives until the loop ends, so binding references to its entries
    // is fine.
    for (const auto& [entry, count] : Occurrences()) {
        // Types 00 and 05 are passed over whatever their other two bytes say.
        if (entry[0] == 0x00 || entry[0] == 0x05)
            continue; // empty positions and the keyboard's own function positions
        EXPECT_TRUE(expected.count(entry))
            << "unexpected entry " << int{entry[0]} << " " << int{entry[1]} << " " << int{entry[2]};
    }
}

// The program's built-in map (used before the first read) names these positions.
struct Position
{
    // Counts entries, not bytes: position 8 is found at bytes 24 to 26.
    std::uint8_t position;
    Entry entry;
};
// The list is partial, so a position left out of it is not checked by this test. Position 53 with
// 05 02 02 and the empty position 63 are fixed only here, because the test above skips their
// types.
constexpr Position kBuiltIn[] = {
    {0, {5, 0, 0}},           {5, {5, 0, 0}},       {8, Usage(0x29)},     {9, Usage(0x35)},
    {10, Usage(0x2B)},        {11, Usage(0x39)},    {12, Modifier(0x02)}, {13, Modifier(0x01)},
    {16, Usage(0x3A)},        {17, Usage(0x1E)},    {18, Usage(0x14)},    {19, Usage(0x04)},
    {20, Usage(0x1D)},        {21, Modifier(0x08)}, {24, Usage(0x3B)},    {29, Modifier(0x04)},
    {37, Usage(0x2C)},        {38, Usage(0x46)},    {45, Modifier(0x40)}, {46, Usage(0x47)},
    {53, {0x05, 0x02, 0x02}}, {54, Usage(0x2E)},    {61, Usage(0x65)},    {62, Usage(0x48)},
    {63, {0, 0, 0}},
};

// Compares all three bytes at each listed position, so a key that is present but has moved fails
// here even though the counting tests still pass.
TEST(DefaultKeyMap, AgreesWithTheProgramsBuiltInPositions)
{
    const auto& map = FactoryDefaultKeyMap();
    for (const Position& p : kBuiltIn)
        EXPECT_EQ((Entry{map[3 * p.position], map[3 * p.position + 1], map[3 * p.position + 2]}), p.entry)
            << "position " << int{p.position};
}

} // namespace
} // namespace tarvelon::vkbd
