// The key editor of the real program on a virtual X display, driven by real X
// key and mouse events (xdotool), against the virtual keyboard: a captured key
// and a key captured onto itself reach the keyboard's key map at Apply, a
// macro recorded in the macro editor reaches its macro area and G9, a macro
// name typed without Enter or Tab is kept, and an edit left unapplied is
// dropped when the user declines to apply it at a profile switch.
#include "DisplayFixture.h"
#include "ids/CompositeIds.h"
#include "ids/MainWindowIds.h"
#include "platform/IniFile.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

using namespace tarvelon::testing;
namespace ids = tarvelon::ids;

// Main window.
constexpr int kApply = ids::ID_APPLY;
constexpr int kMacroEdit = ids::ID_MACRO_EDIT;
constexpr int kProfile2 = ids::ID_PROFILE_2;
constexpr int kKeyA = ids::GridButtonOfKey(0x01E);
constexpr int kKeyS = ids::GridButtonOfKey(0x01F);
// Key editor.
constexpr int kEditorOk = ids::composite::kOk;
constexpr int kKeyName = ids::composite::kKeyName;
constexpr int kMacroAdd = ids::kMacroAddId;
constexpr int kMacroRecord = ids::kMacroRecordId;
constexpr int kMacroList = ids::kMacroListId;

// Keyboard usages of the keys the tests press.
constexpr uint8_t kUsageA = 0x04;
constexpr uint8_t kUsageB = 0x05;
constexpr uint8_t kUsageD = 0x07;
constexpr uint8_t kUsageS = 0x16;
constexpr uint8_t kUsageX = 0x1B;
constexpr uint8_t kUsageY = 0x1C;

using Entry = std::array<uint8_t, 3>;

constexpr Entry KeyEntry(uint8_t usage)
{
    return {0x02, 0x02, usage};
}

// Byte offset of the first 3-byte entry of the map equal to `entry`; npos when none is.
std::size_t Find(const std::vector<uint8_t>& map, const Entry& entry)
{
    for (std::size_t p = 0; p + 2 < map.size(); p += 3)
        if (map[p] == entry[0] && map[p + 1] == entry[1] && map[p + 2] == entry[2])
            return p;
    return std::string::npos;
}

Entry At(const std::vector<uint8_t>& map, std::size_t offset)
{
    return offset + 2 < map.size() ? Entry{map[offset], map[offset + 1], map[offset + 2]} : Entry{};
}

// One action of the macro area as the keyboard plays it.
struct WireAction
{
    unsigned delayMs = 0;
    unsigned kind = 0;
    bool press = false;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    friend bool operator==(const WireAction&, const WireAction&) = default;
};

void PrintTo(const WireAction& a, std::ostream* out)
{
    *out << (a.press ? "press" : "release") << " kind " << a.kind << " data " << int(a.data1) << ' '
         << int(a.data2) << " after " << a.delayMs << " ms";
}

