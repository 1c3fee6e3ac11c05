// The typed readers and writers of wskb.ini and the .userd files.
#include "profiles/UserDataIni.h"

#include "StoreTestSupport.h"

#include <gtest/gtest.h>

namespace tarvelon::profiles::test {
namespace {

// Runs UserLightFile and KeyColorFile against real files in the fixture's temporary folder. A
// reader is first pointed at a file that isn't there, then values go in through the setters and
// are checked both through the getters and in the raw text. The last test writes damaged text by
// hand and reads it back through the getters.
class UserDataIniTest : public TempFolderTest
{};

TEST_F(UserDataIniTest, MissingFileGivesTheDefaults)
{
    // Constructing the reader on an absent path is allowed; each getter then falls back to its own
    // default, which for a key is red with its mark set.
    const UserLightFile light(FileIn("missing.userd"));
    EXPECT_EQ(light.PresentMode(), 0);
    EXPECT_EQ(light.ModeName(2), "0");
    EXPECT_EQ(light.KeyColor(1, 44), (KeyLight{PackColor(255, 0, 0), true}));
    EXPECT_EQ(light.Tool(3), 0);
    EXPECT_EQ(light.JColor(0), 0u);
    EXPECT_EQ(light.Color(0), 0u);
    const KeyColorFile keyColor(FileIn("wskb.ini"));
    EXPECT_FALSE(keyColor.InPerKeyMode(0));
    EXPECT_FALSE(std::filesystem::exists(FileIn("wskb.ini"))) << "reading never creates the file";
}

TEST_F(UserDataIniTest, ValuesWrittenReadBackInTheirLayout)
{
    const UserLightFile light(FileIn("UserDengColor_1.userd"));
    ASSERT_TRUE(light.SetPresentMode(2));
    // The name ends in a multi-byte UTF-8 character, so this also checks that names come back byte
    // for byte.
    ASSERT_TRUE(light.SetModeName(3, "Nacht \xE2\x98\x85"));
    ASSERT_TRUE(light.SetKeyColor(2, 17, KeyLight{PackColor(1, 2, 3), false}));
    ASSERT_TRUE(light.SetTool(2, 4));
    ASSERT_TRUE(light.SetJColor(2, PackColor(10, 20, 30)));
    ASSERT_TRUE(light.SetColor(2, 0x00FF8000));
    EXPECT_EQ(light.PresentMode(), 2);
    EXPECT_EQ(light.ModeName(3), "Nacht \xE2\x98\x85");
    // PackColor puts red in the lowest byte: 1, 2, 3 becomes 0x030201, and below 10, 20, 30 (0x0A,
    // 0x14, 0x1E) becomes 0x1E140A.
    EXPECT_EQ(light.KeyColor(2, 17), (KeyLight{0x030201, false}));
    EXPECT_EQ(light.Tool(2), 4);
    EXPECT_EQ(light.JColor(2), 0x1E140Au);
    EXPECT_EQ(light.Color(2), 0x00FF8000u);

    // Both temporary vectors live until the string is built, so the pointer stays valid; the
    // explicit size is needed because the bytes have no terminator.
    const std::string text(reinterpret_cast<const char*>(ReadBytes(light.Path()).data()),
                           ReadBytes(light.Path()).size());
    EXPECT_NE(text.find("[Mode2]"), std::string::npos);
    EXPECT_NE(text.find("17=1,2,3,0"), std::string::npos) << "red, green, blue, mark";
    // 0x00FF8000 split from the low byte up: red 0x00 = 0, green 0x80 = 128, blue 0xFF = 255.
    EXPECT_NE(text.find("color=0,128,255"), std::string::npos);

    const KeyColorFile keyColor(FileIn("wskb.ini"));
    ASSERT_TRUE(keyColor.SetPerKeyMode(1, true));
    EXPECT_TRUE(keyColor.InPerKeyMode(1));
    EXPECT_FALSE(keyColor.InPerKeyMode(0));
    ASSERT_TRUE(keyColor.SetPerKeyMode(1, false));
    EXPECT_FALSE(keyColor.InPerKeyMode(1));
    const auto ini = ReadBytes(FileIn("wskb.ini"));
    EXPECT_NE(std::string(ini.begin(), ini.end()).find("[KEYCOLOR]"), std::string::npos);
}

TEST_F(UserDataIniTest, MalformedColoursReadAsTheDefault)
{
    WriteBytes(FileIn("bad.userd"), [] {
        // Entry 2 lacks fields, 3 has a channel above 255 and 4 isn't numeric, so they fall back.
        // Entry 5 shows that spaces are skipped and that a mark of 2 counts as set.
        const std::string text = "[Mode0]\n1=10,20,30,1\n2=10,20\n3=300,0,0,1\n4=a,b,c,d\n5= 7 , 8 ,9, 2\n"
                                 "jcolor=1,2\ncolor=4,5,6\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    const UserLightFile light(FileIn("bad.userd"));
    struct Case
    {
        int position;
        KeyLight expected;
    };
    const Case cases[] = {
        {1, {PackColor(10, 20, 30), true}}, {2, KeyLight{}}, {3, KeyLight{}}, {4, KeyLight{}},
        {5, {PackColor(7, 8, 9), true}},
    };
    std::vector<int> positions;
    for (const Case& c : cases) {
        EXPECT_EQ(light.KeyColor(0, c.position), c.expected) << c.position;
        // Collected in table order, because KeyColors answers in the order of the positions it is
        // given.
        positions.push_back(c.position);
    }
    // Read all at once, the entries come out the same.
    const std::vector<KeyLight> all = light.KeyColors(0, positions);
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i], cases[i].expected) << cases[i].position;
    }
    EXPECT_EQ(light.JColor(0), 0u);
    EXPECT_EQ(light.Color(0), PackColor(4, 5, 6));
}

} // namespace
} // namespace tarvelon::profiles::test
