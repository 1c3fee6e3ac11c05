// The real program with its real message boxes (nothing scripted answers them:
// a box runs its own event loop as it does for a user) on a virtual X display,
// against a virtual keyboard that the test unplugs, slows down and makes raise
// its own events. Keys and clicks are real X events (xdotool); without a window
// manager the keys go to the window under the pointer.
#pragma once

#include "DisplayFixture.h"
#include "ids/CompositeIds.h"
#include "ids/MainWindowIds.h"
#include "keys/KeyIds.h"
#include "keys/KeyMapCodec.h"
#include "language/LanguageFileTexts.h"
#include "macros/MacroCodec.h"
#include "profiles/StoreFile.h"
#include "profiles/UserFolder.h"

#include <span>

namespace tarvelon::testing {

// Main window.
constexpr int kMainApply = ids::ID_APPLY;
constexpr int kMainMacroEdit = ids::ID_MACRO_EDIT;
constexpr int kMainProfileManager = ids::ID_PROFILE_MANAGER;
constexpr int kMainDefault = ids::ID_PROFILE_DEFAULT;
constexpr int kMainKeyA = ids::GridButtonOfKey(0x01E);
constexpr int kMainKeyP = ids::GridButtonOfKey(0x019);
// Key editor and profile manager.
constexpr int kDialogOk = ids::IDOK;
constexpr int kDialogCancel = ids::IDCANCEL;
constexpr int kEditorMacroDelete = ids::kMacroDeleteId;

// What kQueryMessageBox answers, and the ids of a box's buttons (Qt's standard buttons).
constexpr int64_t kOkBox = 1;
constexpr int64_t kYesNoBox = 2;
constexpr int kBoxOk = 0x00000400;
constexpr int kBoxYes = 0x00004000;
constexpr int kBoxNo = 0x00010000;

// One control of the window that takes input now.
struct FrontControl
{
    int id = 0;
    int x = 0;
    int y = 0;
};

// The program's liveness limit: every test query must be answered within it.
constexpr int kAnswerMs = 5000;

class KeyboardFaultFixture : public DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_env.remove("TARVELON_PROMPT_LOG");
    }

    // Starts the program and waits until it shows its window on the keyboard.
    ::testing::AssertionResult StartProgram()
    {
        m_app = Start({});
        if (!WaitFor([&] { return Listening(m_app) && Ask(kQueryShown) == 1; }, 60s))
            return ::testing::AssertionFailure()
                   << "the program never showed its window (" << Ending() << ")\n"
                   << ThreadStacks();
        return ::testing::AssertionSuccess();
    }

    // Without an event loop here, QProcess learns of the end only when asked to wait.
    bool Alive() const { return m_app && m_app->state() == QProcess::Running && !m_app->waitForFinished(0); }

    // How the program ended, for a failure message.
    std::string Ending() const
    {
        if (Alive())
            return "it runs but does not answer";
        return m_app->exitStatus() == QProcess::CrashExit
                   ? "it crashed"
                   : "it ended with code " + std::to_string(m_app->exitCode());
    }

    // Every thread's stack of the running program, when gdb is there to read them.
    std::string ThreadStacks()
    {
        if (!m_app || QStandardPaths::findExecutable("gdb").isEmpty())
            return {};
        QProcess gdb;
        gdb.start("gdb", {"-p", QString::number(m_app->processId()), "-batch", "-ex", "thread apply all bt"});
        gdb.waitForFinished(60000);
        return gdb.readAllStandardOutput().toStdString();
    }

    void Quit()
    {
        EXPECT_EQ(Finish(Start({"/Kill"})), 0);
        EXPECT_EQ(Finish(m_app), 0);
    }

    // A test query of the running program, answered within the liveness limit.
    std::optional<int64_t> Ask(int64_t what) { return Query(m_app, what, kAnswerMs); }

    // Whether the open message box says the language file's text under this key.
    bool BoxSays(std::string_view key)
    {
        const language::LanguageFileTexts texts(m_program / "Lang0409.ini");
        const std::string text = texts.Text(key);
        return Ask(kQueryMessageBoxText) == app::MessageBoxTextHash(text.data(), text.size());
    }

    // The n-th control of the window that takes input now; nullopt past the last
    // (or when the window changed under the question).
    std::optional<FrontControl> FrontControlAt(int64_t n)
    {
        const std::optional<int64_t> id = Ask(kQueryFrontControlId + n);
        const std::optional<int64_t> centre = Ask(kQueryFrontControlCentre + n);
        if (!id || !centre || *id < 0 || *centre < 0)
            return std::nullopt;
        return FrontControl{static_cast<int>(*id), static_cast<int>(*centre >> 16),
                            static_cast<int>(*centre & 0xFFFF)};
    }

    std::vector<FrontControl> FrontControls()
    {
        std::vector<FrontControl> controls;
        const int64_t count = Ask(kQueryFrontControlCount).value_or(0);
        for (int64_t n = 0; n < count; ++n) {
            const std::optional<FrontControl> control = FrontControlAt(n);
            if (!control)
                break;
            controls.push_back(*control);
        }
        return controls;
    }

    // Moves the pointer to the control (and clicks it).
    void PointAt(const FrontControl& control, bool click)
    {
        QStringList arguments{"mousemove", QString::number(control.x), QString::number(control.y)};
        if (click)
            arguments << "click"
                      << "1";
        XDoTool(arguments);
    }

    // Clicks the front window's control with this id (a message box's standard
    // button); false when the front window has none.
    bool ClickFront(int id)
    {
        for (const FrontControl& control : FrontControls()) {
            if (control.id == id) {
                PointAt(control, true);
                return true;
            }
        }
        return false;
    }

    // Clicks a control of the main window.
    bool ClickMain(int id)
    {
        const std::optional<int64_t> centre = Ask(kQueryControlCentre + id);
        if (!centre || *centre < 0)
            return false;
        PointAt({id, static_cast<int>(*centre >> 16), static_cast<int>(*centre & 0xFFFF)}, true);
        return true;
    }

    // Keys for the front window: the pointer goes over it first.
    void KeysToFront(const QStringList& keys)
    {
        if (const std::optional<FrontControl> control = FrontControlAt(0))
            PointAt(*control, false);
        XDoTool(QStringList{"key"} + keys);
    }

    bool WaitForBox(int64_t kind, std::chrono::milliseconds limit = 30s)
    {
        return WaitFor([&] { return Ask(kQueryMessageBox) == kind; }, limit);
    }

    // Remaps the key of this main window button to B in the key editor, OK: the edit waits for Apply.
    void RemapToB(int keyButton)
    {
        Click(m_app, keyButton);
        ASSERT_TRUE(WaitFor([&] { return Ask(kQueryKeyEditorOpen) == 1; }, 30s));
        KeysToFront({"b"});
        ASSERT_TRUE(ClickFront(kDialogOk));
        ASSERT_TRUE(WaitFor([&] { return Ask(kQueryKeyEditorOpen) == 0; }, 30s));
        ASSERT_TRUE(WaitFor([&] { return Ask(kQueryApplyEnabled) == 1; }));
    }

    // --- the keyboard's memory -------------------------------------------------

    std::string Ctl(const QStringList& command) { return KeyboardCtl(command); }

    void LoadArea(const QStringList& area, const std::vector<uint8_t>& bytes)
    {
        const fs::path file = m_root / "area.hex";
        std::ofstream(file) << Hex(bytes);
        KeyboardCtl(area + QStringList{QString::fromStdString(file.string())});
    }

    // Fills the keyboard's macro area with `count` macros of two key strokes each,
    // named "Macro 1", ..., with or without their names, and lets every G key of
    // each slot play one of them.
    void LoadMacrosPlayedByGKeys(std::size_t count, bool withNames)
    {
        std::vector<macros::MacroRecord> list(count);
        const uint16_t letters[] = {*keys::KeyFromId("A"), *keys::KeyFromId("S")};
        for (std::size_t m = 0; m < count; ++m) {
            macros::MacroRecord& macro = list[m];
            const std::string name = "Macro " + std::to_string(m + 1);
            macros::SetMacroName(macro, std::u16string(name.begin(), name.end()));
            macro.id = static_cast<uint16_t>(m + 1);
            for (uint16_t key : letters) {
                macro.actions[macro.actionCount++] = {.delay = 50, .key = key, .direction = macros::kPress};
                macro.actions[macro.actionCount++] = {.delay = 50, .key = key, .direction = macros::kRelease};
            }
        }
        const std::optional<std::vector<uint8_t>> payload = macros::EncodeMacros(list, withNames);
        ASSERT_TRUE(payload);
        LoadArea({"load", "macros"}, *payload);

        const std::vector<uint8_t> factory = HexBytes(KeyboardCtl({"dump", "default-keymap"}));
        for (int slot = 0; slot < 3; ++slot) {
            std::vector<uint8_t> map = factory;
            for (std::size_t p = 0; p + 2 < map.size(); p += 3) {
                if (map[p] == 0x06 && map[p + 1] == 0xA2) { // a G key: 06 A2 s
                    map[p] = 0x05;
                    map[p + 1] = 0x01; // plays the macro at list position b2
                    map[p + 2] = static_cast<uint8_t>((map[p + 2] + static_cast<std::size_t>(slot)) % count);
                }
            }
            LoadArea({"load", "keymap", QString::number(slot)}, map);
        }
    }

    // The most macros of LoadMacrosPlayedByGKeys that fill at most `percent` of a capacity.
    static std::size_t MacrosFilling(unsigned capacityUnits, unsigned percent, bool withNames)
    {
        const std::size_t bytes = capacityUnits * 128u * percent / 100u;
        // One offset, the body header, four actions, and a name of up to 8 characters.
        const std::size_t perMacro = 2 + 4 + 16 + (withNames ? 16 : 0);
        return bytes > 16 ? (bytes - 16) / perMacro : 0;
    }

    // Where the program's store file is, and whether it loads.
    fs::path StoreFile() const { return m_root / "data" / "Nivora-X1" / profiles::kStoreFileName; }

    // Empty when the keyboard holds what the program's store file says, as an
    // upload would give it: every slot's key map and the macros (names only
    // where the keyboard took them). Otherwise what differs.
    std::string StoreDiffersFromKeyboard()
    {
        std::string error;
        const std::optional<profiles::ProfileStore> store = profiles::ReadStoreFile(StoreFile(), &error);
        if (!store)
            return "the store file does not load: " + error;
        const std::vector<uint8_t> defaultBytes = HexBytes(KeyboardCtl({"dump", "default-keymap"}));
        keys::KeyMapBlock defaultMap{};
        if (defaultBytes.size() < defaultMap.size())
            return "the keyboard gave no default key map";
        std::copy_n(defaultBytes.begin(), defaultMap.size(), defaultMap.begin());

        std::vector<uint16_t> macroIds;
        for (const macros::MacroRecord& macro : store->Macros())
            macroIds.push_back(macro.id);
        std::string differences;
        for (std::size_t slot = 0; slot < keys::kSlotCount; ++slot) {
            const std::span<const keys::KeyRecord, keys::kRecordsPerBlock> block(
                store->Image()->records.data() + slot * keys::kRecordsPerBlock, keys::kRecordsPerBlock);
            const keys::KeyMapBlock expected = keys::EncodeKeyMap(block, defaultMap, macroIds);
            const std::vector<uint8_t> held =
                HexBytes(KeyboardCtl({"dump", "keymap", QString::number(slot)}));
            for (std::size_t p = 0; p < keys::kKeyMapEntries; ++p) {
                const std::size_t at = 3 * p;
                const std::vector<uint8_t> want(expected.begin() + at, expected.begin() + at + 3);
                const std::vector<uint8_t> got =
                    at + 3 <= held.size() ? std::vector<uint8_t>(held.begin() + at, held.begin() + at + 3)
                                          : std::vector<uint8_t>();
                if (want != got)
                    differences += "slot " + std::to_string(slot) + " position " + std::to_string(p) +
                                   ": store " + Hex(want) + ", keyboard " + Hex(got) + "\n";
            }
        }

        const std::vector<uint8_t> area = HexBytes(KeyboardCtl({"dump", "macros"}));
        const language::LanguageFileTexts texts(m_program / "Lang0409.ini");
        const std::vector<macros::MacroRecord> held = macros::DecodeMacros(area, texts);
        const bool namesHeld = area.size() > 7 && (area[6] | area[7] << 8) != 0;
        const std::vector<macros::MacroRecord>& stored = store->Macros();
        if (held.size() != stored.size())
            differences += "macros: the store has " + std::to_string(stored.size()) + ", the keyboard " +
                           std::to_string(held.size()) + "\n";
        for (std::size_t m = 0; m < std::min(held.size(), stored.size()); ++m) {
            const std::span<const macros::MacroAction> want(stored[m].actions,
                                                            macros::ActionCountOf(stored[m]));
            const std::span<const macros::MacroAction> got(held[m].actions, macros::ActionCountOf(held[m]));
            const bool same = std::equal(want.begin(), want.end(), got.begin(), got.end()) &&
                              stored[m].playCount == held[m].playCount &&
                              (!namesHeld || macros::MacroName(stored[m]) == macros::MacroName(held[m]));
            if (!same)
                differences += "macro at " + std::to_string(m) + " differs (" + std::to_string(want.size()) +
                               " actions stored, " + std::to_string(got.size()) + " held)\n";
        }
        return differences;
    }

    QProcess* m_app = nullptr;
};

} // namespace tarvelon::testing
