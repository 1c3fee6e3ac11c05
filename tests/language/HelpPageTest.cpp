// The shipped help page opens offline: everything it shows is inside the file.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

const std::filesystem::path kHelpPage =
    std::filesystem::path(TARVELON_SOURCE_DIR) / "resources" / "Help" / "index.html";

std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HelpPageTest, LoadsNothingFromOutside)
{
    const std::string page = ReadAll(kHelpPage);
    ASSERT_FALSE(page.empty());
    // Links the reader may follow are fine; what the page itself loads is not.
    for (const std::string_view loader : {"<link", "<script", "<img", "<iframe", "@import", "url(", "src="}) {
        EXPECT_EQ(page.find(loader), std::string::npos) << loader;
    }
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
}

} // namespace
