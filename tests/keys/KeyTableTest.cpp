/*
 * Pins the key table and the lookups built on it to exact values. The first tests walk the raw
 * rows and lists and check that codes, usages and media entries agree with one another. The later
 * ones feed fixed cases through the conversions between key index, record, key code, name, usage,
 * window message and modifier bit. Most lookups come in pairs, one from the key and one back to
 * it, so a wrong row tends to fail in several tests. Where several rows share a value, the
 * expected key records which row wins, and 0 stands for no key.
 */
#include "keys/KeyTable.h"

#include "FakeTexts.h"
#include "keys/KeyMapCodec.h"
#include "keys/KeyTableData.h"

#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

namespace tarvelon::keys {
namespace {

using testing::FakeTexts;

// --- table sanity ------------------------------------------------------------

TEST(KeyTableData, RowCountsAndEmptyRows)
{
    std::size_t described = 0;
    for (const KeyRow& row : KeyRows()) {
        // An empty row is marked by its key code alone. It must not keep a language key either, or
        // a half-cleared row would pass for an empty one.
        if (row.keyCode == kEmptyKeyCode) {
            EXPECT_TRUE(row.languageKey.empty());
        } else {
            ++described;
        }
    }
    // The 106 ordinary rows carry 105 distinct key codes, because the two Right Shift rows share
    // one; the other 50 rows lie outside kOrdinaryRows. Adding or removing a row means changing
    // these numbers.
    EXPECT_EQ(described, 106u + 50u);
    EXPECT_EQ(KeyCodeOf(0x000), kEmptyKeyCode);
    EXPECT_EQ(KeyCodeOf(0x055), kEmptyKeyCode);
    EXPECT_EQ(KeyCodeOf(0x200), kEmptyKeyCode); // G keys have no row
}

TEST(KeyTableData, KeyCodesAreUniqueExceptRightShift)
{
    std::map<uint16_t, std::vector<uint16_t>> keysOfCode;
    for (std::size_t row = 0; row < 256; ++row) {
        // The loop counts records, not keys, so the index has to go through RecordToKey: record
        // 182 is key 0x136, since the second block of 128 records starts at key 0x100.
        const uint16_t code = KeyRows()[row].keyCode;
        if (code != kEmptyKeyCode) {
            keysOfCode[code].push_back(RecordToKey(static_cast<uint16_t>(row)));
        }
    }
    for (const auto& [code, keys] : keysOfCode) {
        if (code == 0x0067) {
            // Rows are visited in ascending record order, so 0x036 (record 54) is listed before
            // 0x136 (record 182). The comparison of the two vectors depends on that order.
            EXPECT_EQ(keys, (std::vector<uint16_t>{0x036, 0x136}));
        } else {
            EXPECT_EQ(keys.size(), 1u) << "key code " << code;
        }
    }
}

TEST(KeyTableData, OrdinaryKeyCodesRunWithoutGaps)
{
    std::set<uint16_t> codes;
    for (const KeyRowDef& def : kOrdinaryRows) {
        codes.insert(def.keyCode);
    }
    // The loop runs past the last ordinary code, 0x69, to prove that 0x6B to 0x6F stay out of the
    // ordinary rows. Code 0x6F does exist, but on key 0x162, which is one of the other rows. The
    // gaps inside the range are 0x60 and 0x6A.
    for (uint16_t code = 0; code <= 0x6F; ++code) {
        const bool expected = code != 0x0060 && code != 0x006A && code < 0x006B;
        EXPECT_EQ(codes.count(code) == 1, expected) << "key code " << code;
    }
}

TEST(KeyTableData, RightShiftRowsAreIdentical)
{
    // Only the fields are compared, as the two rows must be interchangeable: a lookup by code or
    // usage stops at 0x036 and can never tell which of the two was meant.
    const KeyRow& first = *RowOf(0x036);
    const KeyRow& second = *RowOf(0x136);
    EXPECT_EQ(first.vk, second.vk);
    EXPECT_EQ(first.vkNumLockOff, second.vkNumLockOff);
    EXPECT_EQ(first.keyCode, second.keyCode);
    EXPECT_EQ(first.usage, second.usage);
    EXPECT_EQ(first.languageKey, second.languageKey);
}

// Each ordinary key is found again from its usage, its key code and its
// virtual-key code: a mistyped value in the table shows up as a collision.
TEST(KeyTableData, OrdinaryRowsAreFoundBackFromTheirCodes)
{
    for (const KeyRowDef& def : kOrdinaryRows) {
        // Both Right Shift rows hold the same codes and the lookups return the first match, so
        // 0x136 comes back as 0x036.
        const uint16_t expected = def.key == 0x136 ? 0x036 : def.key;
        EXPECT_EQ(KeyFromCode(def.keyCode), expected) << std::hex << def.key;
        if (def.key != 0x146) { // Break shares Pause's usage
            EXPECT_EQ(KeyFromUsage(kUsageKeyboard, def.usage), expected) << std::hex << def.key;
        }
        if (def.key != 0x11C) { // Num Enter shares VK_RETURN with Enter
            EXPECT_EQ(KeyFromVirtualKey(def.vk), expected) << std::hex << def.key;
        }
    }
}

TEST(KeyTableData, MediaKeysHaveConsumerUsagesMatchingTheMediaList)
{
    // The check runs both ways. Each key of the set must have a nonzero consumer usage in the
    // table, and each entry of the list must name a media key with exactly the usage the table
    // gives. A key added to one place alone fails here.
    for (const uint16_t key : kMediaKeySet) {
        const KeyUsageInfo usage = KeyUsage(key);
        EXPECT_EQ(usage.usageClass, kUsageConsumer) << std::hex << key;
        EXPECT_NE(usage.usage, 0) << std::hex << key;
        EXPECT_TRUE(IsMediaKey(key));
    }
    for (const MediaEntry& entry : MediaList()) {
        EXPECT_TRUE(IsMediaKey(entry.key)) << std::hex << entry.key;
        EXPECT_EQ(KeyUsage(entry.key), (KeyUsageInfo{kUsageConsumer, entry.usage})) << std::hex << entry.key;
    }
    EXPECT_FALSE(IsMediaKey(0x01E));
    EXPECT_FALSE(IsMediaKey(0x174)); // zoom out has a consumer byte but no usage
}

TEST(KeyTableData, ReleaseOnlyKeys)
{
    // Sweeping the range, rather than testing the four keys alone, also catches a key that is
    // wrongly reported as release-only.
    for (uint16_t key = 0; key < 0x180; ++key) {
        const bool expected = key == 0x054 || key == 0x071 || key == 0x072 || key == 0x137;
        EXPECT_EQ(IsReleaseOnlyKey(key), expected) << std::hex << key;
    }
}

// --- record index ------------------------------------------------------------

struct RecordCase
{
    uint16_t key;
    uint16_t record;
};

class KeyToRecordTest : public ::testing::TestWithParam<RecordCase>
{};

TEST_P(KeyToRecordTest, MapsKeyToRecord)
{
    EXPECT_EQ(KeyToRecord(GetParam().key), GetParam().record);
}

// The cases sit on the edges of the ranges. Keys 0x000 to 0x07F keep their number, 0x100 to 0x17F
// follow from 128, and 0x200 onward from 256, so 0x203 gives 256 + 3 = 259 and 0x211 gives 256 +
// 17 = 273. Keys in the gap from 0x180 to 0x1FF and from 0x300 up fall back to record 0.
INSTANTIATE_TEST_SUITE_P(Keys, KeyToRecordTest,
                         ::testing::Values(RecordCase{0x000, 0}, RecordCase{0x01E, 0x01E},
                                           RecordCase{0x07F, 127}, RecordCase{0x100, 128},
                                           RecordCase{0x17F, 255}, RecordCase{0x203, 259},
                                           RecordCase{0x211, 273}, RecordCase{0x180, 0}, RecordCase{0x1FF, 0},
                                           RecordCase{0x300, 0}, RecordCase{0xFFFF, 0}));

TEST(RecordToKey, InvertsKeyToRecordForEveryRecord)
{
    EXPECT_EQ(RecordToKey(128), 0x100);
    EXPECT_EQ(RecordToKey(259), 0x203);
    // There are 512 records, so 512 is the first index out of range and gives key 0.
    EXPECT_EQ(RecordToKey(512), 0);
    // Starts at 1 because record 0 is also the answer for keys outside the ranges. Coming back to
    // the same record each time also proves that no two records share a key.
    for (uint16_t record = 1; record < 512; ++record) {
        EXPECT_EQ(KeyToRecord(RecordToKey(record)), record);
    }
}

// --- key codes ---------------------------------------------------------------

struct CodeCase
{
    uint16_t code;
    uint16_t key;
};

class KeyFromCodeTest : public ::testing::TestWithParam<CodeCase>
{};

TEST_P(KeyFromCodeTest, FindsFirstRowWithCode)
{
    EXPECT_EQ(KeyFromCode(GetParam().code), GetParam().key);
}

// Code 0 is a real code and belongs to key 0x01E, while a result of 0 means that no row has the
// code. 0x0067 stands on two rows and gives the first, 0x036; 0x0060 and 0x006A are the gaps of
// the ordinary range.
INSTANTIATE_TEST_SUITE_P(Codes, KeyFromCodeTest,
                         ::testing::Values(CodeCase{0x0000, 0x01E}, CodeCase{0x0067, 0x036},
                                           CodeCase{0x0060, 0}, CodeCase{0x006A, 0}, CodeCase{0x0042, 0x146},
                                           CodeCase{0x006F, 0x162}, CodeCase{0x802D, 0x064},
                                           CodeCase{0xFFFF, 0}, CodeCase{0x7000, 0}));

TEST(KeyCodeText, TextOfFirstRowOrEmpty)
{
    // The texts include UNKNOWN_KEY to show that KeyCodeText does not fall back to it: F13 gives
    // an empty string here, whereas KeyName gives "Key 0064" for the same key.
    const FakeTexts texts{{"IDS_KEYBOARD_A", "A"}, {"UNKNOWN_KEY", "Key %03X"}};
    EXPECT_EQ(KeyCodeText(0x0000, texts), "A");
    EXPECT_EQ(KeyCodeText(0x802D, texts), ""); // F13 has no language key
    EXPECT_EQ(KeyCodeText(0x0060, texts), "");
}

// --- names -------------------------------------------------------------------

constexpr std::size_t kNoCut = static_cast<std::size_t>(-1);

struct NameCase
{
    const char* label;
    uint16_t key;
    std::size_t capacity; // kNoCut: the uncut name
    const char* expected;
};

class KeyNameTest : public ::testing::TestWithParam<NameCase>
{
protected:
    // B has an empty value and C starts with a letter that takes two bytes in UTF-8, for the
    // fallback and the cutting cases. IDS_KEYBOARD_1 is left out on purpose, so key 0x002 has a
    // language key without a text.
    FakeTexts m_texts{{"IDS_KEYBOARD_A", "A"},
                      {"IDS_KEYBOARD_ESC", "Escape"},
                      {"IDS_KEYBOARD_B", ""},
                      {"IDS_KEYBOARD_C", "Ärger"},
                      {"UNKNOWN_KEY", "Key %04X"}};
};

TEST_P(KeyNameTest, Name)
{
    const NameCase& c = GetParam();
    // kNoCut never reaches KeyName as a capacity; it selects the call without one.
    const std::string name =
        c.capacity != kNoCut ? KeyName(c.key, m_texts, c.capacity) : KeyName(c.key, m_texts);
    EXPECT_EQ(name, c.expected);
}

// The fallback text is used when there is no row, no language key or an empty value, but a missing
// text shows as "#Error". The capacity includes room for a terminator and counts code points: 7
// holds the six letters of "Escape", 4 leaves "Esc", and 3 leaves "Är", which is three bytes long.
// Capacities 1 and 0 both give an empty name.
INSTANTIATE_TEST_SUITE_P(Names, KeyNameTest,
                         ::testing::Values(NameCase{"language", 0x01E, kNoCut, "A"},
                                           NameCase{"f13_no_language_key", 0x064, kNoCut, "Key 0064"},
                                           NameCase{"empty_row", 0x055, kNoCut, "Key 0055"},
                                           NameCase{"no_row", 0x203, kNoCut, "Key 0203"},
                                           NameCase{"empty_value", 0x030, kNoCut, "Key 0030"},
                                           NameCase{"missing_text_shows_error", 0x002, kNoCut, "#Error"},
                                           NameCase{"cut", 0x001, 4, "Esc"},
                                           NameCase{"fits", 0x001, 7, "Escape"},
                                           NameCase{"cut_code_points", 0x02E, 3, "Är"},
                                           NameCase{"capacity_one", 0x001, 1, ""},
                                           NameCase{"capacity_zero", 0x001, 0, ""}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

TEST(KeyName, HostileUnknownKeyFormatIsNotInterpreted)
{
    const FakeTexts texts{{"UNKNOWN_KEY", "%s%n %d"}};
    // Only the integer placeholder is filled, with 0x055 in decimal, 85. The %s and %n before it
    // stay as plain text, since the format comes from a language file and must not decide how the
    // argument is read.
    EXPECT_EQ(KeyName(0x055, texts), "%s%n 85");
}

// --- usages ------------------------------------------------------------------

struct UsageCase
{
    uint16_t key;
    KeyUsageInfo usage;
};

class KeyUsageTest : public ::testing::TestWithParam<UsageCase>
{};

TEST_P(KeyUsageTest, ClassAndUsage)
{
    EXPECT_EQ(KeyUsage(GetParam().key), GetParam().usage);
}

// Key 0x174 keeps the consumer class although its usage is 0, which differs from {0, 0}, the
// answer for a key with no usage at all such as 0x176, the empty row 0x000 or 0x205, which has no
// row.
INSTANTIATE_TEST_SUITE_P(Usages, KeyUsageTest,
                         ::testing::Values(UsageCase{0x130, {12, 0x00E9}}, UsageCase{0x171, {2, 0xF1}},
                                           UsageCase{0x176, {0, 0}}, UsageCase{0x01E, {7, 0x04}},
                                           UsageCase{0x15E, {1, 0x81}}, UsageCase{0x174, {12, 0}},
                                           UsageCase{0x070, {7, 0x88}}, UsageCase{0x000, {0, 0}},
                                           UsageCase{0x205, {0, 0}}));

struct FromUsageCase
{
    uint8_t usageClass;
    uint16_t usage;
    uint16_t key;
};

class KeyFromUsageTest : public ::testing::TestWithParam<FromUsageCase>
{};

TEST_P(KeyFromUsageTest, FirstRowWithUsage)
{
    EXPECT_EQ(KeyFromUsage(GetParam().usageClass, GetParam().usage), GetParam().key);
}

// Shared usages give the first row: 0x48 is Pause (0x045), not Break. 0x104 must not be cut to a
// byte, or it would become 0x04 and name key 0x01E. The way back is not open to every class:
// KeyUsage gives {2, 0xF1} for key 0x171, yet looking up that pair finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Usages, KeyFromUsageTest,
    ::testing::Values(FromUsageCase{12, 0x00CD, 0x122}, FromUsageCase{1, 0x80, 0},
                      FromUsageCase{7, 0x04, 0x01E}, FromUsageCase{7, 0x48, 0x045},
                      FromUsageCase{7, 0xE5, 0x036}, FromUsageCase{1, 0x82, 0x15F},
                      FromUsageCase{12, 0x0000, 0x174}, FromUsageCase{12, 0x0FFF, 0},
                      FromUsageCase{7, 0x00, 0},
                      // keyboard usages that the coding reserves for other classes name no key
                      FromUsageCase{7, 0xF1, 0}, FromUsageCase{7, 0xC0, 0}, FromUsageCase{7, 0x81, 0},
                      FromUsageCase{7, 0x104, 0}, FromUsageCase{2, 0xF1, 0}, FromUsageCase{3, 0x04, 0}));

// --- key messages ------------------------------------------------------------

struct MessageCase
{
    const char* label;
    uint32_t vk;
    uint16_t makeCode; // bits 16-24 of the parameter
    uint16_t key;
};

class KeyFromMessageTest : public ::testing::TestWithParam<MessageCase>
{};

TEST_P(KeyFromMessageTest, Key)
{
    const MessageCase& c = GetParam();
    // Repeat and transition bits must not change the result.
    for (const uint32_t high : {0u, 0x40000000u, 0xC0000000u}) {
        // Builds the parameter as a key message carries it: repeat count 1 in the low bits, the
        // make code from bit 16, the extended flag in bit 24. Make code 0x147 gives 0x01470001,
        // and 0xC1470001 with both high bits set.
        const uint32_t lParam = high | (static_cast<uint32_t>(c.makeCode) << 16) | 1u;
        EXPECT_EQ(KeyFromMessage(c.vk, lParam), c.key) << std::hex << lParam;
    }
}

// The make code decides between keys that share a virtual-key code, such as 0x24 on 0x047 and
// 0x147. If the two disagree the virtual-key code wins, so 0x41 with make code 0x030 is still
// 0x01E. Code 0xFF says nothing, so the make code is taken alone. 0x1234 must not be cut to 0x34,
// which is the code of an ordinary digit key.
INSTANTIATE_TEST_SUITE_P(Messages, KeyFromMessageTest,
                         ::testing::Values(MessageCase{"numpad7_num_lock_off", 0x24, 0x047, 0x047},
                                           MessageCase{"navigation_home", 0x24, 0x147, 0x147},
                                           MessageCase{"numpad7_num_lock_on", 0x67, 0x047, 0x047},
                                           MessageCase{"right_shift_any_vk", 0x10, 0x036, 0x036},
                                           MessageCase{"vk_ff_takes_make_code", 0xFF, 0x070, 0x070},
                                           MessageCase{"no_make_code_uses_vk_map", 0x41, 0x000, 0x01E},
                                           MessageCase{"generic_shift_left", 0x10, 0x02A, 0x02A},
                                           MessageCase{"generic_control_no_make_code", 0x11, 0x000, 0x01D},
                                           MessageCase{"generic_menu_right_alt", 0x12, 0x138, 0x138},
                                           MessageCase{"main_enter", 0x0D, 0x01C, 0x01C},
                                           MessageCase{"pad_enter", 0x0D, 0x11C, 0x11C},
                                           MessageCase{"print_screen", 0x2C, 0x137, 0x137},
                                           MessageCase{"sys_req", 0x2C, 0x054, 0x054},
                                           MessageCase{"vk_disagrees", 0x41, 0x030, 0x01E},
                                           MessageCase{"oem_102", 0xE2, 0x000, 0x056},
                                           MessageCase{"mouse_vk_gives_nothing", 0x01, 0x000, 0},
                                           MessageCase{"zoom_out_vk_is_zoom_out", 0x8B, 0x000, 0x174},
                                           MessageCase{"vk_above_ff", 0x1234, 0x000, 0}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

struct VkMapCase
{
    uint8_t vk;
    uint16_t key;
};

class VkMapTest : public ::testing::TestWithParam<VkMapCase>
{};

TEST_P(VkMapTest, Choice)
{
    EXPECT_EQ(KeyFromVirtualKey(GetParam().vk), GetParam().key);
}

// Without a make code one key has to be chosen for a shared code: Enter rather than Num Enter for
// 0x0D, the left-hand key for the generic 0x10 to 0x12, and the navigation key 0x147 for 0x24.
// Code 0xFF gives 0 here; only KeyFromMessage can resolve it, from the make code.
INSTANTIATE_TEST_SUITE_P(
    Choices, VkMapTest,
    ::testing::Values(VkMapCase{0x0D, 0x01C}, VkMapCase{0x2C, 0x137}, VkMapCase{0xA1, 0x036},
                      VkMapCase{0x10, 0x02A}, VkMapCase{0x11, 0x01D}, VkMapCase{0x12, 0x038},
                      VkMapCase{0xE2, 0x056}, VkMapCase{0x01, 0}, VkMapCase{0x02, 0}, VkMapCase{0x04, 0},
                      VkMapCase{0x88, 0}, VkMapCase{0x89, 0}, VkMapCase{0x8A, 0}, VkMapCase{0x97, 0},
                      VkMapCase{0x98, 0}, VkMapCase{0x99, 0}, VkMapCase{0x9A, 0}, VkMapCase{0x9B, 0},
                      VkMapCase{0x9E, 0}, VkMapCase{0x9F, 0}, VkMapCase{0x8B, 0x174}, VkMapCase{0x8C, 0x175},
                      VkMapCase{0x9C, 0x17B}, VkMapCase{0x9D, 0x17C}, VkMapCase{0x03, 0x146},
                      VkMapCase{0xD2, 0x162}, VkMapCase{0xB3, 0x122}, VkMapCase{0x24, 0x147},
                      VkMapCase{0x0C, 0}, VkMapCase{0xFF, 0}, VkMapCase{0x00, 0}));

// A virtual-key code of the table gives back a key whose row carries that code
// (or none, for the mouse buttons and the functions without a usage).
TEST(VkMap, EveryTableCodeGivesARowWithThatCode)
{
    for (const KeyRow& row : KeyRows()) {
        // Codes 0 and 0xFF name no particular key and KeyFromVirtualKey gives 0 for both, so rows
        // carrying them have nothing to find back.
        if (row.keyCode == kEmptyKeyCode || row.vk == 0 || row.vk == 0xFF) {
            continue;
        }
        const uint16_t key = KeyFromVirtualKey(row.vk);
        if (key != 0) {
            // Stops the test before the next line would dereference a null row. The row found may
            // differ from the one being visited, as long as it carries the same code.
            ASSERT_NE(RowOf(key), nullptr) << std::hex << int(row.vk);
            EXPECT_EQ(RowOf(key)->vk, row.vk) << std::hex << int(row.vk);
        } else {
            EXPECT_TRUE(row.usage == 0 || UsageOfByte(row.usage).usageClass == kUsageMouse)
                << std::hex << int(row.vk);
        }
    }
}

TEST(Modifiers, BitsAndKeys)
{
    const std::pair<uint16_t, uint8_t> bits[] = {{0x01D, 0x01}, {0x02A, 0x02}, {0x038, 0x04}, {0x15B, 0x08},
                                                 {0x11D, 0x10}, {0x036, 0x20}, {0x138, 0x40}, {0x15C, 0x80}};
    // Each bit belongs to one key, so the pairs must hold in both directions. Key 0x136 has no bit
    // of its own, although its row equals that of 0x036. Of several bits only the lowest counts:
    // 0x60 is 0x20 and 0x40 together, and 0x20 is Right Shift.
    for (const auto& [key, bit] : bits) {
        EXPECT_EQ(ModifierBitOf(key), bit);
        EXPECT_EQ(ModifierKeyOf(bit), key);
    }
    EXPECT_EQ(ModifierBitOf(0x136), 0);
    EXPECT_EQ(ModifierKeyOf(0x00), 0);
    EXPECT_EQ(ModifierKeyOf(0x60), 0x036); // lowest bit first
}

} // namespace
} // namespace tarvelon::keys
