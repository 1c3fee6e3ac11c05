// Payloads read from the keyboard are outside input: every count, offset and
// length may lie. Only whole macros come back, and nothing is read outside
// the bytes handed in (the sanitizer builds and the fuzz target check that).
#include "FakeTexts.h"
#include "LittleEndian.h"
#include "MacroTestData.h"
#include "macros/MacroCodec.h"

#include <functional>

#include <gtest/gtest.h>

namespace tarvelon::macros {
namespace {

using namespace testdata;
using Bytes = std::vector<uint8_t>;

const testing::FakeTexts kTexts{{"MACRO_NEW_PREFIX", "M"}};

// Three macros with names; bodies at 22, 36 and 50 (each 4 + 2 x 4 + 2 bytes),
// total length 64.
Bytes ValidPayload()
{
    const std::vector<MacroRecord> macros = {
        MakeMacro(u"a", 1, 1, {Press(0x01E, 10), Release(0x01E, 20)}),
        MakeMacro(u"b", 2, 2, {Press(0x030, 10), Release(0x030, 20)}),
        MakeMacro(u"c", 3, 3, {Press(0x02E, 10), Release(0x02E, 20)}),
    };
    return *EncodeMacros(macros, true);
}

using testing::PutU16;

struct DamageCase
{
    const char* label;
    std::function<void(Bytes&)> damage;
    std::vector<uint16_t> ids; // ids of the macros that come back whole
    std::size_t damaged;
};

class DamagedPayloadTest : public ::testing::TestWithParam<DamageCase>
{};

TEST_P(DamagedPayloadTest, WholeMacrosOnly)
{
    const DamageCase& c = GetParam();
    Bytes payload = ValidPayload();
    ASSERT_EQ(payload.size(), 64u);
    c.damage(payload);
    // Hand the decoder an exact-size copy so that any read past the end is caught by ASan.
    const auto exact = std::make_unique<uint8_t[]>(payload.size());
    std::copy(payload.begin(), payload.end(), exact.get());

    std::size_t damaged = 0;
    const std::vector<MacroRecord> macros = DecodeMacros({exact.get(), payload.size()}, kTexts, &damaged);
    std::vector<uint16_t> ids;
    for (const MacroRecord& macro : macros) {
        ids.push_back(macro.id);
        ASSERT_EQ(macro.actionCount, 2u);
        EXPECT_EQ(macro.playCount, macro.id);
        EXPECT_EQ(MacroName(macro), std::u16string(1, static_cast<char16_t>(u'a' + macro.id - 1)));
    }
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(damaged, c.damaged);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedPayloadTest,
    ::testing::Values(
        DamageCase{"intact", [](Bytes&) {}, {1, 2, 3}, 0},
        DamageCase{"truncated_header", [](Bytes& b) { b.resize(10); }, {}, 0},
        DamageCase{"header_only", [](Bytes& b) { b.resize(16); }, {}, 3},
        DamageCase{"offset_table_cut", [](Bytes& b) { b.resize(19); }, {}, 3},
        DamageCase{"read_cut_in_second_body", [](Bytes& b) { b.resize(40); }, {1}, 2},
        DamageCase{"read_cut_in_last_name", [](Bytes& b) { b.resize(63); }, {1, 2}, 1},
        DamageCase{"length_ends_after_second_body", [](Bytes& b) { PutU16(b, 2, 50); }, {1, 2}, 1},
        DamageCase{"length_ends_in_second_name", [](Bytes& b) { PutU16(b, 2, 49); }, {1}, 2},
        DamageCase{"length_lies_below_header", [](Bytes& b) { PutU16(b, 2, 3); }, {}, 3},
        DamageCase{"length_lies_long", [](Bytes& b) { PutU16(b, 2, 0xFFFF); }, {1, 2, 3}, 0},
        DamageCase{"bytes_past_length_ignored", [](Bytes& b) { b.resize(200, 0xEE); }, {1, 2, 3}, 0},
        DamageCase{"count_lies_low", [](Bytes& b) { PutU16(b, 4, 1); }, {1}, 0},
        DamageCase{"count_lies_high", [](Bytes& b) { PutU16(b, 4, 3000); }, {}, kMaxMacros},
        // The longer offset table covers the first body; the fourth offset reads its first bytes.
        DamageCase{"count_one_more", [](Bytes& b) { PutU16(b, 4, 4); }, {2, 3}, 2},
        DamageCase{"offset_past_end", [](Bytes& b) { PutU16(b, 18, 0xFFF0); }, {1, 3}, 1},
        DamageCase{"offset_at_last_bytes", [](Bytes& b) { PutU16(b, 18, 62); }, {1, 3}, 1},
        DamageCase{"offset_into_header", [](Bytes& b) { PutU16(b, 16, 4); }, {2, 3}, 1},
        DamageCase{"offset_into_table", [](Bytes& b) { PutU16(b, 16, 20); }, {2, 3}, 1},
        DamageCase{"action_count_above_limit", [](Bytes& b) { PutU16(b, 22, 2001); }, {2, 3}, 1},
        DamageCase{"action_count_past_end", [](Bytes& b) { PutU16(b, 50, 4); }, {1, 2}, 1},
        DamageCase{"action_count_huge", [](Bytes& b) { PutU16(b, 36, 0xFFFF); }, {1, 3}, 1},
        DamageCase{"name_past_end", [](Bytes& b) { b[53] = 2; }, {1, 2}, 1},
        DamageCase{"name_length_max", [](Bytes& b) { b[53] = 0xFF; }, {1, 2}, 1}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

TEST(DamagedPayload, BodiesMayShareBytesWithoutHarm)
{
    Bytes payload = ValidPayload();
    PutU16(payload, 20, 22); // the third macro points at the first body
    const std::vector<MacroRecord> macros = DecodeMacros(payload, kTexts);
    ASSERT_EQ(macros.size(), 3u);
    EXPECT_EQ(macros[2].id, 3u);
    EXPECT_EQ(MacroName(macros[2]), u"a");
}

TEST(DamagedPayload, LongNameIsCutToTheRecord)
{
    // One body whose name length byte says 255 characters, all present.
    Bytes payload = {0xAA, 0x55, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 18, 0, 0, 0, 1, 255};
    for (int i = 0; i < 255; ++i) {
        payload.push_back('z');
        payload.push_back(0);
    }
    PutU16(payload, 2, static_cast<uint16_t>(payload.size()));
    const std::vector<MacroRecord> macros = DecodeMacros(payload, kTexts);
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_EQ(MacroName(macros[0]), std::u16string(kMaxNameChars, u'z'));
    EXPECT_EQ(macros[0].name[kMaxNameChars], u'\0');
}

TEST(DamagedPayload, OnlyTheFirstHundredMacrosAreRead)
{
    std::vector<MacroRecord> list(kMaxMacros);
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].id = static_cast<uint16_t>(i + 1);
    }
    Bytes payload = *EncodeMacros(list, false);
    // Claim one macro more, whose offset (the first body byte) points at a valid empty body.
    PutU16(payload, 4, 101);
    const std::vector<MacroRecord> macros = DecodeMacros(payload, kTexts);
    EXPECT_LE(macros.size(), kMaxMacros);
}

} // namespace
} // namespace tarvelon::macros
