// The shipped light-mode template gives all four user light modes a name and a
// colour for every key the program reads, in the layout the readers expect.
#include "platform/IniFile.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::language {
namespace {

const std::filesystem::path kTemplate =
    std::filesystem::path(TARVELON_SOURCE_DIR) / "resources" / "Skins" / "UserDengColor_3.userd";

// Colour positions of the 104 grid keys (199, the right Windows key, has no colour memory but
// still has its entry), then G1-G5 and Fn.
constexpr int kPositions[] = {
    61,  86, 84, 63, 43, 64, 65, 66,  48,  67,  68,  69,  88,  87,  49,  50,  41, 44,  62,  45,  47,  85,
    42,  83, 46, 82, 21, 22, 23, 24,  25,  26,  27,  28,  29,  30,  73,  0,   33, 40,  103, 31,  32,  51,
    52,  53, 70, 71, 20, 89, 90, 91,  1,   2,   3,   4,   5,   6,   7,   8,   9,  10,  11,  12,  14,  16,
    34,  54, 35, 55, 36, 56, 95, 115, 114, 116, 15,  60,  106, 100, 108, 80,  93, 102, 104, 101, 199, 97,
    98,  99, 77, 78, 79, 57, 58, 59,  118, 37,  109, 119, 38,  39,  107, 110, 74, 94,  75,  96,  76, // G1-G5
    105,                                                                                             // Fn
};

// Parses "n,n,n" or "n,n,n,n" with every number 0-255; nullopt otherwise.
std::optional<std::vector<int>> ParseNumbers(std::string_view text, std::size_t count)
{
    std::vector<int> numbers;
    while (true) {
        int value = -1;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || value < 0 || value > 255) {
            return std::nullopt;
        }
        numbers.push_back(value);
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (text.empty()) {
            break;
        }
        if (text.front() != ',') {
            return std::nullopt;
        }
        text.remove_prefix(1);
    }
    if (numbers.size() != count) {
        return std::nullopt;
    }
    return numbers;
}

class UserdTemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_document = platform::IniDocument::Load(kTemplate);
        ASSERT_TRUE(m_document.has_value());
    }
    std::optional<platform::IniDocument> m_document;
};

TEST_F(UserdTemplateTest, StartsWithTheFirstModeAndNamesAllFour)
{
    EXPECT_EQ(m_document->Find("PRESENTMODE", "mode"), "0");
    for (const std::string_view index : {"0", "1", "2", "3"}) {
        const auto name = m_document->Find("MODENAME", index);
        ASSERT_TRUE(name.has_value()) << index;
        EXPECT_FALSE(name->empty()) << index;
    }
}

TEST_F(UserdTemplateTest, EveryModeColoursEveryKey)
{
    ASSERT_EQ(std::size(kPositions), 110u);
    for (int mode = 0; mode < 4; ++mode) {
        const std::string section = "Mode" + std::to_string(mode);
        SCOPED_TRACE(section);
        const auto tool = m_document->Find(section, "tool");
        EXPECT_TRUE(tool == "0" || tool == "1");
        const auto base = ParseNumbers(m_document->Find(section, "jcolor").value_or(""), 3);
        ASSERT_TRUE(base.has_value());
        EXPECT_TRUE(ParseNumbers(m_document->Find(section, "color").value_or(""), 3).has_value());

        for (const int position : kPositions) {
            const auto entry =
                ParseNumbers(m_document->Find(section, std::to_string(position)).value_or(""), 4);
            ASSERT_TRUE(entry.has_value()) << "position " << position;
            const bool isBase =
                (*entry)[0] == (*base)[0] && (*entry)[1] == (*base)[1] && (*entry)[2] == (*base)[2];
            // The mark says "shows the base colour"; the program recomputes it the same way.
            EXPECT_EQ((*entry)[3], isBase ? 1 : 0) << "position " << position;
        }
    }
}

} // namespace
} // namespace tarvelon::language
