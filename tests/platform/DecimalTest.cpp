// The atoi-like number reader behind typed numbers and numbers stored as text.
#include "platform/Decimal.h"

#include <string_view>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

TEST(ReadDecimal, ReadsAsAtoiWouldWithoutOverflowing)
{
    const std::pair<std::string_view, long long> cases[] = {
        {"", 0},
        {"abc", 0},
        {"42", 42},
        {"  7x", 7},
        {"\t\n-5", -5},
        {"+12", 12},
        {"- 3", 0},
        {"300 ms", 300},
        {"0012", 12},
        {"-", 0},
        {"1e5", 1},
        {"99999999999999999999", 1'000'000'000'000LL},
        {"-99999999999999999999", -1'000'000'000'000LL},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ReadDecimal(text), value) << '"' << text << '"';
}

} // namespace
} // namespace tarvelon::platform
