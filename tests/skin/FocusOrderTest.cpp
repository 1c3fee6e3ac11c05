#include "skin/FocusOrder.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::skin {
namespace {

// A corner of a keyboard as a skin places it: staggered rows, a G key beside
// Esc, and a number pad with its two tall keys and the wide 0.
const std::vector<std::pair<std::string, QRect>> kKeys = {
    {"G1", {-40, 2, 30, 20}},    {"Esc", {0, 0, 30, 24}},        {"F1", {60, 0, 30, 24}},
    {"`", {0, 40, 30, 24}},      {"1", {34, 40, 30, 24}},        {"2", {68, 40, 30, 24}},
    {"Tab", {0, 72, 44, 24}},    {"Q", {48, 72, 30, 24}},        {"W", {82, 72, 30, 24}},
    {"Caps", {0, 104, 52, 24}},  {"A", {56, 104, 30, 24}},       {"S", {90, 104, 30, 24}},
    {"Shift", {0, 136, 70, 24}}, {"Z", {74, 136, 30, 24}},       {"X", {108, 136, 30, 24}},
    {"P7", {300, 72, 30, 24}},   {"P8", {334, 72, 30, 24}},      {"P9", {368, 72, 30, 24}},
    {"P+", {402, 72, 30, 56}},   {"P4", {300, 104, 30, 24}},     {"P5", {334, 104, 30, 24}},
    {"P6", {368, 104, 30, 24}},  {"P1", {300, 136, 30, 24}},     {"P2", {334, 136, 30, 24}},
    {"P3", {368, 136, 30, 24}},  {"PEnter", {402, 136, 30, 56}}, {"P0", {300, 168, 64, 24}},
    {"P.", {368, 168, 30, 24}},
};

struct StepCase
{
    const char* from;
    Step step;
    const char* to; // empty: the arrow leads nowhere
};

class KeyNeighbours : public ::testing::TestWithParam<StepCase>
{};

TEST_P(KeyNeighbours, FollowTheKeyboard)
{
    std::vector<QRect> rects;
    std::map<std::string, std::size_t> index;
    for (const auto& [name, rect] : kKeys) {
        index[name] = rects.size();
        rects.push_back(rect);
    }
    const StepCase& c = GetParam();
    const std::optional<std::size_t> to = NeighbourKey(rects, index.at(c.from), c.step);
    EXPECT_EQ(to ? kKeys[*to].first : std::string(), std::string(c.to));
}

const StepCase kStepCases[] = {
    {"Q", Step::Right, "W"},       {"Q", Step::Left, "Tab"},
    {"Tab", Step::Left, ""},   // the edge of the keyboard
    {"Esc", Step::Left, "G1"}, // a G key beside a row, a little off its line
    {"W", Step::Right, "P7"},  // across the gap to the number pad
    {"A", Step::Up, "Q"},      // the staggered rows: nearest in x
    {"A", Step::Down, "Z"},        {"Tab", Step::Up, "`"},
    {"Caps", Step::Down, "Shift"}, {"Esc", Step::Up, ""},
    {"`", Step::Up, "Esc"},                                   // over the gap above the number row
    {"P8", Step::Down, "P5"},      {"P6", Step::Right, "P+"}, // a tall key belongs to both its rows
    {"P9", Step::Right, "P+"},     {"PEnter", Step::Up, "P+"},
    {"P+", Step::Down, "PEnter"},  {"P0", Step::Up, "P1"}, // a tie in x goes to the left key
    {"P2", Step::Down, "P0"},      {"P0", Step::Down, ""},
    {"P0", Step::Right, "P."},
};

INSTANTIATE_TEST_SUITE_P(Grid, KeyNeighbours, ::testing::ValuesIn(kStepCases),
                         [](const ::testing::TestParamInfo<StepCase>& c) {
                             return "Case" + std::to_string(c.index);
                         });

TEST(KeyNeighbours, UnknownStartLeadsNowhere)
{
    const std::vector<QRect> rects{{0, 0, 10, 10}};
    EXPECT_FALSE(NeighbourKey(rects, 1, Step::Right));
}

struct OrderCase
{
    const char* name;
    std::vector<FocusItem> items;
    std::vector<std::size_t> order;
};

class TabReadingOrder : public ::testing::TestWithParam<OrderCase>
{};

TEST_P(TabReadingOrder, PanelsThenRowsThenLeft)
{
    EXPECT_EQ(ReadingOrder(GetParam().items), GetParam().order);
}

const OrderCase kOrderCases[] = {
    {"OneRowAnyCreationOrder",
     {{0, {200, 10, 50, 20}}, {0, {0, 10, 50, 20}}, {0, {100, 10, 50, 20}}},
     {1, 2, 0}},
    // A taller control and a label-height one a few pixels lower share a row.
    {"UnevenRow", {{0, {120, 14, 40, 16}}, {0, {0, 10, 100, 30}}, {0, {0, 50, 10, 10}}}, {1, 0, 2}},
    {"RowsTopDown", {{0, {0, 60, 10, 10}}, {0, {50, 0, 10, 10}}, {0, {0, 0, 10, 10}}}, {2, 1, 0}},
    // A side panel comes after the main one, though its controls are higher up.
    {"PanelsInTurn",
     {{1, {500, 0, 10, 10}}, {0, {0, 100, 10, 10}}, {1, {500, 40, 10, 10}}, {0, {0, 50, 10, 10}}},
     {3, 1, 0, 2}},
    {"Empty", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, TabReadingOrder, ::testing::ValuesIn(kOrderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& c) {
                             return std::string(c.param.name);
                         });

} // namespace
} // namespace tarvelon::skin
