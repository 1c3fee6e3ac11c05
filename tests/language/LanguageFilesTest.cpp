// The shipped language files hold every text the program looks up, in both
// languages, and the texts used as formats carry exactly the placeholder the
// program fills. The light-mode template is complete and well formed.
#include "language/Language.h"
#include "language/TextFormat.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "platform/TextCodec.h"
#include "uikit/ColorPalette.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::language {
namespace {

// Points into the source tree, so the tests read the files as they are checked in and not an
// installed copy.
const std::filesystem::path kResources = std::filesystem::path(TARVELON_SOURCE_DIR) / "resources";

// Keys of section "TEXT", by the family that looks them up.
constexpr std::string_view kWindowTexts[] = {
    // main window
    "MAIN_CAPTION", "MAIN_HELP_PROMPT", "MAIN_MINIMIZE_PROMPT", "MAIN_MENU_PROMPT", "MAIN_CLOSE_PROMPT",
    "MAIN_PROMPT_DEFAULT", "MAIN_PROMPT_INPORT", "MAIN_SWITCH_COLOR_TEXT", "MAIN_SWITCH_FUNCTION_TEXT",
    "MAIN_DEFAULT_MATRIX_PROMPT", "MAIN_NO_DEVICE_PROMPT", "MAIN_PROMPT_APPLY_NOT_REACHED",
    // profile buttons
    "PROFILE_1", "PROFILE_2", "PROFILE_3", "PROFILE_MACRO", "PROFILE_DEFAULT", "PROFILE_OK", "PROFILE_CANCLE",
    "PROFILE_APPLY",
    // profiles
    "DEFAULT_PROFILE_NAME", "PROFILE_TIP", "PROFILE_SELECT_PROMPT", "PROFILE_SEELCT_PROMPT2",
    "PROFILE_FORMAT_ERROR", "PROFILE_NEW", "PROFILE_COLUMN_ACTIVE", "PROFILE_COLUMN_NAME",
    "PROFILE_COLUMN_PATH",
    // automatic switching
    "AUTOSWITCH_MENU", "AUTOSWITCH_ENABLE", "AUTOSWITCH_STATE_ON", "AUTOSWITCH_STATE_OFF",
    "AUTOSWITCH_UNAVAILABLE", "AUTOSWITCH_STATE_ON_X11_ONLY", "AUTOSWITCH_STATE_OFF_X11_ONLY",
    "AUTOSWITCH_COLUMN_APP", "AUTOSWITCH_COLUMN_SLOT", "AUTOSWITCH_DEFAULT_TEXT", "AUTOSWITCH_KEEP",
    "AUTOSWITCH_ERR_NAME", "AUTOSWITCH_ERR_SELECT", "AUTOSWITCH_ERR_SAVE",
    // OpenRGB clients
    "OPENRGB_MENU", "OPENRGB_DRIVING", "OPENRGB_NOT_SERVING",
    // upload capacity
    "EXTRA_MACRO_TOO_LONG", "EXTRA_PROFILE_SPACE_TIGHT",
    // menus
    "MENU_1", "MENU_2", "MENU_UPDATE", "MENU_3", "MENU_4", "MENU_11", "MENU_22", "MENU_33",
    // tray and about box
    "KEYBOARD_TRAY_DESC", "LANG_ABOUT_TITLE", "LANG_ABOUT_OK", "GUANYU_JIESHAO", "GUANYU_BANQUAN",
    // firmware
    "UPDATE_VISION", "UPDATE_NO_FILE", "UPDATE_NO_BOOT", "UPDATE_CANNOT_RUN", "UPDATE_BACKUP_OK",
    "UPDATE_BACKUP_FAILED",
    // what a screen reader names the controls that show a picture
    "A11Y_PROFILE_MANAGER", "A11Y_CAPS_LOCK", "A11Y_NUM_LOCK", "A11Y_SCROLL_LOCK", "A11Y_BANK", "A11Y_FLIP",
    "A11Y_FLIP_KEY", "A11Y_VERSION", "A11Y_KEY_FN", "A11Y_WEB_1", "A11Y_WEB_2", "A11Y_WEB_3",
    "A11Y_REPORT_RATE_1", "A11Y_REPORT_RATE_2", "A11Y_REPORT_RATE_3", "A11Y_REPORT_RATE_4", "A11Y_MACRO_ADD",
    "A11Y_MACRO_DELETE", "A11Y_MACRO_ACTIONS", "A11Y_PROFILE_ADD", "A11Y_PROFILE_LOAD", "A11Y_PROFILE_DELETE",
    "A11Y_UPDATE_DIALOG", "A11Y_UPDATE_START", "A11Y_UPDATE_OPEN", "A11Y_UPDATE_BACKUP", "A11Y_UPDATE_FILE",
    "A11Y_RULE_ADD", "A11Y_RULE_DELETE", "A11Y_RULES",
    // key assignment tooltips
    "KEY_PROMPT_SET", "KEY_PROMPT_SINGLE", "KEY_PROMPT_MACRO", "KEY_PROMPT_MEDIA", "KEY_PROMPT_FUNCTION",
    // key editor
    "FUNCTION_KEY", "FUNCTION_TISHI", "KEY_SETTING_TISHI", "MACRO_EDIT_TISHI", "MEDIA_EDIT_TISHI",
    "MACRO_NAME_SETTING", "MARCO_NAME_SETTING", "MACRO_SETTING", "MULTI_MEDIA", "SINGLE_KEY", "SINGLE_STATIC",
    "MACRO_CYCLES", "RECORD_DELAY", "IDS_MACRO_KB_KEY", "IDS_MACRO_MOU_KEY", "A_TOP", "A_UP", "A_DOWN",
    "A_BOTTOM", "A_RECORD", "A_DELETE", "A_CLEAR", "MACRO_OK", "MACRO_CANCLE", "MACRO_APPLY",
    "COMPOSITE_PROMPT_CLEAR", "COMPOSITE_PROMPT_OSK", "MACRO_KEYS_TISHI", "MACRO_ACTION_TISHI",
    "MACRO_DELAY_MS",
    // macro editor
    "MACRO_ACTION_RECORD", "MACRO_ACTION_STOP_RECORD", "MACRO_ACTION_RECORD_DELAY",
    "MACRO_ACTION_CLEAR_CONFIRM", "MACRO_ACTION_ERR_MODIFY", "MACRO_ACTION_ERR_DELAY_MAX",
    "MACRO_DELETE_CONFIRM_OF_KEYS", "MACRO_NEW_PREFIX", "MACRO_ERR_MAX",
    // keyboard functions and the name of a key without one
    "FUNC_KEY_DESC1", "FUNC_KEY_DESC2", "FUNC_KEY_DESC3", "FUNC_KEY_DESC4", "FUNC_KEY_DESC5",
    "FUNC_KEY_DESC6", "FUNC_KEY_DESC7", "FUNC_KEY_DESC8", "FUNC_KEY_DESC9", "FUNC_KEY_DESC10",
    "FUNC_KEY_DESC11", "UNKNOWN_KEY"};

// The name keys of the key table's ordinary rows (Right Shift's two rows share one).
constexpr std::string_view kOrdinaryKeyNames[] = {
    "IDS_KEYBOARD_ESC",    "IDS_KEYBOARD_1",       "IDS_KEYBOARD_2",       "IDS_KEYBOARD_3",
    "IDS_KEYBOARD_4",      "IDS_KEYBOARD_5",       "IDS_KEYBOARD_6",       "IDS_KEYBOARD_7",
    "IDS_KEYBOARD_8",      "IDS_KEYBOARD_9",       "IDS_KEYBOARD_0",       "IDS_KEYBOARD_MINUS",
    "IDS_KEYBOARD_EQU",    "IDS_KEYBOARD_BS",      "IDS_KEYBOARD_TAB",     "IDS_KEYBOARD_Q",
    "IDS_KEYBOARD_W",      "IDS_KEYBOARD_E",       "IDS_KEYBOARD_R",       "IDS_KEYBOARD_T",
    "IDS_KEYBOARD_Y",      "IDS_KEYBOARD_U",       "IDS_KEYBOARD_I",       "IDS_KEYBOARD_O",
    "IDS_KEYBOARD_P",      "IDS_KEYBOARD_SB1",     "IDS_KEYBOARD_SB2",     "IDS_KEYBOARD_ENTER",
    "IDS_KEYBOARD_LCTRL",  "IDS_KEYBOARD_A",       "IDS_KEYBOARD_S",       "IDS_KEYBOARD_D",
    "IDS_KEYBOARD_F",      "IDS_KEYBOARD_G",       "IDS_KEYBOARD_H",       "IDS_KEYBOARD_J",
    "IDS_KEYBOARD_K",      "IDS_KEYBOARD_L",       "IDS_KEYBOARD_SEM",     "IDS_KEYBOARD_QUOT",
    "IDS_KEYBOARD_AID1",   "IDS_KEYBOARD_LSHIFT",  "IDS_KEYBOARD_AV",      "IDS_KEYBOARD_Z",
    "IDS_KEYBOARD_X",      "IDS_KEYBOARD_C",       "IDS_KEYBOARD_V",       "IDS_KEYBOARD_B",
    "IDS_KEYBOARD_N",      "IDS_KEYBOARD_M",       "IDS_KEYBOARD_COMMA",   "IDS_KEYBOARD_PER",
    "IDS_KEYBOARD_VIR",    "IDS_KEYBOARD_RSHIFT",  "IDS_KEYBOARD_S_AST",   "IDS_KEYBOARD_LALT",
    "IDS_KEYBOARD_SPACE",  "IDS_KEYBOARD_CAPS",    "IDS_KEYBOARD_F1",      "IDS_KEYBOARD_F2",
    "IDS_KEYBOARD_F3",     "IDS_KEYBOARD_F4",      "IDS_KEYBOARD_F5",      "IDS_KEYBOARD_F6",
    "IDS_KEYBOARD_F7",     "IDS_KEYBOARD_F8",      "IDS_KEYBOARD_F9",      "IDS_KEYBOARD_F10",
    "IDS_KEYBOARD_PAUSE",  "IDS_KEYBOARD_SCROLL",  "IDS_KEYBOARD_S_7",     "IDS_KEYBOARD_S_8",
    "IDS_KEYBOARD_S_9",    "IDS_KEYBOARD_S_MINUS", "IDS_KEYBOARD_S_4",     "IDS_KEYBOARD_S_5",
    "IDS_KEYBOARD_S_6",    "IDS_KEYBOARD_S_PLUS",  "IDS_KEYBOARD_S_1",     "IDS_KEYBOARD_S_2",
    "IDS_KEYBOARD_S_3",    "IDS_KEYBOARD_S_0",     "IDS_KEYBOARD_S_DEL",   "IDS_KEYBOARD_F11",
    "IDS_KEYBOARD_F12",    "IDS_KEYBOARD_S_ENTER", "IDS_KEYBOARD_RCTRL",   "IDS_KEYBOARD_S_VIR",
    "IDS_KEYBOARD_PRINT",  "IDS_KEYBOARD_RALT",    "IDS_KEYBOARD_NUM",     "IDS_KEYBOARD_BREAK",
    "IDS_KEYBOARD_HOME",   "IDS_KEYBOARD_UP",      "IDS_KEYBOARD_PAGE_UP", "IDS_KEYBOARD_LEFT",
    "IDS_KEYBOARD_RIGHT",  "IDS_KEYBOARD_END",     "IDS_KEYBOARD_DOWN",    "IDS_KEYBOARD_PAGE_DOWN",
    "IDS_KEYBOARD_INSERT", "IDS_KEYBOARD_DELETE",  "IDS_KEYBOARD_LWIN",    "IDS_KEYBOARD_RWIN",
    "IDS_KEYBOARD_APP"};

// The name keys of the special rows: international keys, media, mouse and application functions.
constexpr std::string_view kSpecialKeyNames[] = {"IDS_KEYBOARD_SYSREQ",
                                                 "IDS_KEYBOARD_ROMA",
                                                 "IDS_KEYBOARD_KL",
                                                 "IDS_KEYBOARD_KR",
                                                 "IDS_KEYBOARD_K56",
                                                 "IDS_KEYBOARD_CHG",
                                                 "IDS_KEYBOARD_N_CHG",
                                                 "IDS_KEYBOARD_K14",
                                                 "IDS_KEYBOARD_K107",
                                                 "MEDIA_PREV_TRACK_4",
                                                 "MEDIA_Next_TRACK_5",
                                                 "MEDIA_MUTE_8",
                                                 "MEDIA_CALC_17",
                                                 "MEDIA_PALY_PAUSE_2",
                                                 "MEDIA_STOP_PALY_3",
                                                 "MEDIA_V_LOW_6",
                                                 "MEDIA_V_ADD_7",
                                                 "MEDIA_WWW_HOME_9",
                                                 "IDS_KEYBOARD_POWER",
                                                 "IDS_KEYBOARD_SLEEP",
                                                 "IDS_KEYBOARD_ROLL_UP",
                                                 "IDS_KEYBOARD_ROLL_DOWN",
                                                 "IDS_KEYBOARD_WAKE",
                                                 "MEDIA_WWW_SEARCH_15",
                                                 "MEDIA_WWW_FAVORITE_14",
                                                 "MEDIA_WWW_REFRESH_10",
                                                 "MEDIA_WWW_STOP_11",
                                                 "MEDIA_WWW_FORWARD_13",
                                                 "MEDIA_WWW_BACK_12",
                                                 "MEDIA_MY_PC_16",
                                                 "MEDIA_MAIL_18",
                                                 "MEDIA_PALYER_1",
                                                 "IDS_KEYBOARD_MOU_PANLEFT",
                                                 "IDS_KEYBOARD_MOU_PANRIGHT",
                                                 "IDS_KEYBOARD_MOU_DBCLICK",
                                                 "IDS_KEYBOARD_MOU_LEFT",
                                                 "IDS_KEYBOARD_MOU_RIGHT",
                                                 "IDS_KEYBOARD_MOU_MIDDLE",
                                                 "IDS_KEYBOARD_FUNC_ZOOMOUT",
                                                 "IDS_KEYBOARD_FUNC_ZOOMIN",
                                                 "IDS_KEYBOARD_FUNC_COPY",
                                                 "IDS_KEYBOARD_FUNC_CUT",
                                                 "IDS_KEYBOARD_FUNC_PASTE",
                                                 "IDS_KEYBOARD_FUNC_MINI",
                                                 "IDS_KEYBOARD_FUNC_MAXI",
                                                 "IDS_KEYBOARD_FUNC_WORD",
                                                 "IDS_KEYBOARD_FUNC_EXCEL",
                                                 "IDS_KEYBOARD_FUNC_POWERPOINT",
                                                 "IDS_KEYBOARD_FUNC_CALENDAR"};

// These keys are looked up through Light() instead of Text(). The palette's named colours are not
// repeated here; the lighting test takes them from kStandardPalette.
constexpr std::string_view kLightKeys[] = {
    "Usb", "Deng", "UserDeng1", "UserDeng2", "UserDeng3", "UserDeng4", "UserDeng5", "UserDeng6", "Light",
    "FX", "Speed", "Color", "JColor", "DC", "Tool",
    // what a screen reader names the panel's pictures and boxes
    "Mode", "FXOut", "FXIn", "ChoiceRed", "ChoiceYellow", "ChoiceGreen", "ChoiceBlue", "Red", "Green", "Blue",
    // the user light mode menu
    "UserMode", "UserModeRename", "UserModeName", "UserModePaintTool", "UserModeBaseTool",
    "UserModePaintColour", "UserModeBaseColour", "UserModeTip",
    // the colour palette's "other"
    "PaletteOther"};

// The codes are strings because they serve as lookup keys for Mode(). The numbering has gaps, with
// no 8 and nothing between 18 and 32, so the list cannot be replaced by a counting loop.
constexpr std::string_view kModeCodes[] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "9",  "10",
                                           "11", "12", "13", "14", "15", "16", "17", "18", "32"};

