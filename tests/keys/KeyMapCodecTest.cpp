/*
 * Checks the translation between key assignment records and the keyboard's key map of three-byte
 * entries, in both directions. A default map tells which key a position belongs to: encoding fills
 * the position from that key's record, and decoding compares the keyboard's entry with the default
 * one to set the record. The encode and decode case tables change one key and then compare the
 * whole result, so a side effect on another position or record fails too. A seeded random round
 * trip joins the two directions at the end.
 */
#include "keys/KeyMapCodec.h"

#include "keys/KeyTable.h"
#include "keys/KeyTableData.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::keys {
namespace {

constexpr std::size_t kPositionOfA = 19; // 02 02 04 in the built-in default map

KeyMapEntry E(uint8_t kind, uint8_t b1, uint8_t b2)
{
    return {kind, b1, b2};
}

void Put(KeyMapBlock& block, std::size_t position, KeyMapEntry entry)
{
    // Position p takes bytes 3p to 3p + 2, so position 100 starts at byte 300. The position must
    // lie inside the block.
    block[3 * position] = entry.kind;
    block[3 * position + 1] = entry.b1;
    block[3 * position + 2] = entry.b2;
}

// Starting point for the encode input and for the decode expectations: records as InitBlock leaves
// them, which encode to the default map unchanged.
KeyRecordBlock FreshBlock()
{
    KeyRecordBlock block{};
    InitBlock(block);
    return block;
}

TEST(BuiltInDefaultKeyMap, ListedEntriesOnly)
{
    const KeyMapBlock& map = BuiltInDefaultKeyMap();
    EXPECT_EQ(EntryAt(map, 0), E(0x05, 0x00, 0x00));
    EXPECT_EQ(EntryAt(map, 6), E(0, 0, 0));
    EXPECT_EQ(EntryAt(map, 19), E(0x02, 0x02, 0x04));
    EXPECT_EQ(EntryAt(map, 45), E(0x02, 0x01, 0x40));
    EXPECT_EQ(EntryAt(map, 53), E(0x05, 0x02, 0x02));
    EXPECT_EQ(EntryAt(map, 62), E(0x02, 0x02, 0x48));
    // The listed entries end at position 62. Later tests rely on the empty rest when they place
    // entries of their own at 100 and 150.
    for (std::size_t p = 63; p < kKeyMapEntries; ++p) {
        EXPECT_EQ(EntryAt(map, p), E(0, 0, 0)) << p;
    }
}

// --- EntryKey ----------------------------------------------------------------

struct EntryKeyCase
{
    KeyMapEntry entry;
    // The key the entry names, or 0 when it names none.
    uint16_t key;
};

class EntryKeyTest : public ::testing::TestWithParam<EntryKeyCase>
{};

TEST_P(EntryKeyTest, Key)
{
    EXPECT_EQ(EntryKey(GetParam().entry), GetParam().key);
}

// Mouse buttons are single bits: 0x01, 0x02 and 0x04 give 0x171 to 0x173, while the combination
// 0x03 gives 0. In a modifier byte the lowest set bit decides, so 0x06 gives Left Shift, 0x02A.
// Kind 3 holds a consumer usage with its low byte first: 23 02 is usage 0x0223, key 0x132.
INSTANTIATE_TEST_SUITE_P(
    Entries, EntryKeyTest,
    ::testing::Values(EntryKeyCase{E(1, 1, 0x01), 0x171}, EntryKeyCase{E(1, 1, 0x02), 0x172},
                      EntryKeyCase{E(1, 1, 0x04), 0x173}, EntryKeyCase{E(1, 1, 0x03), 0},
                      EntryKeyCase{E(1, 5, 0x01), 0x161}, EntryKeyCase{E(1, 5, 0xFF), 0x162},
                      EntryKeyCase{E(1, 5, 0x02), 0}, EntryKeyCase{E(1, 2, 0x01), 0},
                      EntryKeyCase{E(2, 2, 0x04), 0x01E}, EntryKeyCase{E(2, 2, 0x00), 0},
                      EntryKeyCase{E(2, 1, 0x40), 0x138}, EntryKeyCase{E(2, 7, 0x06), 0x02A},
                      EntryKeyCase{E(2, 1, 0x00), 0}, EntryKeyCase{E(3, 0xCD, 0x00), 0x122},
                      EntryKeyCase{E(3, 0x23, 0x02), 0x132}, EntryKeyCase{E(3, 0x40, 0x00), 0},
                      EntryKeyCase{E(4, 0x82, 0x00), 0x15F}, EntryKeyCase{E(4, 0x82, 0x01), 0},
                      EntryKeyCase{E(6, 0xA2, 0x03), 0x203}, EntryKeyCase{E(6, 0xA1, 0x03), 0},
                      EntryKeyCase{E(5, 1, 0), 0}, EntryKeyCase{E(0, 0, 0), 0},
                      EntryKeyCase{E(0xFF, 2, 4), 0}));

// --- EncodeKeyMap ------------------------------------------------------------

struct EncodeCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* label;
    KeyRecord record;
    // The macros in the order the keyboard holds them; an id's index in this list is what the
    // entry carries.
    std::vector<uint16_t> macroIds;
    KeyMapEntry expected;
};

