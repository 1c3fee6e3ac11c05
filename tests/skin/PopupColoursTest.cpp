/*
 * Pins down how a skin's popup colours are read: the text of one colour, the fallback for each
 * key, and the agreement between the shipped skin and the built-in defaults. Parsing either yields
 * a colour or nothing, and the reader puts the default in place of nothing, so a bad entry costs a
 * skin just that one colour.
 */
#include "skin/PopupColours.h"

#include "SkinTestSupport.h"

#include <string>

#include <gtest/gtest.h>

namespace tarvelon::skin {
namespace {

using tarvelon::testing::SkinFolder;

TEST(SkinColour, ParsesRedGreenBlueAndRefusesTheRest)
{
    struct Case
    {
        const char* value;
        std::optional<QColor> expected;
    };
    // Exactly three whole numbers from 0 to 255 are accepted, with spaces or tabs around them. A
    // value out of range is refused rather than clamped: 256,0,0 gives no colour, not 255,0,0.
    const Case cases[] = {
        {"24,29,36", QColor(24, 29, 36)},
        {" 0 , 255 ,\t7 ", QColor(0, 255, 7)},
        {"255,255,255", QColor(255, 255, 255)},
        {"256,0,0", std::nullopt},
        {"-1,0,0", std::nullopt},
        {"1,2", std::nullopt},
        {"1,2,3,4", std::nullopt},
        {"1,,3", std::nullopt},
        {"#181d24", std::nullopt},
        {"a,b,c", std::nullopt},
        {"1.5,2,3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseSkinColour(c.value), c.expected) << '"' << c.value << '"';
    }
}

TEST(PopupColoursIni, KeysOverrideDefaultsOneByOne)
{
    SkinFolder folder;
    // The key is written "window" here and "Window" in the shipped skin's test, so the lookup has
    // to ignore case.
    folder.WriteText("Main.ini", "[SCREEN]\nMain=main_bg.jpg\n"
                                 "[popup]\nwindow=1,2,3\nHighlight=200,100,50\nText=not a colour\n"
                                 "Line=300,0,0\n");
    const PopupColours read = ReadPopupColours(SkinIni(folder.Path("Main.ini")));
    const PopupColours defaults = DefaultPopupColours();
    EXPECT_EQ(read.window, QColor(1, 2, 3));
    EXPECT_EQ(read.highlight, QColor(200, 100, 50));
    // Unreadable values and keys the skin leaves out keep the shipped colours.
    EXPECT_EQ(read.text, defaults.text);
    // Line is present, but its red of 300 is out of range, so the whole entry is dropped.
    EXPECT_EQ(read.line, defaults.line);
    EXPECT_EQ(read.base, defaults.base);
    EXPECT_EQ(read.disabledText, defaults.disabledText);
}

TEST(PopupColoursIni, SkinWithoutTheSectionOrFileGetsTheDefaults)
{
    SkinFolder folder;
    folder.WriteText("Old.ini", "[SCREEN]\nMain=main_bg.jpg\n");
    const PopupColours defaults = DefaultPopupColours();
    // missing.ini is never written, so a SkinIni on a file that does not exist must still answer
    // lookups.
    for (const std::string& file : {folder.Path("Old.ini"), folder.Path("missing.ini")}) {
        const PopupColours read = ReadPopupColours(SkinIni(file));
        EXPECT_EQ(read.window, defaults.window) << file;
        EXPECT_EQ(read.highlight, defaults.highlight) << file;
        EXPECT_EQ(read.link, defaults.link) << file;
    }
}

// The shipped skin carries every colour, and the program's defaults are that skin's colours, so
// a skin without the section looks like the shipped one.
TEST(PopupColoursIni, ShippedSkinCarriesTheDefaults)
{
    const SkinIni ini(std::string(TARVELON_SOURCE_DIR) + "/resources/Skins/Main.ini");
    const PopupColours defaults = DefaultPopupColours();
    for (const char* key : {"Window", "Text", "Base", "AlternateBase", "Button", "ButtonText", "Highlight",
                            "HighlightedText", "DisabledText", "Line", "Link"}) {
        // Without this check a key absent from the shipped file would go unnoticed, because
        // ReadPopupColours would fill in the default and the comparisons below would still match.
        EXPECT_TRUE(ParseSkinColour(ini.Value(kPopupSection, key, 32)).has_value()) << key;
    }
    const PopupColours shipped = ReadPopupColours(ini);
    EXPECT_EQ(shipped.window, defaults.window);
    EXPECT_EQ(shipped.text, defaults.text);
    EXPECT_EQ(shipped.base, defaults.base);
    EXPECT_EQ(shipped.alternateBase, defaults.alternateBase);
    EXPECT_EQ(shipped.button, defaults.button);
    EXPECT_EQ(shipped.buttonText, defaults.buttonText);
    EXPECT_EQ(shipped.highlight, defaults.highlight);
    EXPECT_EQ(shipped.highlightedText, defaults.highlightedText);
    EXPECT_EQ(shipped.disabledText, defaults.disabledText);
    EXPECT_EQ(shipped.line, defaults.line);
    EXPECT_EQ(shipped.link, defaults.link);
}

} // namespace
} // namespace tarvelon::skin