// Selects which kind of value the format test passes to FormatText, and which kind it expects to
// be refused.
enum class Argument { Integer, String };

// A text that gains a placeholder needs an entry in the table of these, or
// OtherTextsHaveNoPlaceholder fails for it. An entry whose text has no placeholder fails the
// format test instead.
struct FormatKey
{
    std::string_view key;
    Argument argument;
};

// Texts the program fills with one value: the key index, the macro limit, the delay limit, a path,
// the OpenRGB port.
constexpr FormatKey kFormatKeys[] = {{"UNKNOWN_KEY", Argument::Integer},
                                     {"MACRO_ERR_MAX", Argument::Integer},
                                     {"MACRO_ACTION_ERR_DELAY_MAX", Argument::Integer},
                                     {"PROFILE_FORMAT_ERROR", Argument::String},
                                     {"OPENRGB_MENU", Argument::Integer},
                                     {"OPENRGB_NOT_SERVING", Argument::Integer}};

// "%" sequences that are not "%%".
int CountPlaceholders(std::string_view text)
{
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // A doubled sign is skipped as a pair, so in "%%%d" the first two characters count for
            // nothing and the third starts the one placeholder. The bounds check comes first
            // because a text may end in "%"; such a lone sign is counted too, as is the one in
            // "100% sure".
            if (i + 1 < text.size() && text[i + 1] == '%') {
                ++i;
            } else {
                ++count;
            }
        }
    }
    return count;
}

