/*
 * Checks the lookups on a macro list (where an id sits, which id sits at a place, which id is
 * free) and the fixed name buffer of a record. The list tests use records that differ in nothing
 * but their id, so a result depends on the ids and their order alone. The name test works on a
 * single record and goes through the setter, the getter and the raw buffer. The tests share no
 * state.
 */
#include "macros/MacroList.h"

#include "MacroTestData.h"

#include <gtest/gtest.h>

namespace tarvelon::macros {
namespace {

using namespace testdata;

std::vector<MacroRecord> ListWithIds(std::initializer_list<uint16_t> ids)
{
    std::vector<MacroRecord> macros;
    for (const uint16_t id : ids) {
        macros.push_back(MakeMacro(u"m", 1, id, {}));
    }
    return macros;
}

TEST(MacroList, FindPositionAndIdAt)
{
    const std::vector<MacroRecord> macros = ListWithIds({1, 3, 7});
    // Position 0 is the answer for the first macro and also for an id that is not in the list, so
    // a caller can't tell the two apart by the result: ids 2, 0 and 101 all give 0 here.
    const std::pair<uint16_t, std::size_t> positions[] = {{1, 0}, {3, 1}, {7, 2}, {2, 0}, {0, 0}, {101, 0}};
    for (const auto& [id, position] : positions) {
        EXPECT_EQ(FindMacroPosition(macros, id), position) << id;
    }
    const std::pair<std::size_t, uint16_t> ids[] = {{0, 1}, {2, 7}, {3, 0}, {1000, 0}};
    for (const auto& [position, id] : ids) {
        EXPECT_EQ(MacroIdAt(macros, position), id) << position;
    }
    EXPECT_EQ(MacroIds(macros), (std::vector<uint16_t>{1, 3, 7}));
    EXPECT_EQ(MacroIdAt({}, 0), 0);
}

struct FreeIdCase
{
    std::vector<uint16_t> ids;
    uint16_t expected;
};

class SmallestFreeMacroIdTest : public ::testing::TestWithParam<FreeIdCase>
{};

TEST_P(SmallestFreeMacroIdTest, Id)
{
    std::vector<MacroRecord> macros;
    for (const uint16_t id : GetParam().ids) {
        macros.push_back(MakeMacro(u"m", 1, id, {}));
    }
    EXPECT_EQ(SmallestFreeMacroId(macros), GetParam().expected);
}

// Gives 1 to 100 in order without one of them. A value outside that range leaves nothing out, so
// AllIdsBut(0) is the full list, for which the expected free id is 0.
std::vector<uint16_t> AllIdsBut(uint16_t missing)
{
    std::vector<uint16_t> ids;
    for (uint16_t id = 1; id <= 100; ++id) {
        if (id != missing) {
            ids.push_back(id);
        }
    }
    return ids;
}

INSTANTIATE_TEST_SUITE_P(Ids, SmallestFreeMacroIdTest,
                         ::testing::Values(FreeIdCase{{}, 1}, FreeIdCase{{1, 2, 3}, 4}, FreeIdCase{{2, 3}, 1},
                                           FreeIdCase{{3, 1, 0, 500}, 2}, FreeIdCase{AllIdsBut(100), 100},
                                           FreeIdCase{AllIdsBut(0), 0}));

TEST(MacroRecord, NameIsCutAndAlwaysTerminated)
{
    MacroRecord macro;
    EXPECT_TRUE(SetMacroName(macro, u"short"));
    EXPECT_EQ(MacroName(macro), u"short");
    EXPECT_FALSE(SetMacroName(macro, std::u16string(300, u'x')));
    EXPECT_EQ(MacroName(macro).size(), kMaxNameChars);
    EXPECT_EQ(macro.name[kMaxNameChars], u'\0');
    // A record from a damaged file without a terminator still reads as at most 249 characters.
    std::fill(std::begin(macro.name), std::end(macro.name), u'y');
    EXPECT_EQ(MacroName(macro).size(), kMaxNameChars);
}

} // namespace
} // namespace tarvelon::macros
