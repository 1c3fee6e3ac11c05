/*
 * Pins the byte layout of the macro payload and the way back from it to MacroRecord values.
 * Literal byte tables fix the whole payload and the single four-byte action, exhaustive loops
 * compare action coding with the key table, and random lists go through EncodeMacros and
 * DecodeMacros and must come back equal. What the wire cannot carry is tested as a rule of its
 * own: ids, finer delays, keys that share a usage, and names when they are left out. The decoder
 * takes a text source because it has to make up names for macros that arrive without one.
 */
#include "macros/MacroCodec.h"

#include "FakeTexts.h"
#include "MacroTestData.h"
#include "keys/KeyMapCodec.h"
#include "keys/KeyTableData.h"

#include <random>

#include <gtest/gtest.h>

namespace tarvelon::macros {
namespace {

using namespace testdata;
using Bytes = std::vector<uint8_t>;

// Supplies the prefix for generated names; the first macro without a name becomes "Macro1".
const testing::FakeTexts kTexts{{"MACRO_NEW_PREFIX", "Macro"}};

// One macro "ab": press A after 0 ms, release A after 50 ms, played once.
std::vector<MacroRecord> ExampleList()
{
    // The id has to be 1: decoding numbers macros by position, and ExampleWithNames compares the
    // whole record.
    return {MakeMacro(u"ab", 1, 1, {Press(0x01E, 0), Release(0x01E, 50)})};
}

// --- payload bytes -------------------------------------------------------------

struct PayloadCase
{
    // Used as the suffix of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* label;
    std::vector<MacroRecord> macros;
    bool withNames;
    Bytes expected;
};

class EncodeMacrosTest : public ::testing::TestWithParam<PayloadCase>
{};

// Checks the bytes and also that MacroPayloadSize, which works out both sizes without encoding,
// agrees with the real length.
TEST_P(EncodeMacrosTest, Bytes)
{
    const PayloadCase& c = GetParam();
    const auto payload = EncodeMacros(c.macros, c.withNames);
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(*payload, c.expected);
    const MacroPayloadSizes sizes = MacroPayloadSize(c.macros);
    EXPECT_EQ(c.withNames ? sizes.withNames : sizes.withoutNames, c.expected.size());
}

// Numbers are stored low byte first. The header is 16 bytes: the magic 0xAA 0x55, the total
// length, the macro count from byte 4 and the names flag at byte 6. Then come two bytes of offset
// for each macro, and the bodies. A body starts with its action count, play count and name length
// in UTF-16 units. The example with names is 16 + 2 + 4 + 2 * 4 + 2 * 2 = 34 bytes. With two
// macros the first body starts at 16 + 2 * 2 = 20 and, being 10 bytes long, puts the second at 30.
INSTANTIATE_TEST_SUITE_P(
    Payloads, EncodeMacrosTest,
    ::testing::Values(
        PayloadCase{"no_macros", {}, true, {0xAA, 0x55, 0x10, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        PayloadCase{"example_with_names",
                    ExampleList(),
                    true,
                    {0xAA, 0x55, 34,   0,    1,    0,    1,    0,    0, 0, 0, 0, 0, 0, 0, 0, // header
                     18,   0,                                                                // body offset
                     0x02, 0x00, 0x01, 0x02,                                                 // body header
                     0x00, 0xA0, 0x02, 0x04, 0x05, 0x20, 0x02, 0x04,                         // actions
                     'a',  0,    'b',  0}},
        PayloadCase{"example_without_names",
                    ExampleList(),
                    false,
                    {0xAA, 0x55, 30, 0,    1,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                     0,    18,   0,  0x02, 0x00, 0x01, 0x00, 0x00, 0xA0, 0x02, 0x04, 0x05, 0x20, 0x02, 0x04}},
        PayloadCase{"two_macros_offsets",
                    {MakeMacro(u"x", 3, 4, {Press(0x171, 10)}), MakeMacro(u"", 255, 2, {})},
                    true,
                    {0xAA, 0x55, 34,   0,    2,    0,    1,    0,    0,   0,
                     0,    0,    0,    0,    0,    0,    20,   0,    30,  0, // offsets 20, 30
                     0x01, 0x00, 0x03, 0x01, 0x01, 0x90, 0x01, 0x01, 'x', 0, // body 1
                     0x00, 0x00, 0xFF, 0x00}}),                              // body 2
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

// --- one action --------------------------------------------------------------

struct WireCase
{
    // Names the test, under the same limits as the label of PayloadCase.
    const char* label;
    MacroAction action;
    std::array<uint8_t, 4> wire;
};

class WireActionTest : public ::testing::TestWithParam<WireCase>
{};

TEST_P(WireActionTest, Encodes)
{
    EXPECT_EQ(EncodeWireAction(GetParam().action), GetParam().wire);
}

// The delay is in steps of 10 ms over 12 bits: the first byte has the low eight, the low half of
// the second byte the rest. 45 ms gives 4, and 50000 ms would give 5000, so it is held at the
// largest value, 4095. The top bit of the second byte marks a press and the three bits below it
// the kind: 0xA0 is a press of kind 2. A key without a usage keeps its delay and press bit but has
// kind and data zero.
INSTANTIATE_TEST_SUITE_P(
    Actions, WireActionTest,
    ::testing::Values(WireCase{"delay_40000", Press(0x01E, 40000), {0xA0, 0xAF, 0x02, 0x04}}, // 4000 = 0xFA0
                      WireCase{"delay_45_rounds_down", Release(0x01E, 45), {0x04, 0x20, 0x02, 0x04}},
                      WireCase{
                          "delay_beyond_field_is_longest", Release(0x01E, 50000), {0xFF, 0x2F, 0x02, 0x04}},
                      WireCase{"right_ctrl_release", Release(0x11D, 0), {0x00, 0x20, 0x01, 0x10}},
                      WireCase{"left_win_press", Press(0x15B, 0), {0x00, 0xA0, 0x01, 0x08}},
                      WireCase{"right_shift_second_row", Press(0x136, 0), {0x00, 0xA0, 0x02, 0xE5}},
                      WireCase{"wheel_down_press", Press(0x162, 0), {0x00, 0x90, 0x05, 0xFF}},
                      WireCase{"mouse_right_release", Release(0x172, 0), {0x00, 0x10, 0x01, 0x02}},
                      WireCase{"volume_up", Press(0x130, 0), {0x00, 0xB0, 0xE9, 0x00}},
                      WireCase{"ac_home", Press(0x132, 0), {0x00, 0xB0, 0x23, 0x02}},
                      WireCase{"power_system", Press(0x15E, 0), {0x00, 0xC0, 0x81, 0x00}},
                      WireCase{"copy_has_no_usage", Press(0x176, 20), {0x02, 0x80, 0x00, 0x00}},
                      WireCase{"no_key", Release(0, 0), {0x00, 0x00, 0x00, 0x00}},
                      WireCase{"g_key_has_no_usage", Press(0x203, 0), {0x00, 0x80, 0x00, 0x00}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

// Keys the wire cannot tell apart come back as the first key of their usage.
struct NormaliseCase
{
    // The key that is encoded; decoded is what the same four bytes give back, which is 0 for a key
    // without a usage.
    uint16_t key;
    uint16_t decoded;
};

class WireKeyTest : public ::testing::TestWithParam<NormaliseCase>
{};

TEST_P(WireKeyTest, DecodesTo)
{
    const auto wire = EncodeWireAction(Press(GetParam().key, 0));
    EXPECT_EQ(DecodeWireAction(wire).key, GetParam().decoded);
}

// 0x174, 0x175 and 0x17B share one usage and all return as 0x174. The last four rows are keys that
// must come back unchanged.
INSTANTIATE_TEST_SUITE_P(Keys, WireKeyTest,
                         ::testing::Values(NormaliseCase{0x136, 0x036}, NormaliseCase{0x146, 0x045},
                                           NormaliseCase{0x175, 0x174}, NormaliseCase{0x17B, 0x174},
                                           NormaliseCase{0x176, 0}, NormaliseCase{0x054, 0},
                                           NormaliseCase{0x064, 0}, NormaliseCase{0x11D, 0x11D},
                                           NormaliseCase{0x161, 0x161}, NormaliseCase{0x163, 0x163},
                                           NormaliseCase{0x16C, 0x16C}));

// The per-action fast paths agree with the key table's own look-ups for every
// key and every entry a payload can hold.
TEST(WireAction, FastPathsAgreeWithTheKeyTable)
{
    // The counter is wider than a key on purpose: a 16-bit one would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (uint32_t key = 0; key <= 0xFFFF; ++key) {
        const keys::KeyMapEntry entry = ActionEntry(static_cast<uint16_t>(key));
        // A release with no delay leaves the first byte and the press bit zero, so what remains on
        // the wire is the key's table entry alone.
        const auto wire = EncodeWireAction(Release(static_cast<uint16_t>(key), 0));
        // ASSERT stops at the first mismatch; EXPECT could report tens of thousands of keys for
        // one wrong rule.
        ASSERT_EQ(wire,
                  (std::array<uint8_t, 4>{0x00, static_cast<uint8_t>(entry.kind << 4), entry.b1, entry.b2}))
            << std::hex << key;
    }
    // The kind has three bits on the wire, so eight kinds with all 65536 data values cover each
    // entry the decoder can meet.
    for (uint8_t kind = 0; kind < 8; ++kind) {
        for (uint32_t data = 0; data <= 0xFFFF; ++data) {
            const uint8_t b1 = data & 0xFF;
            const uint8_t b2 = data >> 8;
            const std::array<uint8_t, 4> wire = {0x00, static_cast<uint8_t>(kind << 4), b1, b2};
            ASSERT_EQ(DecodeWireAction(wire).key, keys::EntryKey({kind, b1, b2}))
                << int(kind) << " " << int(b1) << " " << int(b2);
        }
    }
}

// Both directions handle only as many whole actions as fit in the wire bytes and the action list.
// The nine bytes hold two actions, and the 0xEE left in the last one shows that no part of the
// third was written.
TEST(WireAction, BatchesStopAtTheShorterBuffer)
{
    const std::vector<MacroAction> actions = {Press(0x01E, 0), Release(0x01E, 10), Press(0x030, 20)};
    std::vector<uint8_t> wire(9, 0xEE); // room for two actions and one stray byte
    EncodeWireActions(actions, wire);
    EXPECT_EQ(wire, (std::vector<uint8_t>{0x00, 0xA0, 0x02, 0x04, 0x01, 0x20, 0x02, 0x04, 0xEE}));

    // Filled with an action that the wire does not contain, so an element the decoder skipped can
    // be told from one it wrote.
    std::vector<MacroAction> decoded(3, Press(0x039, 990));
    DecodeWireActions(wire, decoded);
    EXPECT_EQ(decoded[0], actions[0]);
    EXPECT_EQ(decoded[1], actions[1]);
    EXPECT_EQ(decoded[2], Press(0x039, 990)); // untouched
}

// --- decoding ----------------------------------------------------------------

TEST(DecodeMacros, ExampleWithNames)
{
    const auto payload = EncodeMacros(ExampleList(), true);
    const std::vector<MacroRecord> macros = DecodeMacros(*payload, kTexts);
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_EQ(macros[0], ExampleList()[0]);
    EXPECT_EQ(MacroName(macros[0]), u"ab");
}

// The ids 7, 3 and 1 are out of order so that a decoder which kept or sorted them would fail. Play
// counts do travel in the payload and must match.
TEST(DecodeMacros, NamesFromPrefixWhenBodiesHaveNone)
{
    const std::vector<MacroRecord> list = {MakeMacro(u"one", 1, 7, {}), MakeMacro(u"two", 2, 3, {}),
                                           MakeMacro(u"three", 3, 1, {})};
    const auto payload = EncodeMacros(list, false);
    // The space belongs to the prefix text, as the decoder puts nothing between prefix and number.
    const testing::FakeTexts texts{{"MACRO_NEW_PREFIX", "Макро "}};
    const std::vector<MacroRecord> macros = DecodeMacros(*payload, texts);
    ASSERT_EQ(macros.size(), 3u);
    const std::u16string expected[] = {u"Макро 1", u"Макро 2", u"Макро 3"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(MacroName(macros[i]), expected[i]);
        EXPECT_EQ(macros[i].id, i + 1); // ids are payload positions + 1, whatever they were
        EXPECT_EQ(macros[i].playCount, list[i].playCount);
    }
}

struct PrefixCase
{
    const char* label;
    std::string prefix; // UTF-8, as the language file gives it
    std::u16string name;
};

class GeneratedNameTest : public ::testing::TestWithParam<PrefixCase>
{};

TEST_P(GeneratedNameTest, PrefixAndNumber)
{
    const testing::FakeTexts texts{{"MACRO_NEW_PREFIX", GetParam().prefix}};
    // The optional returned by EncodeMacros lives until the end of this full expression, so its
    // bytes are still there while DecodeMacros reads them.
    const std::vector<MacroRecord> macros = DecodeMacros(*EncodeMacros(ExampleList(), false), texts);
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_EQ(MacroName(macros[0]), GetParam().name);
}

// Each malformed UTF-8 byte in these rows becomes its own U+FFFD, and the number still follows.
// The overlong form 0xC0 0xAF is treated as two bad bytes and not as a slash. A prefix that fills
// the whole name leaves no room, so the number is cut off in too_long.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, GeneratedNameTest,
    ::testing::Values(PrefixCase{"ascii", "Macro", u"Macro1"}, PrefixCase{"cyrillic", "Макро ", u"Макро 1"},
                      PrefixCase{"outside_bmp", "\xF0\x9F\x8E\xB9", u"\U0001F3B91"},
                      PrefixCase{"malformed", "a\xFF\xC3", u"a\uFFFD\uFFFD1"},
                      PrefixCase{"overlong", "\xC0\xAF", u"\uFFFD\uFFFD1"}, PrefixCase{"empty", "", u"1"},
                      PrefixCase{"too_long", std::string(300, 'p'), std::u16string(kMaxNameChars, u'p')}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

TEST(DecodeMacros, MissingMagicIsNoMacros)
{
    Bytes payload = *EncodeMacros(ExampleList(), true);
    // Only the second magic byte is changed, so a check of the first byte alone would not be
    // enough.
    payload[1] = 0x56;
    EXPECT_TRUE(DecodeMacros(payload, kTexts).empty());
    EXPECT_EQ(MacroPayloadLength(payload), 0u);
}

struct LengthCase
{
    Bytes header;
    std::size_t length;
};

class MacroPayloadLengthTest : public ::testing::TestWithParam<LengthCase>
{};

// Shows how many bytes are to be read, judged from the first four alone: 0x22 0x00 after the magic
// means 34. A stated length below 16 is raised to the header size, while a wrong magic or a header
// too short to contain the length gives 0.
TEST_P(MacroPayloadLengthTest, BytesToRead)
{
    EXPECT_EQ(MacroPayloadLength(GetParam().header), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(Headers, MacroPayloadLengthTest,
                         ::testing::Values(LengthCase{{0xAA, 0x55, 0x22, 0x00, 1, 0, 1, 0}, 34},
                                           LengthCase{{0xAA, 0x55, 0xFF, 0xFF}, 0xFFFF},
                                           LengthCase{{0xAA, 0x55, 0x04, 0x00}, 16}, // never below the header
                                           LengthCase{{0xFF, 0xFF, 0x22, 0x00}, 0},
                                           LengthCase{{0xAA, 0x55}, 0}, LengthCase{{}, 0}));

// --- sizes and limits ----------------------------------------------------------

TEST(MacroPayloadSize, LargestListDoesNotWrapAndIsRefused)
{
    // Each record is filled to its limits, which makes this the largest list the size calculation
    // has to handle.
    std::vector<MacroRecord> macros(kMaxMacros);
    for (std::size_t i = 0; i < macros.size(); ++i) {
        macros[i].id = static_cast<uint16_t>(i + 1);
        macros[i].actionCount = kMaxActions;
        SetMacroName(macros[i], std::u16string(kMaxNameChars, u'n'));
    }
    const MacroPayloadSizes sizes = MacroPayloadSize(macros);
    // 16 + 200 + 100 * 8004 is 800616 bytes, far beyond the 16-bit length field. Cut to 16 bits it
    // would read 14184 and look like a payload that fits, so the sizes need a wider type.
    EXPECT_EQ(sizes.withoutNames, 16u + 200u + 100u * (4u + 8000u));
    EXPECT_EQ(sizes.withNames, sizes.withoutNames + 100u * 2u * 249u);
    EXPECT_FALSE(EncodeMacros(macros, false).has_value());
    // The buffer is as large as the calculated size, so a result of 0 here cannot come from a lack
    // of room.
    std::vector<uint8_t> buffer(sizes.withNames);
    EXPECT_EQ(EncodeMacrosInto(macros, true, buffer), 0u);
}

TEST(EncodeMacros, RefusesMoreThanAHundredMacrosAndShortBuffers)
{
    const std::vector<MacroRecord> tooMany(kMaxMacros + 1);
    EXPECT_FALSE(EncodeMacros(tooMany, false).has_value());

    // One byte less than the 34 the example needs. EncodeMacrosInto reports this with 0, and with
    // the exact size it returns the number of bytes written.
    std::vector<uint8_t> buffer(33);
    EXPECT_EQ(EncodeMacrosInto(ExampleList(), true, buffer), 0u);
    buffer.resize(34);
    EXPECT_EQ(EncodeMacrosInto(ExampleList(), true, buffer), 34u);
}

TEST(EncodeMacros, ActionCountAboveLimitIsCut)
{
    std::vector<MacroRecord> macros = ExampleList();
    macros[0].actionCount = 0xFFFF; // a damaged record must not read past its actions
    const MacroPayloadSizes sizes = MacroPayloadSize(macros);
    EXPECT_EQ(sizes.withoutNames, 16u + 2u + 4u + 4u * kMaxActions);
    const auto payload = EncodeMacros(macros, false);
    ASSERT_TRUE(payload.has_value());
    // With one macro the body starts at 16 + 2 = 18. The count stored there must be the cut one as
    // well, otherwise a reader would expect more actions than the payload has.
    EXPECT_EQ((*payload)[18] | ((*payload)[19] << 8), static_cast<int>(kMaxActions));
}

// --- round trips -------------------------------------------------------------

// Keys the wire carries one to one.
std::vector<uint16_t> CarriableKeys()
{
    // 0x174 stands in for the keys that share its usage, because it is the one decoding returns.
    std::vector<uint16_t> keys = {0x171, 0x172, 0x173, 0x161, 0x162, 0x15E, 0x15F, 0x163, 0x174};
    for (const keys::KeyRowDef& def : keys::kOrdinaryRows) {
        // These two rows decode as 0x036 and 0x045, so they would break the comparison in a round
        // trip.
        if (def.key != 0x136 && def.key != 0x146) {
            keys.push_back(def.key);
        }
    }
    for (const uint16_t key : keys::kMediaKeySet) {
        keys.push_back(key);
    }
    return keys;
}

// Builds records that must survive unchanged: ids follow the position and each name has at least
// one unit. It draws straight from mt19937 with %, whose sequence the standard fixes for a given
// seed, so a failing round can be repeated anywhere.
std::vector<MacroRecord> RandomMacros(std::mt19937& random, const std::vector<uint16_t>& keys,
                                      std::size_t count, std::size_t maxActions)
{
    std::vector<MacroRecord> macros(count);
    for (std::size_t i = 0; i < count; ++i) {
        MacroRecord& macro = macros[i];
        macro.id = static_cast<uint16_t>(i + 1);
        macro.playCount = static_cast<uint8_t>(1 + random() % 255);
        std::u16string name(1 + random() % 12, u'\0'); // an empty name decodes as a generated one
        for (char16_t& ch : name) {
            // Lone surrogates can occur as well, so names have to pass as plain units with no
            // check for valid UTF-16.
            ch = static_cast<char16_t>(1 + random() % 0xFFFE); // any UTF-16 unit but the terminator
        }
        SetMacroName(macro, name);
        macro.actionCount = static_cast<uint16_t>(random() % (maxActions + 1));
        for (std::size_t a = 0; a < macro.actionCount; ++a) {
            // Delays are multiples of 10 up to 40000 ms, which is 4000 steps and within the 4095
            // the wire can hold. Other values would come back rounded or held at the limit.
            macro.actions[a] = {static_cast<uint32_t>(random() % 4001) * 10, keys[random() % keys.size()],
                                static_cast<uint16_t>(random() % 2)};
        }
    }
    return macros;
}

TEST(MacroRoundTrip, ValidMacrosSurviveWithNames)
{
    std::mt19937 random(11);
    const std::vector<uint16_t> keys = CarriableKeys();
    for (int round = 0; round < 50; ++round) {
        const std::vector<MacroRecord> macros = RandomMacros(random, keys, random() % 8, 60);
        const auto payload = EncodeMacros(macros, true);
        ASSERT_TRUE(payload.has_value());
        // Starts at a value the decoder would not report for so few macros, so the 0 below proves
        // that it was written.
        std::size_t damaged = 99;
        const std::vector<MacroRecord> decoded = DecodeMacros(*payload, kTexts, &damaged);
        EXPECT_EQ(damaged, 0u);
        ASSERT_EQ(decoded, macros) << "round " << round;
    }
}

TEST(MacroRoundTrip, WithoutNamesOnlyNamesChangeAndDelaysRound)
{
    std::mt19937 random(12);
    const std::vector<uint16_t> keys = CarriableKeys();
    std::vector<MacroRecord> macros = RandomMacros(random, keys, 5, 40);
    for (MacroRecord& macro : macros) {
        for (std::size_t a = 0; a < macro.actionCount; ++a) {
            // Adds at most 9 ms, so the longest delay is 40009 ms, which still fits and rounds
            // down to 40000.
            macro.actions[a].delay += static_cast<uint32_t>(random() % 10); // off the 10 ms step
        }
    }
    const std::vector<MacroRecord> decoded = DecodeMacros(*EncodeMacros(macros, false), kTexts);
    // Has to be an ASSERT, since the loop below indexes decoded by the positions in macros.
    ASSERT_EQ(decoded.size(), macros.size());
    for (std::size_t i = 0; i < macros.size(); ++i) {
        MacroRecord expected = macros[i];
        // Builds the number as a single character, which works for up to nine macros; there are
        // five here.
        SetMacroName(expected, u"Macro" + std::u16string(1, static_cast<char16_t>(u'1' + i)));
        for (std::size_t a = 0; a < expected.actionCount; ++a) {
            expected.actions[a].delay -= expected.actions[a].delay % 10;
        }
        EXPECT_EQ(decoded[i], expected) << "macro " << i;
    }
}

} // namespace
} // namespace tarvelon::macros