// Ties a file to the index under which Language serves it. The two must match, because some tests
// read the file directly and others ask Language by index, and both are meant to see the same
// texts.
struct LanguageFile
{
    const char* name;
    int index;
};

// Lets GoogleTest print the file name for a parameter instead of its raw bytes. It has to stay in
// the namespace of LanguageFile to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const LanguageFile& f)
{
    return os << f.name;
}

// Runs each test once per shipped file and gives it two views: m_language for what the program
// would show, and m_document for the file's own keys and values. The first proves that needed
// texts are there, the second reaches entries that no list here mentions.
class ShippedLanguageTest : public ::testing::TestWithParam<LanguageFile>
{
protected:
    void SetUp() override
    {
        // XDG_CONFIG_HOME has to be set in the environment of the test run; the registry file gets
        // a name of its own below it.
        m_registry = std::make_unique<platform::RegistryStore>(
            std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "shipped.reg");
        // The callback answers with a fixed language id, 0x0409, the number in the name
        // Lang0409.ini, so it does not ask the machine. The tests pass the index with each lookup,
        // which is how the Chinese file is reached as well.
        m_language = std::make_unique<Language>(kResources, *m_registry, [] { return uint16_t{0x0409}; });
        m_document = platform::IniDocument::Load(kResources / GetParam().name);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests may
        // dereference m_document without checking it again.
        ASSERT_TRUE(m_document.has_value()) << GetParam().name;
    }