uint16_t U16(const std::vector<uint8_t>& bytes, std::size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// One macro of the macro area.
struct WireMacro
{
    std::vector<WireAction> actions;
    std::u16string name; // empty when the area carries no names
};

// The macros of the macro area; none without the 0x55AA header.
// Little-endian throughout: a 16-byte header (magic, length, count, names
// flag, ...), one body offset per macro, and bodies of action count, play
// count, name length and 4 bytes per action (delay / 10 in bits 0-11, kind in
// 12-14, press in 15, then the two data bytes), then the name in UTF-16 when
// the names flag is set.
std::vector<WireMacro> DecodeMacros(const std::vector<uint8_t>& area)
{
    std::vector<WireMacro> macros;
    if (area.size() < 16 || U16(area, 0) != 0x55AA)
        return macros;
    const bool named = U16(area, 6) != 0;
    const std::size_t count = U16(area, 4);
    for (std::size_t m = 0; m < count && 16 + 2 * m + 1 < area.size(); ++m) {
        const std::size_t body = U16(area, 16 + 2 * m);
        if (body + 4 > area.size())
            break;
        const std::size_t actions = U16(area, body);
        WireMacro macro;
        for (std::size_t a = 0; a < actions && body + 4 + 4 * a + 3 < area.size(); ++a) {
            const std::size_t at = body + 4 + 4 * a;
            const uint16_t word = U16(area, at);
            macro.actions.push_back({.delayMs = (word & 0x0FFFu) * 10u,
                                     .kind = (word >> 12) & 0x7u,
                                     .press = (word & 0x8000) != 0,
                                     .data1 = area[at + 2],
                                     .data2 = area[at + 3]});
        }
        const std::size_t nameAt = body + 4 + 4 * actions;
        for (std::size_t c = 0; named && c < area[body + 3] && nameAt + 2 * c + 1 < area.size(); ++c)
            macro.name += static_cast<char16_t>(U16(area, nameAt + 2 * c));
        macros.push_back(std::move(macro));
    }
    return macros;
}

// The actions of each macro of the macro area.
std::vector<std::vector<WireAction>> DecodeMacroArea(const std::vector<uint8_t>& area)
{
    std::vector<std::vector<WireAction>> actions;
    for (WireMacro& macro : DecodeMacros(area))
        actions.push_back(std::move(macro.actions));
    return actions;
}

class KeyEditorE2E : public DisplayFixture
{
protected:
    // The program, shown on the attached keyboard, with the windows the pointer
    // can be over before the editor opens.
    QProcess* StartProgram()
    {
        m_rootWindow = WindowUnderPointer();
        QProcess* program = Start({});
        EXPECT_TRUE(WaitFor([&] { return Listening(program) && Query(program, kQueryShown) == 1; }, 30s));
        MovePointerTo(program, kApply, kQueryControlCentre);
        EXPECT_TRUE(WaitFor([&] {
            m_mainWindow = WindowUnderPointer();
            return m_mainWindow != 0 && m_mainWindow != m_rootWindow;
        }));
        return program;
    }

    void MovePointerTo(QProcess* program, int control, int64_t dialog)
    {
        const std::optional<int64_t> centre = Query(program, dialog + control);
        ASSERT_TRUE(centre && *centre > 0) << control;
        XDoTool({"mousemove", QString::number(*centre >> 16), QString::number(*centre & 0xFFFF)});
    }

    // Clicks a main window button that opens the key editor and leaves the pointer
    // on the editor's `control` once X shows the editor there: without a window
    // manager the keys go to the window under the pointer.
    void OpenEditor(QProcess* program, int button, int control)
    {
        Click(program, button);
        ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryKeyEditorOpen) == 1; }, 30s)) << button;
        MovePointerTo(program, control, kQueryKeyEditorControlCentre);
        ASSERT_TRUE(WaitFor([&] {
            const unsigned long window = WindowUnderPointer();
            return window != 0 && window != m_rootWindow && window != m_mainWindow;
        })) << "the editor is not on the screen";
    }

    void EditorClick(QProcess* program, int control)
    {
        Click(program, control, kQueryKeyEditorControlCentre);
    }

    void Keys(const QStringList& keys) { XDoTool(QStringList{"key"} + keys); }

    void Ok(QProcess* program)
    {
        EditorClick(program, kEditorOk);
        ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryKeyEditorOpen) == 0; }, 30s));
    }

    void Apply(QProcess* program)
    {
        ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryApplyEnabled) == 1; })) << "nothing to apply";
        Click(program, kApply);
        ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryApplyEnabled) == 0; }, 30s));
    }

    void Quit(QProcess* program)
    {
        EXPECT_EQ(Finish(Start({"/Kill"})), 0);
        EXPECT_EQ(Finish(program), 0);
    }

    unsigned long m_rootWindow = 0;
    unsigned long m_mainWindow = 0;
};

// A key's button is clicked, another key (or the key itself) is pressed, OK,
// Apply: the key's position of the active slot sends what the pressed key sends.
struct CaptureCase
{
    const char* name;
    int button;
    uint8_t ownUsage;
    const char* pressed; // xdotool key name
    uint8_t pressedUsage;
    uint8_t loadedUsage; // what the key sends on the keyboard before the program starts
};

const CaptureCase kCaptureCases[] = {
    {"AnotherKey", kKeyA, kUsageA, "b", kUsageB, kUsageA},
    // Stored as the key's default: a remapping the keyboard had is undone.
    {"TheKeyItself", kKeyS, kUsageS, "s", kUsageS, kUsageD},
};

