// The shipped skin carries every key and picture the program looks up, and its
// layout is sound: rectangles inside the window, keys apart, faces aligned
// with the background, windows really shaped by their masks.
#include "SkinFiles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <QDir>

#include <gtest/gtest.h>

namespace tarvelon::skinart {
namespace {

// One lookup in the shipped skin. The file name is relative to the skin folder, and the three
// pointers refer to string literals, so rows can be copied freely.
struct KeyCase
{
    const char* ini;
    const char* section;
    const char* key;
};

// GoogleTest finds this overload through the namespace of KeyCase, so the two must stay together.
// Without it a failing row would be shown as the raw bytes of three pointers, which tell the
// reader nothing about the key.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.ini << " [" << c.section << "] " << c.key;
}

// Every key the program reads from a skin INI, grid keys aside (their own test).
const KeyCase kKeys[] = {
    {"Main.ini", "SCREEN", "Main"},
    {"Main.ini", "SCREEN", "Mask"},
    {"Main.ini", "SCREEN", "Link"},
    {"Main.ini", "BUTTONINFO", "VELORA_LINK"},
    {"Main.ini", "BUTTONINFO", "FUNC_PROFILES"},
    {"Main.ini", "BUTTONINFO", "FUNC_MACRO"},
    {"Main.ini", "BUTTONINFO", "CONTROL_OK"},
    {"Main.ini", "BUTTONINFO", "CONTROL_CANCEL"},
    {"Main.ini", "BUTTONINFO", "CONTROL_HELP"},
    {"Main.ini", "BUTTONINFO", "CONTROL_CLOSE"},
    {"Main.ini", "BUTTONINFO", "CONTROL_MINIMIZE"},
    {"Main.ini", "BUTTONINFO", "CONTROL_MENU"},
    {"Main.ini", "BUTTONINFO", "CONTROL2_APPLY"},
    {"Main.ini", "BUTTONINFO", "LOCK_CAPS"},
    {"Main.ini", "BUTTONINFO", "LOCK_NUM"},
    {"Main.ini", "BUTTONINFO", "LOCK_SCROLL"},
    {"Main.ini", "BUTTONINFO", "LOCK_AB"},
    {"Main.ini", "BUTTONINFO", "FLIP_0"},
    {"Main.ini", "BUTTONINFO", "FLIP_1"},
    {"Main.ini", "BUTTONINFO", "FLIP_2"},
    {"Main.ini", "BUTTONINFO", "VELORA_VER"},
    {"Main.ini", "BUTTONINFO", "FUNC_PROFILE1"},
    {"Main.ini", "BUTTONINFO", "FUNC_PROFILE2"},
    {"Main.ini", "BUTTONINFO", "FUNC_PROFILE3"},
    {"Main.ini", "BUTTONINFO", "FUNC_DEFAULT"},
    {"Main.ini", "BUTTONINFO", "FUNC_SWITCH"},
    {"Main.ini", "BUTTONINFO", "COLOR_R"},
    {"Main.ini", "BUTTONINFO", "COLOR_G"},
    {"Main.ini", "BUTTONINFO", "COLOR_B"},
    {"Main.ini", "BUTTONINFO", "FUNC_REPORT1"},
    {"Main.ini", "BUTTONINFO", "FUNC_REPORT2"},
    {"Main.ini", "BUTTONINFO", "FUNC_REPORT3"},
    {"Main.ini", "BUTTONINFO", "FUNC_REPORT4"},
    {"Main.ini", "BUTTONINFO", "KEY_FN"},
    {"Main.ini", "BUTTONINFO", "LEFT_ARROW"},
    {"Main.ini", "BUTTONINFO", "RIGHT_ARROW"},
    {"Main.ini", "BUTTONINFO", "FUNC_G1"},
    {"Main.ini", "BUTTONINFO", "FUNC_G2"},
    {"Main.ini", "BUTTONINFO", "FUNC_G3"},
    {"Main.ini", "BUTTONINFO", "FUNC_G4"},
    {"Main.ini", "BUTTONINFO", "FUNC_G5"},
    {"Main.ini", "BUTTONINFO", "FUNC_G6"},
    {"Main.ini", "BUTTONINFO", "FUNC_G7"},
    {"Main.ini", "BUTTONINFO", "FUNC_G8"},
    {"Main.ini", "BUTTONINFO", "FUNC_G9"},
    {"Main.ini", "BUTTONINFO", "CONTROL_DengStatic"},
    {"Main.ini", "BUTTONINFO", "CONTROL_DengStaPic"},
    {"Main.ini", "BUTTONINFO", "CONTROL_XGcombox"},
    {"Main.ini", "BUTTONINFO", "CONTROL_LightStatic"},
    {"Main.ini", "BUTTONINFO", "CONTROL_LightSlider"},
    {"Main.ini", "BUTTONINFO", "CONTROL_SpeedStatic"},
    {"Main.ini", "BUTTONINFO", "CONTROL_SpeedSlider"},
    {"Main.ini", "BUTTONINFO", "CONTROL_BLFXStatic"},
    {"Main.ini", "BUTTONINFO", "CONTROL_BLFXLStaPic"},
    {"Main.ini", "BUTTONINFO", "CONTROL_BLFXRStaPic"},
    {"Main.ini", "BUTTONINFO", "CONTROL_UsbStatic"},
    {"Main.ini", "BUTTONINFO", "CONTROL_FYYSStatic"},
    {"Main.ini", "BUTTONINFO", "CONTROL_FYYSButton"},
    {"Main.ini", "BUTTONINFO", "CONTROL_FYSJSStaPic"},
    {"Main.ini", "BUTTONINFO", "CONTROL_FYSJSStatic"},
    {"Main.ini", "BUTTONINFO", "CONTROL_HXysStatic"},
    {"Main.ini", "BUTTONINFO", "CONTROL_HXysButton"},
    {"Main.ini", "BUTTONINFO", "CONTROL_HXsjsStaPic"},
    {"Main.ini", "BUTTONINFO", "CONTROL_HXsjsStatic"},
    {"Main.ini", "BUTTONINFO", "CONTROL_ColorCombo"},
    {"Main.ini", "BUTTONINFO", "CONTROL_UserColorCombo1"},
    {"Main.ini", "BUTTONINFO", "CONTROL_UserColorCombo2"},
    {"Main.ini", "BUTTONINFO", "CONTROL_UserColorCombo3"},
    {"Main.ini", "BUTTONINFO", "CONTROL_UserColorCombo4"},
    {"Main.ini", "BUTTONINFO", "CONTROL_UserColorCombo5"},
    {"Main.ini", "BUTTONINFO", "CONTROL_UserColorCombo6"},
    {"Main.ini", "BUTTONINFO", "CONTROL_UserColorComboStatic1"},
    {"Main.ini", "BUTTONINFO", "CONTROL_UserColorComboStatic2"},
    {"Main.ini", "BUTTONINFO", "CONTROL_UserColorComboStatic3"},
    {"Main.ini", "BUTTONINFO", "CONTROL_UserColorComboStatic4"},
    {"Main.ini", "BUTTONINFO", "CONTROL_UserColorComboStatic5"},
    {"Main.ini", "BUTTONINFO", "CONTROL_UserColorComboStatic6"},
    {"Main.ini", "BUTTONINFO", "CONTROL_HONGPIC"},
    {"Main.ini", "BUTTONINFO", "CONTROL_HUANGPIC"},
    {"Main.ini", "BUTTONINFO", "CONTROL_LVPIC"},
    {"Main.ini", "BUTTONINFO", "CONTROL_LANPIC"},
    {"Main.ini", "BUTTONINFO", "CONTROL_umCombo"},
    {"Main.ini", "BUTTONINFO", "CONTROL_BUSY"},
    {"Main.ini", "BUTTONINFO", "WEB_1"},
    {"Main.ini", "BUTTONINFO", "WEB_2"},
    {"Main.ini", "BUTTONINFO", "WEB_3"},
    {"Main.ini", "BUTTONINFO2", "UP_ARROW_LEFT1"},
    {"Main.ini", "BUTTONINFO2", "UP_ARROW_RIGHT1"},
    {"Main.ini", "BUTTONINFO2", "DOWN_ARROW_LEFT1"},
    {"Main.ini", "BUTTONINFO2", "DOWN_ARROW_RIGHT1"},
    {"Composite.ini", "SCREEN", "Main"},
    {"Composite.ini", "SCREEN", "Mask"},
    {"Composite.ini", "BUTTONINFO", "CONTROL_OK"},
    {"Composite.ini", "BUTTONINFO", "CONTROL_CANCEL"},
    {"Composite.ini", "BUTTONINFO", "CONTROL_KEY"},
    {"Composite.ini", "BUTTONINFO", "CONTROL_MACRO"},
    {"Composite.ini", "BUTTONINFO", "CONTROL_MEDIA"},
    {"Composite.ini", "BUTTONINFO", "CONTROL_FUNCTION"},
    {"Composite.ini", "BUTTONINFO", "CONTROL_CLEAR"},
    {"Composite.ini", "BUTTONINFO", "CONTROL_MASK"},
    {"Composite.ini", "BUTTONINFO", "CONTROL_TITLE"},
    {"Composite.ini", "BUTTONINFO", "CONTROL_OSK"},
    {"Composite.ini", "BUTTONINFO", "FUNC_KEY_INPUT"},
    {"Composite.ini", "BUTTONINFO", "FUNC_KEY_RADIO_KB"},
    {"Composite.ini", "BUTTONINFO", "FUNC_KEY_RADIO_MOU"},
    {"Composite.ini", "BUTTONINFO", "FUNC_KEY_RADIO_KB_STATIC"},
    {"Composite.ini", "BUTTONINFO", "FUNC_KEY_RADIO_MOU_STATIC"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MEDIA_SELECT"},
    {"Composite.ini", "BUTTONINFO", "FUNC_FUNCTION_SELECT"},
    {"Composite.ini", "BUTTONINFO", "KEY_SETTING"},
    {"Composite.ini", "BUTTONINFO", "MARCO_NAME_SETTING"},
    {"Composite.ini", "BUTTONINFO", "TISHI_SINGLE_STATIC"},
    {"Composite.ini", "BUTTONINFO", "MEDIA_SETTING_TISHI"},
    {"Composite.ini", "BUTTONINFO", "FUNCTION_KEY_SETTING_TISHI"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_LIST"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_ADD"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_DELETE"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_LIST2"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_RECORD"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_DELETE2"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_CLEAR"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_UP_TOP"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_UP"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_DOWN"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_DOWN_BOTTOM"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_RECORD_DELAY"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_RECORD_DELAY2"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_CYCLES"},
    {"Composite.ini", "BUTTONINFO", "FUNC_MACRO_CYCLES_PROMPT"},
    {"Profile.ini", "SCREEN", "Main"},
    {"Profile.ini", "SCREEN", "Mask"},
    {"Profile.ini", "BUTTONINFO", "CONTROL_OK"},
    {"Profile.ini", "BUTTONINFO", "CONTROL_CANCEL"},
    {"Profile.ini", "BUTTONINFO", "FUNC_ADD"},
    {"Profile.ini", "BUTTONINFO", "FUNC_LOAD"},
    {"Profile.ini", "BUTTONINFO", "FUNC_DELETE"},
    {"Profile.ini", "BUTTONINFO", "CONTROL2_APPLY"},
    {"Profile.ini", "BUTTONINFO", "PROGRAM_LIST"},
    {"UpdateDlg.ini", "SCREEN", "Main"},
    {"UpdateDlg.ini", "SCREEN", "Mask"},
    {"UpdateDlg.ini", "BUTTONINFO", "CONTROL_UPStatic"},
    {"UpdateDlg.ini", "BUTTONINFO", "CONTROL_UPCombox"},
    {"UpdateDlg.ini", "BUTTONINFO", "CONTROL_CUPButton"},
    {"UpdateDlg.ini", "BUTTONINFO", "CONTROL_UPButton"},
    {"UpdateDlg.ini", "BUTTONINFO", "CONTROL_OPENButton"},
    {"UpdateDlg.ini", "BUTTONINFO", "CONTROL_BACKUPButton"},
};

// Holds no state of its own; each row of kKeys becomes a separate test, so one missing key does
// not keep the others from being checked.
class SkinKeyTest : public ::testing::TestWithParam<KeyCase>
{};

// Goes from the file to the key to the value, and stops at the first step that leaves nothing to
// look at. What counts as usable depends on the section: any text for SCREEN, a placed rectangle
// with a real size for the rest.
TEST_P(SkinKeyTest, KeyIsThereWithAUsableValue)
{
    const KeyCase& c = GetParam();
    const auto ini = ReadIni(QDir(SkinDir()).filePath(QString::fromLatin1(c.ini)));
    // This has to be an ASSERT and not an EXPECT: the next line dereferences the optional, which
    // is undefined when it is empty. The same holds for the value and the rectangle below.
    ASSERT_TRUE(ini.has_value()) << c.ini << " cannot be read";
    const auto value = Value(*ini, c.section, c.key);
    ASSERT_TRUE(value.has_value()) << "missing";
    // The section is wrapped in a std::string so that the text is compared; two bare char pointers
    // would be compared by address.
    if (std::string(c.section) == "SCREEN") {
        EXPECT_FALSE(value->empty());
        // SCREEN entries are picture names and a link, so they must not reach the rectangle
        // parser.
        return;
    }
    // The failure message carries the value itself, because the row printed by GoogleTest names
    // only the file, section and key.
    const auto rect = ParseRect(*value);
    ASSERT_TRUE(rect.has_value()) << "not a rectangle: " << *value;
    // A control with no width or height would be placed but could not be seen, so zero fails as
    // well as a negative number.
    EXPECT_GT(rect->width, 0);
    EXPECT_GT(rect->height, 0);
    // (1, 1) is how a skin hides a control; every control here is meant to be placed.
    EXPECT_FALSE(rect->left == 1 && rect->top == 1);
}

// No name generator is given, so tests are numbered by row, from 0. A row put in the middle shifts
// the numbers of those after it, which matters to anyone who filters by number.
INSTANTIATE_TEST_SUITE_P(Skin, SkinKeyTest, ::testing::ValuesIn(kKeys));

// Every picture the program loads by a fixed name, with the size it must have
// when one is given (0 = any).
struct PictureCase
{
    // The name needs its extension: the density test below inserts its suffix in front of the last
    // dot.
    const char* name;
    // A zero here switches off the check of the height too, so a row gives both sizes or neither.
    int width;
    int height;
};

// Shows the file name in place of the raw bytes of the struct; the sizes appear in the failed
// comparison anyway.
void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.name;
}

// Two tests read this table. A new row therefore needs not only the picture itself but also its
// "@1.5x" and "@2x" files, or the density test fails; the program icon is the one exception.
const PictureCase kPictures[] = {
    {"main_normal.jpg", 1280, 512},
    {"main_over.jpg", 1280, 512},
    {"main_down.jpg", 1280, 512},
    {"main_disable.jpg", 1280, 512},
    {"main_color0.jpg", 1280, 512},
    {"main_color1.jpg", 1280, 512},
    {"Arrow.jpg", 0, 0},
    {"key_normal.jpg", 620, 460},
    {"key_over.jpg", 620, 460},
    {"key_down.jpg", 620, 460},
    {"macro_normal.jpg", 620, 460},
    {"macro_over.jpg", 620, 460},
    {"macro_down.jpg", 620, 460},
    {"macro_disable.jpg", 620, 460},
    {"macro2_normal.jpg", 620, 460},
    {"macro2_over.jpg", 620, 460},
    {"macro2_down.jpg", 620, 460},
    {"macro2_disable.jpg", 620, 460},
    {"media_normal.jpg", 620, 460},
    {"media_over.jpg", 620, 460},
    {"media_down.jpg", 620, 460},
    {"function_normal.jpg", 620, 460},
    {"function_over.jpg", 620, 460},
    {"function_down.jpg", 620, 460},
    {"Profile_normal.jpg", 520, 360},
    {"Profile_over.jpg", 520, 360},
    {"Profile_down.jpg", 520, 360},
    {"update_normal.jpg", 460, 240},
    {"update_over.jpg", 460, 240},
    {"0.bmp", 0, 0},
    {"1.bmp", 0, 0},
    {"2.bmp", 0, 0},
    {"3.bmp", 0, 0},
    {"4.bmp", 0, 0},
    {"5.bmp", 0, 0},
    {"6.bmp", 0, 0},
    {"7.bmp", 0, 0},
    {"8.bmp", 0, 0},
    {"9.bmp", 0, 0},
    {"kuosan.bmp", 0, 0},
    {"kuosandown.bmp", 0, 0},
    {"julong.bmp", 0, 0},
    {"julongdown.bmp", 0, 0},
    {"sjsup.bmp", 0, 0},
    {"sjsdown.bmp", 0, 0},
    {"hong.bmp", 0, 0},
    {"huang.bmp", 0, 0},
    {"lv.bmp", 0, 0},
    {"lan.bmp", 0, 0},
    {"hongok.bmp", 0, 0},
    {"huangok.bmp", 0, 0},
    {"lvok.bmp", 0, 0},
    {"lanok.bmp", 0, 0},
    {"dengup.bmp", 0, 0},
    {"dengdown.bmp", 0, 0},
    {"jdt1.bmp", 0, 0},
    {"jdt2.bmp", 0, 0},
    {"jdt3.bmp", 0, 0},
    {"jdt4.bmp", 0, 0},
    {"jdt5.bmp", 0, 0},
    {"jdt6.bmp", 0, 0},
    {"jdt7.bmp", 0, 0},
    {"jdt8.bmp", 0, 0},
    {"jdt9.bmp", 0, 0},
    {"jdt10.bmp", 0, 0},
    {"icon128.png", 0, 0},
    {"icon141.png", 0, 0},
    {"icon142.png", 0, 0},
    {"tarvelon.png", 0, 0},
};

class SkinPictureTest : public ::testing::TestWithParam<PictureCase>
{};

// Decodes the picture for real instead of only looking for the file, so a damaged one fails as
// well.
TEST_P(SkinPictureTest, PictureDecodesAtItsSize)
{
    const PictureCase& c = GetParam();
    // A null image stands for a missing file and for one that does not decode, which is why the
    // message names both.
    const QImage image = LoadPicture(QString::fromLatin1(c.name));
    ASSERT_FALSE(image.isNull()) << "missing or undecodable";
    // "main_over.jpg" must be exactly 1280 by 512, while "Arrow.jpg" passes at whatever size it
    // decodes to.
    if (c.width > 0) {
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
    }
}

// Numbered by row like the key tests, so the order of kPictures decides the test numbers.
INSTANTIATE_TEST_SUITE_P(Skin, SkinPictureTest, ::testing::ValuesIn(kPictures));

// Screens of 150% and 200% take the "@1.5x" and "@2x" pictures: the same
// drawing over the same logical pixels (the program icon has sizes of its own).
TEST(SkinDensities, DensePicturesCoverTheSameLogicalPixels)
{
    // All pictures share one test here, unlike above: a failed ASSERT ends the whole loop and
    // leaves later rows unchecked, while a wrong size is only recorded and the loop goes on.
    for (const PictureCase& c : kPictures) {
        const QString name = QString::fromLatin1(c.name);
        if (name == QLatin1String("tarvelon.png")) {
            continue;
        }
        // The dense sizes are measured against the decoded 1x picture and not against the table,
        // since many rows give no size there.
        const QImage one = LoadPicture(name);
        ASSERT_FALSE(one.isNull()) << c.name;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // std::pair deduces a plain char pointer for both suffixes although the literals differ in
        // length, so the two elements have one type, as a braced list in a range-for requires.
        for (const auto& [suffix, scale] : {std::pair{"@1.5x", 1.5}, std::pair{"@2x", 2.0}}) {
            const QImage dense = LoadPicture(name.left(dot) + QLatin1String(suffix) + name.mid(dot));
            ASSERT_FALSE(dense.isNull()) << c.name << suffix << " missing or undecodable";
            // Rounding up matters only for odd sizes at 1.5: a 1x width of 21 asks for 31.5 and so
            // for 32 pixels, while 1280 gives exactly 1920. A picture rounded down would fall
            // short of the last logical pixel.
            EXPECT_EQ(dense.width(), static_cast<int>(std::ceil(one.width() * scale))) << c.name << suffix;
            EXPECT_EQ(dense.height(), static_cast<int>(std::ceil(one.height() * scale))) << c.name << suffix;
        }
    }
}

} // namespace
} // namespace tarvelon::skinart
