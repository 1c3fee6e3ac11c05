// The real program worked with the keyboard alone: a window manager (openbox)
// gives the windows the keyboard as for a user, and only key presses
// (xdotool key) reach the program. Tab finds the controls, the arrows walk the
// key grid, Enter and Space click, and the key editor's key field takes a key
// once activated; the virtual keyboard holds what was chosen.
#include "DisplayFixture.h"
#include "ids/CompositeIds.h"
#include "ids/MainWindowIds.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace {

using namespace tarvelon::testing;
namespace ids = tarvelon::ids;

constexpr int kKeyA = ids::GridButtonOfKey(0x01E);
constexpr int kEditorOk = ids::composite::kOk;
constexpr int kKeyField = ids::composite::kKeyName;
constexpr uint8_t kUsageA = 0x04;
constexpr uint8_t kUsageB = 0x05;
// A slot's lighting record in the parameter area; its first byte is the mode.
constexpr std::size_t kLightingRecordSize = 42;

class KeyboardOnlyE2E : public DisplayFixture
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("openbox").isEmpty())
            GTEST_SKIP() << "needs openbox";
        DisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(StartWindowManager()) << "openbox never managed the display";
    }

    void Key(const QString& key) { XDoTool({"key", key}); }

    int64_t Focus(QProcess* program) { return Query(program, kQueryFocusControl).value_or(-1); }

    // Presses `key` and waits until the focus leaves `from`.
    bool StepFocus(QProcess* program, const QString& key)
    {
        const int64_t from = Focus(program);
        Key(key);
        return WaitFor([&] { return Focus(program) != from; }, 10s);
    }

    // Tab until `control` of the front window has the focus.
    bool TabTo(QProcess* program, int control)
    {
        for (int step = 0; step < 120; ++step) {
            if (Focus(program) == control)
                return true;
            if (!StepFocus(program, "Tab"))
                return false;
        }
        return false;
    }

    // Arrows from the grid's focused key to `key`, steered by where the keys are.
    bool ArrowTo(QProcess* program, int key)
    {
        const auto centre = [&](int64_t control) {
            const int64_t c = Query(program, kQueryControlCentre + control).value_or(-1);
            return std::pair<int64_t, int64_t>(c >> 16, c & 0xFFFF);
        };
        const auto [targetX, targetY] = centre(key);
        for (int step = 0; step < 40; ++step) {
            const int64_t focus = Focus(program);
            if (focus == key)
                return true;
            const auto [x, y] = centre(focus);
            const int64_t dy = targetY - y;
            const QString arrow = dy > 10 ? "Down" : dy < -10 ? "Up" : targetX > x ? "Right" : "Left";
            if (!StepFocus(program, arrow))
                return false;
        }
        return false;
    }

    int LightingMode(int slot)
    {
        const std::vector<uint8_t> params = HexBytes(KeyboardCtl({"dump", "params"}));
        const std::size_t at = static_cast<std::size_t>(slot) * kLightingRecordSize;
        return at < params.size() ? params[at] : -1;
    }
};

TEST_F(KeyboardOnlyE2E, RemapLightingProfileAndApplyWithKeysOnly)
{
    ASSERT_TRUE(StartKeyboard());
    const std::vector<uint8_t> factory = HexBytes(KeyboardCtl({"dump", "default-keymap"}));
    QProcess* program = Start({});
    ASSERT_TRUE(WaitFor([&] { return Listening(program) && Query(program, kQueryShown) == 1; }, 30s));
    // The window manager hands the new window the keyboard, as a user's desktop does.
    const std::string window =
        Run("xdotool", {"search", "--sync", "--onlyvisible", "--pid", QString::number(program->processId())});
    Run("xdotool", {"windowactivate", QString::fromStdString(window.substr(0, window.find('\n')))});
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryFrontActive) == 1; }, 30s));

    // Profile 2.
    ASSERT_TRUE(TabTo(program, ids::ID_PROFILE_2));
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return KeyboardSlot() == 1; }, 30s))
        << "Enter clicks the focused profile button";

    // A to B: the grid is one Tab stop before the profile buttons, the arrows
    // lead to A, Enter opens the editor there.
    ASSERT_TRUE(TabTo(program, ids::ID_PROFILE_1));
    ASSERT_TRUE(StepFocus(program, "shift+Tab"));
    ASSERT_TRUE(ArrowTo(program, kKeyA)) << "the arrows walk the grid";
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryKeyEditorOpen) == 1; }, 30s));
    // The keys go to the editor once the window manager has given it the keyboard.
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryFrontActive) == 1; }, 30s));
    ASSERT_TRUE(WaitFor([&] { return Focus(program) == kKeyField && Query(program, kQueryKeyCapture) == 1; }))
        << "the editor opens on its key field, waiting to be activated; focus " << Focus(program)
        << ", capture " << Query(program, kQueryKeyCapture).value_or(-9);
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryKeyCapture) == 2; })) << "Enter starts the capture";
    Key("b");
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryKeyCapture) == 1; })) << "one key ends the capture";
    EXPECT_EQ(Focus(program), kKeyField);
    ASSERT_TRUE(TabTo(program, kEditorOk));
    Key("space");
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryKeyEditorOpen) == 0; }, 30s));
    ASSERT_TRUE(WaitFor([&] { return Focus(program) == kKeyA && Query(program, kQueryFrontActive) == 1; }))
        << "the focus comes back to the key";
    EXPECT_EQ(Query(program, kQueryApplyEnabled), 1) << "the remap waits for Apply";

    // Apply.
    ASSERT_TRUE(TabTo(program, ids::ID_APPLY));
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryApplyEnabled) == 0; }, 30s));

    std::vector<uint8_t> expected = factory;
    for (std::size_t p = 0; p + 2 < expected.size(); p += 3)
        if (expected[p] == 0x02 && expected[p + 1] == 0x02 && expected[p + 2] == kUsageA)
            expected[p + 2] = kUsageB;
    ASSERT_NE(expected, factory);
    EXPECT_TRUE(WaitFor([&] { return KeyMap(1) == expected; }, 30s)) << Hex(KeyMap(1));
    EXPECT_EQ(KeyboardSlot(), 1);
    EXPECT_EQ(KeyMap(0), factory) << "profile 1 is untouched";

    // A lighting mode: the switch (Space), then the mode list, opened with F4;
    // the panel writes the slot's record at once.
    ASSERT_TRUE(TabTo(program, ids::kLightingSwitch));
    Key("space");
    ASSERT_TRUE(
        WaitFor([&] { return Query(program, kQueryControlCentre + int{ids::kModeList}).value_or(-1) > 0; }));
    ASSERT_TRUE(TabTo(program, ids::kModeList));
    const int mode = LightingMode(1);
    Key("F4");
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryPopupOpen) == 1; }));
    Key("Down");
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return Query(program, kQueryPopupOpen) == 0; }));
    EXPECT_TRUE(WaitFor([&] { return LightingMode(1) != mode && LightingMode(1) > 0; }, 30s))
        << "the chosen mode reaches slot 2's lighting record";
    EXPECT_EQ(KeyMap(1), expected);

    EXPECT_EQ(Finish(Start({"/Kill"})), 0);
    EXPECT_EQ(Finish(program), 0);
}

} // namespace
