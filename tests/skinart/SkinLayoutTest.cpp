// Layout soundness of the shipped skin.
#include "SkinFiles.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <QDir>

#include <gtest/gtest.h>

namespace tarvelon::skinart {
namespace {

// A file that can't be read is recorded as a failure, but the test goes on with an empty map.
// EXPECT is used because gtest's ASSERT macros can only stand in functions returning void.
IniFile MustRead(const char* name)
{
    const auto ini = ReadIni(QDir(SkinDir()).filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(ini.has_value()) << name;
    return ini.value_or(IniFile{});
}

// Follows a key of the SCREEN section to the picture it names. A missing key gives the same null
// image as a failed load, so one isNull check covers both.
QImage ScreenPicture(const IniFile& ini, const char* key)
{
    const auto name = Value(ini, "SCREEN", key);
    return name ? LoadPicture(QString::fromStdString(*name)) : QImage();
}

// A missing key is recorded as a failure under its own name and gives an all-zero Rect, so the
// caller can go on to its other keys.
Rect RectOf(const IniFile& ini, const std::string& key, const char* section = "BUTTONINFO")
{
    const auto value = Value(ini, section, key);
    EXPECT_TRUE(value.has_value()) << key;
    return value ? ParseRect(*value).value_or(Rect{}) : Rect{};
}

// The strict comparisons let buttons share an edge: with left 0 and width 10, a neighbour at left
// 10 gives 10 < 10, which is false, so the two don't intersect.
bool Intersects(const Rect& a, const Rect& b)
{
    return a.left < b.Right() && b.left < a.Right() && a.top < b.Bottom() && b.top < a.Bottom();
}

// The 104 key indexes of the key grid, in grid position order.
constexpr int kGridKeys[] = {
    0x01E, 0x030, 0x02E, 0x020, 0x012, 0x021, 0x022, 0x023, 0x017, 0x024, 0x025, 0x026, 0x032, 0x031, 0x018,
    0x019, 0x010, 0x013, 0x01F, 0x014, 0x016, 0x02F, 0x011, 0x02D, 0x015, 0x02C, 0x002, 0x003, 0x004, 0x005,
    0x006, 0x007, 0x008, 0x009, 0x00A, 0x00B, 0x01C, 0x001, 0x00E, 0x00F, 0x039, 0x00C, 0x00D, 0x01A, 0x01B,
    0x02B, 0x027, 0x028, 0x029, 0x033, 0x034, 0x035, 0x03B, 0x03C, 0x03D, 0x03E, 0x03F, 0x040, 0x041, 0x042,
    0x043, 0x044, 0x057, 0x058, 0x137, 0x045, 0x152, 0x153, 0x147, 0x14F, 0x149, 0x151, 0x148, 0x150, 0x14B,
    0x14D, 0x046, 0x03A, 0x15D, 0x01D, 0x11D, 0x02A, 0x036, 0x038, 0x138, 0x15B, 0x15C, 0x04F, 0x050, 0x051,
    0x04B, 0x04C, 0x04D, 0x047, 0x048, 0x049, 0x052, 0x145, 0x11C, 0x053, 0x135, 0x037, 0x04A, 0x04E,
};

std::string GridKeyName(int keyIndex)
{
    // Indexes from 0x100 to 0x17F are named 0x80 lower, so 0x11D becomes KEY_09D while 0x01E stays
    // KEY_01E. The shifted indexes in the grid start at 0x09C, above the highest unshifted one,
    // 0x058, so no two keys share a name.
    const int record = keyIndex >= 0x100 && keyIndex < 0x180 ? keyIndex - 0x80 : keyIndex;
    char name[16];
    std::snprintf(name, sizeof name, "KEY_%03X", record);
    return name;
}

// Every key-like button of the main window: the grid, the G keys, Fn and the
// six flip keys.
std::vector<std::string> KeyButtons()
{
    std::vector<std::string> keys;
    for (int k : kGridKeys) {
        keys.push_back(GridKeyName(k));
    }
    for (int g = 1; g <= 9; ++g) {
        keys.push_back("FUNC_G" + std::to_string(g));
    }
    keys.push_back("KEY_FN");
    for (int id = 1016; id <= 1021; ++id) {
        keys.push_back("KEY_FLIP_" + std::to_string(id));
    }
    return keys;
}

TEST(SkinGrid, EveryGridKeyHasItsOwnButton)
{
    const IniFile ini = MustRead("Main.ini");
    std::set<std::string> seen;
    for (int k : kGridKeys) {
        const std::string name = GridKeyName(k);
        // insert reports false in second for a name already in the set, which catches both a
        // repeated index and two indexes that map to one name.
        EXPECT_TRUE(seen.insert(name).second) << name << " named twice";
        EXPECT_TRUE(Value(ini, "BUTTONINFO", name).has_value()) << name << " for key " << k;
    }
    EXPECT_EQ(seen.size(), std::size(kGridKeys));
}

TEST(SkinGrid, KeyButtonsDoNotOverlap)
{
    const IniFile ini = MustRead("Main.ini");
    const std::vector<std::string> keys = KeyButtons();
    std::vector<Rect> rects;
    for (const std::string& key : keys) {
        // One rectangle is added per key, even for a missing one, so rects[i] and keys[i] stay in
        // step for the messages below.
        rects.push_back(RectOf(ini, key));
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        // Starting at i + 1 compares each pair once and never a button with itself.
        for (size_t j = i + 1; j < rects.size(); ++j) {
            EXPECT_FALSE(Intersects(rects[i], rects[j])) << keys[i] << " overlaps " << keys[j];
        }
    }
}

// One row per dialog, shared by the three SkinDialogTest tests. The background and mask aren't
// listed here because they are read from the dialog's own SCREEN section.
struct DialogCase
{
    const char* ini;
    const char* facePicture;              // a full-dialog button picture
    std::vector<std::string> alignedKeys; // buttons whose resting face equals the background
};

// gtest finds this overload through the argument's namespace and uses it to describe the
// parameter; without it the struct would be shown as raw bytes.
void PrintTo(const DialogCase& c, std::ostream* os)
{
    *os << c.ini;
}

const DialogCase kDialogs[] = {
    {"Main.ini",
     "main_normal.jpg",
     {"KEY_01E", "KEY_09D", "KEY_039", "FUNC_G1", "FUNC_G9", "KEY_FN", "FUNC_PROFILE1", "FUNC_DEFAULT",
      "CONTROL2_APPLY", "FUNC_REPORT4"}},
    {"Composite.ini",
     "key_normal.jpg",
     {"CONTROL_KEY", "CONTROL_FUNCTION", "CONTROL_OK", "CONTROL_CANCEL", "CONTROL2_APPLY"}},
    {"Profile.ini", "Profile_normal.jpg", {"FUNC_ADD", "FUNC_DELETE", "CONTROL2_APPLY", "CONTROL_OK"}},
    {"UpdateDlg.ini",
     "update_normal.jpg",
     {"CONTROL_UPButton", "CONTROL_OPENButton", "CONTROL_BACKUPButton"}},
};

// Holds no state; it only ties the TEST_P bodies to the row type, and each body runs once per row
// of kDialogs.
class SkinDialogTest : public ::testing::TestWithParam<DialogCase>
{};

TEST_P(SkinDialogTest, ControlsLieInsideTheBackground)
{
    const IniFile ini = MustRead(GetParam().ini);
    const QImage background = ScreenPicture(ini, "Main");
    ASSERT_FALSE(background.isNull());
    const auto section = ini.find("BUTTONINFO");
    ASSERT_NE(section, ini.end());
    // Goes through the whole section rather than a list of names, so each entry in BUTTONINFO must
    // parse as a rectangle, including those added later.
    for (const auto& [key, value] : section->second) {
        const auto r = ParseRect(value);
        ASSERT_TRUE(r.has_value()) << key << "=" << value;
        // Right and Bottom are one past the last pixel, hence <=: left 90 with width 10 gives 100,
        // which still fits a background 100 wide.
        EXPECT_TRUE(r->left >= 0 && r->top >= 0 && r->Right() <= background.width() &&
                    r->Bottom() <= background.height())
            << key << "=" << value << " outside " << background.width() << "x" << background.height();
    }
}

TEST_P(SkinDialogTest, MaskCutsTheCornersAndKeepsTheBody)
{
    const IniFile ini = MustRead(GetParam().ini);
    const QImage background = ScreenPicture(ini, "Main");
    const QImage mask = ScreenPicture(ini, "Mask");
    ASSERT_FALSE(mask.isNull());
    // Sizes must agree because mask and background are matched pixel for pixel, and the mask's own
    // size sets the corners checked below.
    ASSERT_EQ(mask.size(), background.size());
    // White marks the cut-away part of the mask. The comparisons below drop the top byte, so alpha
    // plays no part.
    const QRgb white = qRgb(255, 255, 255);
    const int w = mask.width(), h = mask.height();
    for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
        EXPECT_EQ(mask.pixel(corner) & 0xFFFFFF, white & 0xFFFFFF) << corner.x() << "," << corner.y();
    }
    // Inside the rounded outline nothing is cut: the middle row and column are solid.
    for (int x = 0; x < w; ++x) {
        // ASSERT ends the test at the first hole; EXPECT would report a failure for each white
        // pixel along the line.
        ASSERT_NE(mask.pixel(x, h / 2) & 0xFFFFFF, white & 0xFFFFFF) << "hole at " << x << "," << h / 2;
    }
    for (int y = 0; y < h; ++y) {
        ASSERT_NE(mask.pixel(w / 2, y) & 0xFFFFFF, white & 0xFFFFFF) << "hole at " << w / 2 << "," << y;
    }
}

// A button copies its face from one pixel up and left of its rectangle; the
// resting face must then match the background exactly where the button sits,
// or every button would visibly jump when the dialog paints.
TEST_P(SkinDialogTest, RestingFacesLineUpWithTheBackground)
{
    const DialogCase& c = GetParam();
    const IniFile ini = MustRead(c.ini);
    // Both pictures are brought to the same 32-bit format before their pixels are compared.
    const QImage background = ScreenPicture(ini, "Main").convertToFormat(QImage::Format_RGB32);
    const QImage faces =
        LoadPicture(QString::fromLatin1(c.facePicture)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(faces.isNull());
    for (const std::string& key : c.alignedKeys) {
        const Rect r = RectOf(ini, key);
        long long diff = 0;
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                const QRgb a = background.pixel(r.left + x, r.top + y);
                // A button at left 10, top 20 is compared with the face picture from (9, 19) on,
                // so its left and top have to be at least 1.
                const QRgb b = faces.pixel(r.left - 1 + x, r.top - 1 + y);
                diff += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                        std::abs(qBlue(a) - qBlue(b));
            }
        }
        // Averages over three channels per pixel: a 20x10 button has 600 values, so a total
        // difference of 1800 gives 3.0 and passes. The average leaves room for small differences
        // between the pictures. A zero-sized rectangle gives 0/0, a NaN, which fails the
        // comparison.
        const double mean = static_cast<double>(diff) / (3.0 * r.width * r.height);
        EXPECT_LT(mean, 4.0) << key << " face is off the background by " << mean << " per channel";
    }
}

// The TEST_P bodies above run only through this line. Tests are numbered by row, so reordering
// kDialogs changes which dialog a number means.
INSTANTIATE_TEST_SUITE_P(Skin, SkinDialogTest, ::testing::ValuesIn(kDialogs));

// Pictures of different states must look different where a button shows them,
// or the user could not see hover, press, disabled, the G-key bank or the page.
struct StatePairCase
{
    // Supplies only the rectangle of key; the two pictures are named directly by first and second,
    // not looked up in the INI file.
    const char* ini;
    const char* key;
    const char* first;
    const char* second;
};

void PrintTo(const StatePairCase& c, std::ostream* os)
{
    *os << c.key << ": " << c.first << " vs " << c.second;
}

// Each row checks one button as a sample for its pair of pictures, so a new state picture needs a
// row of its own to be covered.
const StatePairCase kStatePairs[] = {
    {"Main.ini", "KEY_01E", "main_normal.jpg", "main_over.jpg"},
    {"Main.ini", "KEY_01E", "main_normal.jpg", "main_down.jpg"},
    {"Main.ini", "KEY_01E", "main_normal.jpg", "main_disable.jpg"},
    {"Main.ini", "CONTROL2_APPLY", "main_normal.jpg", "main_disable.jpg"},
    {"Main.ini", "FUNC_G1", "main_color0.jpg", "main_color1.jpg"},
    {"Main.ini", "LOCK_AB", "main_color0.jpg", "main_color1.jpg"},
    {"Composite.ini", "FUNC_MACRO_LIST2", "key_normal.jpg", "macro_normal.jpg"},
    {"Composite.ini", "FUNC_KEY_INPUT", "key_normal.jpg", "media_normal.jpg"},
    {"Composite.ini", "CONTROL_OK", "macro_normal.jpg", "macro_disable.jpg"},
    {"Profile.ini", "FUNC_ADD", "Profile_normal.jpg", "Profile_over.jpg"},
    {"Profile.ini", "CONTROL2_APPLY", "Profile_normal.jpg", "Profile_down.jpg"},
    {"UpdateDlg.ini", "CONTROL_UPButton", "update_normal.jpg", "update_over.jpg"},
};

class SkinStateTest : public ::testing::TestWithParam<StatePairCase>
{};

TEST_P(SkinStateTest, StatesAreTellableApart)
{
    const StatePairCase& c = GetParam();
    const IniFile ini = MustRead(c.ini);
    const Rect r = RectOf(ini, c.key);
    const QImage a = LoadPicture(QString::fromLatin1(c.first)).convertToFormat(QImage::Format_RGB32);
    const QImage b = LoadPicture(QString::fromLatin1(c.second)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    long long diff = 0;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            // Both faces are read with the same one-pixel shift a button uses, so the comparison
            // covers just what the user would see at that button.
            const QRgb p = a.pixel(r.left - 1 + x, r.top - 1 + y);
            const QRgb q = b.pixel(r.left - 1 + x, r.top - 1 + y);
            diff +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    // The same per-channel average as for resting faces, but here it has to be large: for a 20x10
    // button a total of 3600 gives exactly 6.0 and still fails. An empty rectangle gives NaN and
    // fails as well.
    const double mean = static_cast<double>(diff) / (3.0 * r.width * r.height);
    EXPECT_GT(mean, 6.0) << "the two faces differ by only " << mean << " per channel";
}

INSTANTIATE_TEST_SUITE_P(Skin, SkinStateTest, ::testing::ValuesIn(kStatePairs));

// Lighting bitmaps replace the control's whole face: each must have the size of
// the control that shows it.
struct BitmapCase
{
    // No INI name is needed in a row, since the test takes every control from Main.ini.
    const char* bitmap;
    const char* key;
};

void PrintTo(const BitmapCase& c, std::ostream* os)
{
    *os << c.bitmap << " on " << c.key;
}

// Controls that appear twice pair two bitmaps with one rectangle, so both bitmaps must have the
// same size.
const BitmapCase kBitmaps[] = {
    {"0.bmp", "CONTROL_LightSlider"},      {"4.bmp", "CONTROL_LightSlider"},
    {"5.bmp", "CONTROL_SpeedSlider"},      {"9.bmp", "CONTROL_SpeedSlider"},
    {"kuosan.bmp", "CONTROL_BLFXLStaPic"}, {"kuosandown.bmp", "CONTROL_BLFXLStaPic"},
    {"julong.bmp", "CONTROL_BLFXRStaPic"}, {"julongdown.bmp", "CONTROL_BLFXRStaPic"},
    {"sjsup.bmp", "CONTROL_FYSJSStaPic"},  {"sjsdown.bmp", "CONTROL_HXsjsStaPic"},
    {"hong.bmp", "CONTROL_HONGPIC"},       {"huangok.bmp", "CONTROL_HUANGPIC"},
    {"lv.bmp", "CONTROL_LVPIC"},           {"lanok.bmp", "CONTROL_LANPIC"},
    {"dengup.bmp", "CONTROL_DengStaPic"},  {"dengdown.bmp", "CONTROL_DengStaPic"},
    {"jdt1.bmp", "CONTROL_BUSY"},          {"jdt10.bmp", "CONTROL_BUSY"},
};

class SkinBitmapTest : public ::testing::TestWithParam<BitmapCase>
{};

TEST_P(SkinBitmapTest, BitmapFitsItsControl)
{
    const IniFile ini = MustRead("Main.ini");
    const Rect r = RectOf(ini, GetParam().key);
    const QImage image = LoadPicture(QString::fromLatin1(GetParam().bitmap));
    ASSERT_FALSE(image.isNull());
    // Equality, not a bound, and no one-pixel shift: the bitmap is the whole face rather than a
    // region cut from a larger picture.
    EXPECT_EQ(image.width(), r.width);
    EXPECT_EQ(image.height(), r.height);
}

INSTANTIATE_TEST_SUITE_P(Skin, SkinBitmapTest, ::testing::ValuesIn(kBitmaps));

// Each arrow face is a region of one sprite. BUTTONINFO2 gives the region's corner, while its size
// comes from the arrow's window in BUTTONINFO, so the width and height of the frame entry aren't
// used.
TEST(SkinArrows, FramesLieInsideTheSprite)
{
    const IniFile ini = MustRead("Main.ini");
    const QImage sprite = LoadPicture(QStringLiteral("Arrow.jpg"));
    ASSERT_FALSE(sprite.isNull());
    const Rect left = RectOf(ini, "LEFT_ARROW");
    const Rect right = RectOf(ini, "RIGHT_ARROW");
    for (const char* key : {"UP_ARROW_LEFT1", "DOWN_ARROW_LEFT1", "UP_ARROW_RIGHT1", "DOWN_ARROW_RIGHT1"}) {
        const Rect frame = RectOf(ini, key, "BUTTONINFO2");
        // The key's name picks the window: UP_ARROW_LEFT1 contains LEFT and takes the size of
        // LEFT_ARROW, and the keys without it take that of RIGHT_ARROW.
        const Rect& window = std::string(key).find("LEFT") != std::string::npos ? left : right;
        // The face is copied from one pixel up and left of the frame's corner.
        EXPECT_GE(frame.left - 1, 0) << key;
        EXPECT_GE(frame.top - 1, 0) << key;
        // With a frame at left 41 and a window 40 wide, columns 40 to 79 are copied, and 40 + 40
        // just fits a sprite 80 wide.
        EXPECT_LE(frame.left - 1 + window.width, sprite.width()) << key;
        EXPECT_LE(frame.top - 1 + window.height, sprite.height()) << key;
    }
}

} // namespace
} // namespace tarvelon::skinart