    // Taking the array by reference lets the compiler deduce its length, so lists of different
    // sizes need no separate count.
    template <std::size_t N>
    void ExpectTexts(const std::string_view (&keys)[N]) const
    {
        for (const std::string_view key : keys) {
            const std::string text = m_language->Text(key, GetParam().index);
            // A missing key and a key with an empty value are different mistakes and are reported
            // apart. Both checks are non-fatal, so one run lists every bad key of the file rather
            // than only the first.
            EXPECT_NE(text, kMissingText) << key;
            EXPECT_FALSE(text.empty()) << key;
        }
    }

    // Members are destroyed in reverse order, so the registry declared here outlives the Language
    // that was built with it. Keep this order.
    std::unique_ptr<platform::RegistryStore> m_registry;
    std::unique_ptr<Language> m_language;
    std::optional<platform::IniDocument> m_document;
};

TEST_P(ShippedLanguageTest, HoldsEveryWindowText)
{
    ExpectTexts(kWindowTexts);
}

TEST_P(ShippedLanguageTest, NamesEveryKeyOfTheKeyTable)
{
    // The names come from the lists above, not from the key table itself, so a row that gets a new
    // language key needs its name added there to be covered. The spelling has to match the files
    // exactly, odd ones such as MEDIA_PALY_PAUSE_2 included.
    ExpectTexts(kOrdinaryKeyNames);
    ExpectTexts(kSpecialKeyNames);
}

