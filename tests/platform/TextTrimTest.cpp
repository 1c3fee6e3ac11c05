// Cutting blanks around values read from files.
#include "platform/TextTrim.h"

#include <string_view>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

TEST(TextTrim, CutsOnlyTheNamedBlanksAtTheEnds)
{
    struct Case
    {
        std::string_view text;
        std::string_view blanks;
        std::string_view start, end, both;
    };
    const Case cases[] = {
        {"", kSpaceAndTab, "", "", ""},
        {" \t ", kSpaceAndTab, "", "", ""},
        {"a", kSpaceAndTab, "a", "a", "a"},
        {" \ta b\t ", kSpaceAndTab, "a b\t ", " \ta b", "a b"},
        // CR and form feed are text unless a format names them.
        {"\ra\r", kSpaceAndTab, "\ra\r", "\ra\r", "\ra\r"},
        {"\f a \r\v", " \t\r\v\f", "a \r\v", "\f a", "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimStart(c.text, c.blanks), c.start) << '"' << c.text << '"';
        EXPECT_EQ(TrimEnd(c.text, c.blanks), c.end) << '"' << c.text << '"';
        EXPECT_EQ(Trim(c.text, c.blanks), c.both) << '"' << c.text << '"';
    }
}

TEST(TextTrim, KeepsAViewIntoTheText)
{
    // Readers turn the result back into offsets of the text they hold.
    constexpr std::string_view text = "  key = value  ";
    const std::string_view kept = Trim(text);
    EXPECT_EQ(kept.data() - text.data(), 2);
    const std::string_view blank = TrimStart(text.substr(0, 2));
    EXPECT_EQ(blank.data(), text.data() + 2);
    EXPECT_TRUE(blank.empty());
}

} // namespace
} // namespace tarvelon::platform