void PrintTo(const CaptureCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeyCaptureE2E : public KeyEditorE2E, public ::testing::WithParamInterface<CaptureCase>
{};

TEST_P(KeyCaptureE2E, PressedKeyReachesTheActiveSlotAtApply)
{
    const CaptureCase& c = GetParam();
    ASSERT_TRUE(StartKeyboard());
    const std::vector<uint8_t> factory = HexBytes(KeyboardCtl({"dump", "default-keymap"}));
    const std::size_t own = Find(factory, KeyEntry(c.ownUsage));
    ASSERT_NE(own, std::string::npos);
    std::vector<uint8_t> loaded = factory;
    loaded[own + 2] = c.loadedUsage;
    if (loaded != factory) {
        const fs::path file = m_root / "loaded.hex";
        std::ofstream(file) << Hex(loaded);
        KeyboardCtl({"load", "keymap", "0", QString::fromStdString(file.string())});
    }
    ASSERT_EQ(Hex(KeyMap(0)), Hex(loaded));

    QProcess* program = StartProgram();
    ASSERT_NO_FATAL_FAILURE(OpenEditor(program, c.button, kKeyName));
    ASSERT_NO_FATAL_FAILURE(Keys({c.pressed}));
    ASSERT_NO_FATAL_FAILURE(Ok(program));
    ASSERT_NO_FATAL_FAILURE(Apply(program));

    std::vector<uint8_t> expected = loaded;
    expected[own + 2] = c.pressedUsage;
    EXPECT_TRUE(WaitFor([&] { return KeyMap(KeyboardSlot()) == expected; }))
        << Hex(KeyMap(KeyboardSlot())) << "\n"
        << Hex(expected);
    EXPECT_EQ(KeyboardSlot(), 0);
    EXPECT_TRUE(Prompts().empty()) << Prompts();
    Quit(program);
}

INSTANTIATE_TEST_SUITE_P(KeyEditorE2E, KeyCaptureE2E, ::testing::ValuesIn(kCaptureCases),
                         [](const ::testing::TestParamInfo<CaptureCase>& param) { return param.param.name; });

TEST_F(KeyEditorE2E, RecordedMacroReachesTheMacroAreaAndG9)
{
    ASSERT_TRUE(StartKeyboard());
    const std::vector<uint8_t> factory = HexBytes(KeyboardCtl({"dump", "default-keymap"}));
    // G9 is G-key slot 8 of the first bank.
    const std::size_t g9 = Find(factory, {0x06, 0xA2, 0x08});
    ASSERT_NE(g9, std::string::npos);
    ASSERT_TRUE(DecodeMacroArea(HexBytes(KeyboardCtl({"dump", "macros"}))).empty());

    QProcess* program = StartProgram();
    ASSERT_NO_FATAL_FAILURE(OpenEditor(program, kMacroEdit, kMacroAdd));
    ASSERT_NO_FATAL_FAILURE(EditorClick(program, kMacroAdd));
    ASSERT_NO_FATAL_FAILURE(EditorClick(program, kMacroRecord));
    // The pointer stays on the editor's record button: the keys go to the editor.
    ASSERT_NO_FATAL_FAILURE(Keys({"x", "y"}));
    ASSERT_NO_FATAL_FAILURE(EditorClick(program, kMacroRecord));
    ASSERT_NO_FATAL_FAILURE(Ok(program));
    ASSERT_NO_FATAL_FAILURE(Apply(program));

    std::vector<std::vector<WireAction>> macros;
    EXPECT_TRUE(WaitFor([&] {
        macros = DecodeMacroArea(HexBytes(KeyboardCtl({"dump", "macros"})));
        return !macros.empty();
    }));
    // Without the record-delays option every gap is 50 ms; the last action has none.
    const std::vector<WireAction> expected{
        {.delayMs = 50, .kind = 2, .press = true, .data1 = 0x02, .data2 = kUsageX},
        {.delayMs = 50, .kind = 2, .press = false, .data1 = 0x02, .data2 = kUsageX},
        {.delayMs = 50, .kind = 2, .press = true, .data1 = 0x02, .data2 = kUsageY},
        {.delayMs = 0, .kind = 2, .press = false, .data1 = 0x02, .data2 = kUsageY},
    };
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_EQ(macros[0], expected);
    // G9 plays the macro at list position 0.
    const Entry plays{0x05, 0x01, 0x00};
    EXPECT_TRUE(WaitFor([&] { return At(KeyMap(KeyboardSlot()), g9) == plays; }));
    std::vector<uint8_t> map = KeyMap(KeyboardSlot());
    std::copy(factory.begin() + static_cast<std::ptrdiff_t>(g9),
              factory.begin() + static_cast<std::ptrdiff_t>(g9 + 3),
              map.begin() + static_cast<std::ptrdiff_t>(g9));
    EXPECT_EQ(Hex(map), Hex(factory)) << "only G9 changed";
    EXPECT_TRUE(Prompts().empty()) << Prompts();
    Quit(program);
}

// The name is typed into the empty macro list and never confirmed with Enter
// or Tab: Record is offered at once, and OK keeps the macro under that name.
TEST_F(KeyEditorE2E, TypedMacroNameReachesTheMacroArea)
{
    ASSERT_TRUE(StartKeyboard());
    ASSERT_TRUE(DecodeMacros(HexBytes(KeyboardCtl({"dump", "macros"}))).empty());

    QProcess* program = StartProgram();
    ASSERT_NO_FATAL_FAILURE(OpenEditor(program, kMacroEdit, kMacroList));
    ASSERT_NO_FATAL_FAILURE(EditorClick(program, kMacroList));
    ASSERT_NO_FATAL_FAILURE(XDoTool({"type", "--delay", "20", "Combo"}));
    ASSERT_NO_FATAL_FAILURE(EditorClick(program, kMacroRecord));
    // Recording takes the key; without it the key would land in the name.
    ASSERT_NO_FATAL_FAILURE(Keys({"x"}));
    ASSERT_NO_FATAL_FAILURE(EditorClick(program, kMacroRecord));
    ASSERT_NO_FATAL_FAILURE(Ok(program));
    ASSERT_NO_FATAL_FAILURE(Apply(program));

    std::vector<WireMacro> macros;
    EXPECT_TRUE(WaitFor([&] {
        macros = DecodeMacros(HexBytes(KeyboardCtl({"dump", "macros"})));
        return !macros.empty();
    }));
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_TRUE(macros[0].name == u"Combo") << "name of " << macros[0].name.size() << " characters";
    const std::vector<WireAction> expected{
        {.delayMs = 50, .kind = 2, .press = true, .data1 = 0x02, .data2 = kUsageX},
        {.delayMs = 0, .kind = 2, .press = false, .data1 = 0x02, .data2 = kUsageX},
    };
    EXPECT_EQ(macros[0].actions, expected);
    EXPECT_TRUE(Prompts().empty()) << Prompts();
    Quit(program);
}

TEST_F(KeyEditorE2E, UnappliedEditIsDroppedWhenTheSwitchIsNotApplied)
{
    ASSERT_TRUE(StartKeyboard());
    const std::vector<uint8_t> before = KeyMap(0);
    m_env.insert("TARVELON_PROMPT_ANSWERS", "no");
    QProcess* program = StartProgram();
    ASSERT_NO_FATAL_FAILURE(OpenEditor(program, kKeyA, kKeyName));
    ASSERT_NO_FATAL_FAILURE(Keys({"b"}));
    ASSERT_NO_FATAL_FAILURE(Ok(program));
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryApplyEnabled) == 1; }));

    Click(program, kProfile2);
    const std::string question = tarvelon::platform::ReadProfileString(m_program / "Lang0409.ini", "TEXT",
                                                                       "PROFILE_SELECT_PROMPT", "", 260);
    ASSERT_FALSE(question.empty());
    EXPECT_TRUE(WaitFor([&] { return Prompts() == question + "\n"; })) << Prompts();
    EXPECT_TRUE(WaitFor([&] { return KeyboardSlot() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return Query(program, kQueryCachedSlot) == 1; }));
    EXPECT_EQ(Query(program, kQueryApplyEnabled), 0);
    EXPECT_EQ(Hex(KeyMap(0)), Hex(before)) << "the edit never reached the keyboard";
    EXPECT_EQ(Prompts(), question + "\n");
    Quit(program);
}

} // namespace