TEST_P(ShippedLanguageTest, LabelsTheLightingPanelAndNamesEveryMode)
{
    // Same pair of checks as in ExpectTexts, written out because that helper asks Text(), while
    // these keys belong to Light() and Mode().
    for (const std::string_view key : kLightKeys) {
        const std::string text = m_language->Light(key, GetParam().index);
        EXPECT_NE(text, kMissingText) << key;
        EXPECT_FALSE(text.empty()) << key;
    }
    // Runs over the palette the program itself uses, so a colour added there is checked here
    // without touching this test.
    for (const uikit::PaletteColour& colour : uikit::kStandardPalette) {
        const std::string text = m_language->Light(colour.key, GetParam().index);
        EXPECT_NE(text, kMissingText) << colour.key;
        EXPECT_FALSE(text.empty()) << colour.key;
    }
    for (const std::string_view code : kModeCodes) {
        const std::string text = m_language->Mode(code, GetParam().index);
        EXPECT_NE(text, kMissingText) << "mode " << code;
        EXPECT_FALSE(text.empty()) << "mode " << code;
    }
}

TEST_P(ShippedLanguageTest, FormatTextsCarryExactlyTheirOnePlaceholder)
{
    for (const FormatKey& format : kFormatKeys) {
        const std::string text = m_language->Text(format.key, GetParam().index);
        // Both directions matter: with no placeholder the value would never be shown, and with a
        // second one part of the text would stay unfilled on screen.
        EXPECT_EQ(CountPlaceholders(text), 1) << format.key << ": " << text;
        // Filling the one placeholder leaves no other behind.
        const std::string filled = format.argument == Argument::Integer
                                       ? FormatText(text, 7LL)
                                       : FormatText(text, std::string_view("/a/b.fwc"));
        // Neither sample value contains a percent sign, so anything still counted here was left
        // over from the text itself.
        EXPECT_EQ(CountPlaceholders(filled), 0) << format.key << ": " << filled;
        // Having no placeholder left is not enough, since FormatText could have dropped it; the
        // value must also appear in the result.
        EXPECT_NE(filled.find(format.argument == Argument::Integer ? "7" : "/a/b.fwc"), std::string::npos)
            << format.key << ": " << filled;
        // The other kind of value fills nothing: the placeholder is of the right kind.
        const std::string wrongKind = format.argument == Argument::Integer
                                          ? FormatText(text, std::string_view("x"))
                                          : FormatText(text, 1LL);
        // FormatText gives back the text unchanged when the value does not fit the placeholder. An
        // Integer entry whose text held %s would therefore be filled by "x" and differ here.
        EXPECT_EQ(wrongKind, text) << format.key;
    }
}