class EncodeKeyMapTest : public ::testing::TestWithParam<EncodeCase>
{};

// The record of key A decides position 19; every other position keeps its default.
TEST_P(EncodeKeyMapTest, EntryOfRecord)
{
    const EncodeCase& c = GetParam();
    KeyRecordBlock block = FreshBlock();
    block[KeyToRecord(0x01E)] = c.record;
    const KeyMapBlock out = EncodeKeyMap(block, BuiltInDefaultKeyMap(), c.macroIds);
    for (std::size_t p = 0; p < kKeyMapEntries; ++p) {
        // Positions other than A's must equal the default map, which shows that one record changes
        // one entry.
        const KeyMapEntry expected = p == kPositionOfA ? c.expected : EntryAt(BuiltInDefaultKeyMap(), p);
        EXPECT_EQ(EntryAt(out, p), expected) << "position " << p;
    }
}

// With macro ids 1, 3, 7 the id 3 stands at index 1, so its entry ends in 0x01; an id not in the
// list gives 0x00. The remap value 0x1001E would become key A, 0x01E, if it were cut to 16 bits,
// so the case expects the empty usage 0x00 instead. Types and media numbers the encoder doesn't
// know keep the default entry, as does a program assignment, while a text assignment empties the
// entry.
INSTANTIATE_TEST_SUITE_P(
    Records, EncodeKeyMapTest,
    ::testing::Values(
        EncodeCase{"default", {KEY_DEFAULT, 0, 0, 0, 0}, {}, E(2, 2, 0x04)},
        EncodeCase{"mark_is_not_an_assignment", {KEY_DEFAULT, 0, 0, 1, 0}, {}, E(2, 2, 0x04)},
        EncodeCase{"disabled", {KEY_DISABLED, 0, 0, 0, 0}, {}, E(0, 0, 0)},
        EncodeCase{"text", {KEY_TEXT, 0, 7, 0, 0}, {}, E(0, 0, 0)},
        EncodeCase{"program", {KEY_PROGRAM, 0, 7, 0, 0}, {}, E(2, 2, 0x04)},
        EncodeCase{"mouse_left", {KEY_REMAP, 0, 0x171, 0, 0}, {}, E(1, 1, 0x01)},
        EncodeCase{"mouse_middle", {KEY_REMAP, 0, 0x173, 0, 0}, {}, E(1, 1, 0x04)},
        EncodeCase{"wheel_down", {KEY_REMAP, 0, 0x162, 0, 0}, {}, E(1, 5, 0xFF)},
        EncodeCase{"right_alt", {KEY_REMAP, 0, 0x138, 0, 0}, {}, E(2, 1, 0x40)},
        EncodeCase{"f1", {KEY_REMAP, 0, 0x03B, 0, 0}, {}, E(2, 2, 0x3A)},
        EncodeCase{"media_key_as_remap", {KEY_REMAP, 0, 0x130, 0, 0}, {}, E(2, 2, 0x00)},
        EncodeCase{"right_shift_second_row", {KEY_REMAP, 0, 0x136, 0, 0}, {}, E(2, 2, 0xE5)},
        EncodeCase{"remap_to_nothing", {KEY_REMAP, 0, 0, 0, 0}, {}, E(2, 2, 0x00)},
        EncodeCase{"remap_value_out_of_range", {KEY_REMAP, 0, 0x1001E, 0, 0}, {}, E(2, 2, 0x00)},
        EncodeCase{"macro_found", {KEY_MACRO, 1, 3, 0, 0}, {1, 3, 7}, E(5, 1, 0x01)},
        EncodeCase{"macro_missing", {KEY_MACRO, 1, 3, 0, 0}, {1, 7}, E(5, 1, 0x00)},
        EncodeCase{"macro_last", {KEY_MACRO, 1, 7, 0, 0}, {1, 3, 7}, E(5, 1, 0x02)},
        EncodeCase{"stop_macro", {KEY_STOP_MACRO, 0, 0, 0, 0}, {}, E(5, 2, 0x00)},
        EncodeCase{"media_6", {KEY_MEDIA, 0, 6, 0, 0}, {}, E(3, 0xE9, 0x00)},
        EncodeCase{"media_8", {KEY_MEDIA, 0, 8, 0, 0}, {}, E(3, 0x23, 0x02)},
        EncodeCase{"media_out_of_list_keeps_default", {KEY_MEDIA, 0, 18, 0, 0}, {}, E(2, 2, 0x04)},
        EncodeCase{"function", {KEY_FUNCTION, 0, 10, 0, 0}, {}, E(5, 5, 0x0A)},
        EncodeCase{"unknown_type_keeps_default", {9, 0, 1, 0, 0}, {}, E(2, 2, 0x04)}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

TEST(EncodeKeyMap, FactoryBlockGivesTheDefaultMapExactly)
{
    std::mt19937 random(7);
    // Random bytes make entries that mostly name no key. They must still come through byte for
    // byte, which shows that default entries are copied and not rebuilt from a key. The fixed seed
    // keeps the map the same in each run.
    KeyMapBlock randomDefault{};
    for (uint8_t& byte : randomDefault) {
        byte = static_cast<uint8_t>(random());
    }
    const KeyRecordBlock block = FreshBlock();
    const KeyMapBlock* defaultMaps[] = {&BuiltInDefaultKeyMap(), &randomDefault};
    for (const KeyMapBlock* defaultMap : defaultMaps) {
        EXPECT_EQ(EncodeKeyMap(block, *defaultMap, {}), *defaultMap);
    }
}

TEST(EncodeKeyMap, GKeyPositionTakesItsRecord)
{
    KeyMapBlock defaultMap{};
    // This entry names key 0x203, whose record is 259. The built-in map has nothing at position
    // 100, so the result also shows that the default map passed in decides which record a position
    // takes.
    Put(defaultMap, 100, E(6, 0xA2, 0x03));
    KeyRecordBlock block = FreshBlock();
    block[259].type = KEY_STOP_MACRO;
    EXPECT_EQ(EntryAt(EncodeKeyMap(block, defaultMap, {}), 100), E(5, 2, 0));
}

// --- DecodeKeyMap ------------------------------------------------------------

struct DecodeCase
{
    // Used as the test's name, under the same rules as the label of EncodeCase.
    const char* label;
    // Decides which key, and so which record, position 100 belongs to.
    KeyMapEntry defaultEntry;
    // What the keyboard reports at position 100; if it equals the default entry, the record stays
    // at its factory state.
    KeyMapEntry keyboardEntry;
    uint16_t record;
    uint16_t type;
    uint32_t value;
};

class DecodeKeyMapTest : public ::testing::TestWithParam<DecodeCase>
{};

TEST_P(DecodeKeyMapTest, RecordOfEntry)
{
    const DecodeCase& c = GetParam();
    KeyMapBlock defaultMap = BuiltInDefaultKeyMap();
    Put(defaultMap, 100, c.defaultEntry);
    // The two maps differ at position 100 at most, so only the case's own record may leave its
    // factory state.
    KeyMapBlock keyMap = defaultMap;
    Put(keyMap, 100, c.keyboardEntry);

    KeyRecordBlock block{};
    block[c.record] = {KEY_FUNCTION, 0, 5, 1, 0}; // stale content the decode must clear
    DecodeKeyMap(keyMap, defaultMap, block);

    // The mark and the other fields aren't set here, so the stale mark put in above must be gone
    // after the decode.
    KeyRecordBlock expected = FreshBlock();
    expected[c.record].type = c.type;
    expected[c.record].value = c.value;
    for (std::size_t r = 0; r < kRecordsPerBlock; ++r) {
        EXPECT_EQ(block[r], expected[r]) << "record " << r;
    }
}

// A macro entry holds a position from 0, and the record gets that position plus 1: 0x00 gives
// macro 1 and 0xFF gives 256. Of the modifier bits 0x50 the lowest, 0x10, decides, which is Right
// Ctrl, 0x11D. A modifier entry without bits becomes a remap to 0, while a keyboard usage of 0x00
// becomes a disabled key. Entries that no assignment matches also decode to disabled, not to the
// default.
INSTANTIATE_TEST_SUITE_P(
    Entries, DecodeKeyMapTest,
    ::testing::Values(
        DecodeCase{"equal_to_default_stays_factory", E(2, 2, 0x1E), E(2, 2, 0x1E), 0x002, KEY_DEFAULT, 0},
        DecodeCase{"g_key_macro", E(6, 0xA2, 3), E(5, 1, 0), 259, KEY_MACRO, 1},
        DecodeCase{"macro_last_position", E(2, 2, 0x1E), E(5, 1, 0xFF), 0x002, KEY_MACRO, 256},
        DecodeCase{"stop_macro", E(2, 2, 0x1E), E(5, 2, 0x77), 0x002, KEY_STOP_MACRO, 0},
        DecodeCase{"function", E(2, 2, 0x1E), E(5, 5, 0x07), 0x002, KEY_FUNCTION, 7},
        DecodeCase{"other_05_entry", E(2, 2, 0x1E), E(5, 0, 0), 0x002, KEY_DISABLED, 0},
        DecodeCase{"media_ac_home", E(2, 2, 0x1E), E(3, 0x23, 0x02), 0x002, KEY_MEDIA, 8},
        DecodeCase{"consumer_not_in_media_list", E(2, 2, 0x1E), E(3, 0x40, 0x00), 0x002, KEY_DISABLED, 0},
        DecodeCase{"mouse_right", E(2, 2, 0x1E), E(1, 1, 0x02), 0x002, KEY_REMAP, 0x172},
        DecodeCase{"wheel_up", E(2, 2, 0x1E), E(1, 5, 0x01), 0x002, KEY_REMAP, 0x161},
        DecodeCase{"unknown_mouse_entry_is_disabled", E(2, 2, 0x1E), E(1, 1, 0x03), 0x002, KEY_DISABLED, 0},
        DecodeCase{"unknown_wheel_entry_is_disabled", E(2, 2, 0x1E), E(1, 5, 0x02), 0x002, KEY_DISABLED, 0},
        DecodeCase{"other_01_entry_is_disabled", E(2, 2, 0x1E), E(1, 9, 0x01), 0x002, KEY_DISABLED, 0},
        DecodeCase{"keyboard_usage", E(2, 2, 0x1E), E(2, 2, 0x3A), 0x002, KEY_REMAP, 0x03B},
        DecodeCase{"keyboard_usage_unknown", E(2, 2, 0x1E), E(2, 2, 0x00), 0x002, KEY_DISABLED, 0},
        DecodeCase{"keyboard_usage_of_mouse_byte", E(2, 2, 0x1E), E(2, 2, 0xF1), 0x002, KEY_DISABLED, 0},
        DecodeCase{"modifier_first_bit", E(2, 2, 0x1E), E(2, 1, 0x50), 0x002, KEY_REMAP, 0x11D},
        DecodeCase{"modifier_none", E(2, 2, 0x1E), E(2, 1, 0x00), 0x002, KEY_REMAP, 0},
        DecodeCase{"other_02_entry", E(2, 2, 0x1E), E(2, 3, 0x01), 0x002, KEY_DISABLED, 0},
        DecodeCase{"system_entry", E(2, 2, 0x1E), E(4, 0x81, 0), 0x002, KEY_DISABLED, 0},
        DecodeCase{"g_key_entry", E(2, 2, 0x1E), E(6, 0xA2, 1), 0x002, KEY_DISABLED, 0},
        DecodeCase{"nothing", E(2, 2, 0x1E), E(0, 0, 0), 0x002, KEY_DISABLED, 0},
        DecodeCase{"modifier_default_position", E(2, 1, 0x20), E(2, 2, 0x04), 0x036, KEY_REMAP, 0x01E}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

TEST(DecodeKeyMap, PositionWithoutKeyIsIgnored)
{
    KeyMapBlock keyMap = BuiltInDefaultKeyMap();
    Put(keyMap, 0, E(5, 1, 0)); // position 0 defaults to 05 00 00, which names no key
    // Position 150 is empty in the default map, so the A reported there has no record to go to.
    Put(keyMap, 150, E(2, 2, 0x04));
    KeyRecordBlock block{};
    DecodeKeyMap(keyMap, BuiltInDefaultKeyMap(), block);
    // The block went in zeroed, so equality also shows that the decode sets up the records by
    // itself.
    EXPECT_EQ(block, FreshBlock());
}

// --- round trip --------------------------------------------------------------

// Assignments the key map can carry, drawn at random for every key of the
// default map, come back unchanged from encode then decode.
TEST(KeyMapRoundTrip, CarriableAssignmentsSurvive)
{
    // The mouse buttons and the two wheel directions; the ordinary keys are added below.
    std::vector<uint16_t> remapTargets = {0x171, 0x172, 0x173, 0x161, 0x162};
    for (const KeyRowDef& def : kOrdinaryRows) {
        // A remap to 0x136, for example, is sent as usage 0xE5 and would come back as 0x036,
        // failing the comparison.
        if (def.key != 0x136 && def.key != 0x146) { // second rows of a shared usage decode to the first
            remapTargets.push_back(def.key);
        }
    }
    // The fixed seed, with plain remainders in place of library distributions, gives the same
    // draws on each run, so a failing round number can be reproduced.
    std::mt19937 random(2024);
    for (int round = 0; round < 200; ++round) {
        KeyRecordBlock block = FreshBlock();
        for (std::size_t p = 0; p < kKeyMapEntries; ++p) {
            const uint16_t record = KeyToRecord(EntryKey(EntryAt(BuiltInDefaultKeyMap(), p)));
            // Record 0 means that the position names no key: the encoder leaves its default entry
            // and the decoder ignores it.
            if (record == 0) {
                continue;
            }
            KeyRecord& r = block[record];
            // Text and program assignments are left out because the key map can't carry them: text
            // encodes to 00 00 00, which decodes as disabled, and a program encodes to the default
            // entry.
            switch (random() % 7) {
            case 0:
                r.type = KEY_DEFAULT;
                break;
            case 1:
                r.type = KEY_DISABLED;
                break;
            case 2:
                r.type = KEY_REMAP;
                r.value = remapTargets[random() % remapTargets.size()];
                break;
            case 3:
                r.type = KEY_MACRO;
                // Gives 1 to 4, which must stay within positionalIds below; an id missing from
                // that list would not come back as itself.
                r.value = static_cast<uint32_t>(random() % 4 + 1);
                break;
            case 4:
                r.type = KEY_STOP_MACRO;
                break;
            case 5:
                r.type = KEY_MEDIA;
                // Media numbers start at 0 and must stay below kMediaCount, since one outside the
                // list encodes as the default entry.
                r.value = static_cast<uint32_t>(random() % kMediaCount);
                break;
            default:
                r.type = KEY_FUNCTION;
                r.value = static_cast<uint32_t>(random() % kFunctionCount);
                break;
            }
            // A key remapped to the entry it already sends is its default.
            if (r.type == KEY_REMAP &&
                RemapEntry(static_cast<uint16_t>(r.value)) == EntryAt(BuiltInDefaultKeyMap(), p)) {
                // Key A remapped to 0x01E sends 02 02 04, the default at position 19, which
                // decodes to an untouched record. The whole record is reset so that no remap value
                // is left to differ.
                r = KeyRecord{};
            }
        }
        // Decoded macro ids are payload positions + 1, so encode with ids 1..n.
        const std::vector<uint16_t> positionalIds = {1, 2, 3, 4};
        // Id 3 stands at index 2, is sent as 0x02 and decodes to 2 + 1 = 3, so macro ids survive
        // the trip.
        const KeyMapBlock encoded = EncodeKeyMap(block, BuiltInDefaultKeyMap(), positionalIds);
        KeyRecordBlock decoded{};
        DecodeKeyMap(encoded, BuiltInDefaultKeyMap(), decoded);
        // Stops at the first bad round, since the check after it builds on the decoded records.
        ASSERT_EQ(decoded, block) << "round " << round;
        // And the keyboard gets the same bytes again from the decoded records.
        EXPECT_EQ(EncodeKeyMap(decoded, BuiltInDefaultKeyMap(), positionalIds), encoded);
    }
}

} // namespace
} // namespace tarvelon::keys
