/*
 * Feeds small INI texts to SkinIni and checks the picture paths, rectangles and link it gives
 * back. The fixture's Write stores the text under one file name and opens it at once, so a test
 * that calls it several times reuses that file. Expected paths are built by the same SkinFolder;
 * the last test passes a reader function instead and uses no file.
 */
#include "skin/SkinIni.h"

#include "SkinTestSupport.h"

#include <string>

#include <gtest/gtest.h>

namespace tarvelon::skin {
namespace {

using tarvelon::testing::SkinFolder;

class SkinIniFile : public ::testing::Test
{
protected:
    SkinIni Write(const std::string& text)
    {
        m_folder.WriteText("Dialog.ini", text);
        return SkinIni(m_folder.Path("Dialog.ini"));
    }
    SkinFolder m_folder;
};

TEST_F(SkinIniFile, PicturesResolveInTheIniFolder)
{
    const SkinIni ini = Write("[SCREEN]\nMain=back.bmp\nMask=shape.bmp\n");
    EXPECT_EQ(ini.Folder(), m_folder.Path(""));
    EXPECT_EQ(ini.BackgroundPath(), m_folder.Path("back.bmp"));
    EXPECT_EQ(ini.MaskPath(), m_folder.Path("shape.bmp"));
}

TEST_F(SkinIniFile, MaskFallsBackToBackgroundWhenMissingOrEmpty)
{
    // The mask key is left out in the first text and has an empty value in the second.
    for (const char* text : {"[SCREEN]\nMain=back.bmp\n", "[SCREEN]\nMain=back.bmp\nMask=\n"}) {
        const SkinIni ini = Write(text);
        EXPECT_EQ(ini.MaskPath(), m_folder.Path("back.bmp")) << text;
    }
}

TEST_F(SkinIniFile, EmptyBackgroundCountsAsAbsent)
{
    EXPECT_EQ(Write("[SCREEN]\nMain=\n").BackgroundPath(), std::nullopt);
    EXPECT_EQ(Write("").BackgroundPath(), std::nullopt);
    // A file that does not exist reads like an empty one: no value and no error.
    EXPECT_EQ(SkinIni(m_folder.Path("missing.ini")).BackgroundPath(), std::nullopt);
}

TEST_F(SkinIniFile, BackslashesInNamesBecomeFolders)
{
    // The doubled backslash is C++ escaping; the INI holds a single one.
    EXPECT_EQ(Write("[SCREEN]\nMain=sub\\back.bmp\n").BackgroundPath(), m_folder.Path("sub/back.bmp"));
}

TEST_F(SkinIniFile, LongPictureNameIsCutAt2047)
{
    const std::string longName(3000, 'a');
    // The limit applies to the value alone, as the folder in front comes on top of the 2047
    // characters.
    const SkinIni ini = Write("[SCREEN]\nMain=" + longName + "\n");
    EXPECT_EQ(ini.BackgroundPath(), m_folder.Path(std::string(2047, 'a')));
}

TEST_F(SkinIniFile, RectanglesFollowIniRules)
{
    // The text starts with a UTF-8 byte order mark, which must not hide the first section.
    const SkinIni ini = Write("\xEF\xBB\xBF[buttoninfo]\ncontrol_ok = 100,40,60,20\nCONTROL_OK=5,5,5,5\n"
                              "[BUTTONINFO2]\nUP_ARROW_LEFT1=\"7,8,9,10\"\n");
    // Case-insensitive names, the first entry wins, quotes are taken off.
    EXPECT_EQ(ini.Rect(kButtonSection, "CONTROL_OK"), (SkinRect{100, 40, 60, 20}));
    EXPECT_EQ(ini.Rect(kFrameSection, "UP_ARROW_LEFT1"), (SkinRect{7, 8, 9, 10}));
    EXPECT_EQ(ini.Rect(kButtonSection, "CONTROL_CANCEL"), SkinRect{});
    // The key exists, but only in the other section, so the lookup must not cross over.
    EXPECT_EQ(ini.Rect(kFrameSection, "CONTROL_OK"), SkinRect{});
}

TEST_F(SkinIniFile, LinkHasAFallback)
{
    EXPECT_EQ(Write("[SCREEN]\nLink=https://example.org/x\n").Link("fallback"), "https://example.org/x");
    EXPECT_EQ(Write("[SCREEN]\n").Link("fallback"), "fallback");
}

TEST_F(SkinIniFile, ReaderCanBeReplaced)
{
    // The reader answers with the section and key it was asked for, so the resulting path shows
    // both.
    const SkinIni ini("/nowhere/Main.ini",
                      [](const std::string&, std::string_view section, std::string_view key, std::string_view,
                         int) { return std::string(section) + ":" + std::string(key); });
    EXPECT_EQ(ini.BackgroundPath(), "/nowhere/SCREEN:Main");
}

} // namespace
} // namespace tarvelon::skin