TEST_P(ShippedLanguageTest, OtherTextsHaveNoPlaceholder)
{
    // Walks the keys found in the file rather than kWindowTexts, so entries that no list names are
    // covered as well.
    for (const std::string& key : m_document->Keys("TEXT")) {
        bool isFormat = false;
        for (const FormatKey& format : kFormatKeys) {
            // Once a match is found the flag stays true, whatever the remaining entries are.
            isFormat = isFormat || format.key == key;
        }
        if (!isFormat) {
            // Find cannot miss here, as the key was just read from the same section of the same
            // document. A literal percent sign in such a text has to be written as "%%", because a
            // single one counts as a placeholder.
            EXPECT_EQ(CountPlaceholders(*m_document->Find("TEXT", key)), 0) << key;
        }
    }
}

TEST_P(ShippedLanguageTest, TextsFitTheLookupBufferUncut)
{
    // Covers the three sections behind Text(), Light() and Mode().
    for (const std::string_view section : {"TEXT", "LIGHT", "MODE"}) {
        for (const std::string& key : m_document->Keys(section)) {
            const std::string_view value = *m_document->Find(section, key);
            // Utf8Prefix returns the start of the value up to the limit, so equal sizes mean that
            // nothing was cut off. Comparing the sizes is enough, as a prefix of full length is
            // the value itself. A translation that grows past kMaxTextLength fails here instead of
            // appearing shortened in the program.
            EXPECT_EQ(platform::Utf8Prefix(value, kMaxTextLength).size(), value.size())
                << section << "/" << key;
        }
    }
}

