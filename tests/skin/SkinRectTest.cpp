/*
 * Runs ParseSkinRect over a table of texts, one named test per row, and checks that only a
 * position of exactly (1, 1) counts as hidden. The size plays no part in that.
 */
#include "skin/SkinRect.h"

#include <string>

#include <gtest/gtest.h>

namespace tarvelon::skin {
namespace {

struct RectCase
{
    const char* name;
    std::string text;
    SkinRect expected;
};

class SkinRectParse : public ::testing::TestWithParam<RectCase>
{};

TEST_P(SkinRectParse, ReadsFourNumbers)
{
    EXPECT_EQ(ParseSkinRect(GetParam().text), GetParam().expected);
}

// An item that is left out gives 1, while one that is present without digits gives 0: "100,40"
// ends in 1, 1 but "100,40," ends in 0, 1. Row names become test names, so they must be unique and
// hold only letters, digits or underscores.
const RectCase kRectCases[] = {
    {"Plain", "100,40,60,20", {100, 40, 60, 20}},
    {"DefaultValue", "1,1,1,1,x", {1, 1, 1, 1}},
    {"FifthItemIgnored", "5,6,7,8,99", {5, 6, 7, 8}},
    {"BlanksAroundNumbers", " 5 , 6,\t7 ,8 ", {5, 6, 7, 8}},
    {"SignedNumbers", "-5,+6,7,8", {-5, 6, 7, 8}},
    {"TrailingGarbageStopsNumber", "12px,3x,4,5", {12, 3, 4, 5}},
    {"ItemWithoutDigitsIsZero", "a,2,,4", {0, 2, 0, 4}},
    {"TwoNumbersKeepOneForTheRest", "100,40", {100, 40, 1, 1}},
    {"ThreeNumbers", "100,40,60", {100, 40, 60, 1}},
    {"TrailingCommaGivesZero", "100,40,", {100, 40, 0, 1}},
    {"EmptyIsLeftOut", "", {1, 1, 1, 1}},
    {"BlankIsLeftOut", "   ", {1, 1, 1, 1}},
    {"HugeNumberSaturates",
     "99999999999999999999,-99999999999999999999,0,0",
     {2147483647, -2147483647 - 1, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Values, SkinRectParse, ::testing::ValuesIn(kRectCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SkinRect, HiddenOnlyAtOneOne)
{
    EXPECT_TRUE((SkinRect{1, 1, 50, 50}.IsHidden()));
    EXPECT_FALSE((SkinRect{1, 2, 1, 1}.IsHidden()));
    EXPECT_FALSE((SkinRect{0, 1, 1, 1}.IsHidden()));
}

} // namespace
} // namespace tarvelon::skin