// Some of these names are characters that INI files give a meaning: "=" parts key from value, ";"
// starts a comment and "[" opens a section. Quotes and backslashes are likewise treated specially
// by some readers. Each must arrive as a plain one-character name.
TEST_P(ShippedLanguageTest, SymbolKeyNamesSurviveTheIniSyntax)
{
    struct Symbol
    {
        std::string_view key;
        std::string_view name;
    };
    constexpr Symbol kSymbols[] = {{"IDS_KEYBOARD_EQU", "="},  {"IDS_KEYBOARD_SEM", ";"},
                                   {"IDS_KEYBOARD_QUOT", "'"}, {"IDS_KEYBOARD_AV", "\\"},
                                   {"IDS_KEYBOARD_AID1", "`"}, {"IDS_KEYBOARD_SB1", "["}};
    for (const Symbol& symbol : kSymbols) {
        // Asks Language and not the document, so the whole path from the file to the shown text is
        // tested. The backslash in the table is a single character; it is doubled only for the C++
        // literal.
        EXPECT_EQ(m_language->Text(symbol.key, GetParam().index), symbol.name);
    }
}

// The indices follow the order that Language uses, 0 for Lang0409.ini and 1 for Lang0804.ini. The
// lambda turns the index into the last part of the test name, which GoogleTest requires to be
// unique and free of punctuation; a third file would need a name of its own there.
INSTANTIATE_TEST_SUITE_P(Shipped, ShippedLanguageTest,
                         ::testing::Values(LanguageFile{"Lang0409.ini", 0}, LanguageFile{"Lang0804.ini", 1}),
                         [](const auto& testCase) {
                             return testCase.param.index == 0 ? "English" : "Chinese";
                         });

// Complements the lists above: a key present in one file alone fails here even if no list mentions
// it. This test loads both documents itself, since the fixture holds just one at a time.
TEST(ShippedLanguagesTest, BothFilesHoldTheSameKeys)
{
    const auto english = platform::IniDocument::Load(kResources / "Lang0409.ini");
    const auto chinese = platform::IniDocument::Load(kResources / "Lang0804.ini");
    // Both files must have loaded before they are dereferenced below, so this check is fatal.
    ASSERT_TRUE(english && chinese);
    for (const std::string_view section : {"TEXT", "LIGHT", "MODE"}) {
        EXPECT_EQ(english->Keys(section), chinese->Keys(section)) << section;
    }
}

TEST(ShippedLanguagesTest, ChineseFileIsUtf8WithoutBom)
{
    // Binary mode hands over the bytes as stored, which matters for a test of the encoding. No INI
    // reader is involved, because one could drop a byte order mark unnoticed.
    std::ifstream in(kResources / "Lang0804.ini", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened also yields an empty string, and the check for the mark would
    // then pass without having seen anything.
    ASSERT_FALSE(bytes.empty());
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
    // Finding a Chinese word shows that the text really is UTF-8. Its three characters take nine
    // bytes here, but would take six different ones in GBK, where the search would fail.
    EXPECT_NE(bytes.find("自定义"), std::string::npos);
}

} // namespace
} // namespace tarvelon::language
