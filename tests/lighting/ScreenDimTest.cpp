// The lighting while the screen is locked, against the firmware model in the
// process: sequences of lock, sleep, replug, slot, setting and user events,
// and the brightness each slot of the keyboard holds afterwards, what the views
// are told, and whether a restore record is left for the next start. A restart
// stands for a crash: a new model with only the record of the old one.
#include "lighting/ScreenDim.h"

#include "KeyboardWithModes.h"
#include "device/CommandReport.h"
#include "platform/FileIo.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::lighting {
namespace {

namespace fs = std::filesystem;
using Brightness = std::array<uint8_t, kSlotCount>;

// The user's lighting before each sequence: slot 2 is already darker than the dim.
constexpr Brightness kUser{4, 3, 0};

// Each value is an event as ScreenDim hears of it. Sleep and Lock are separate causes of dimming,
// so a Resume brings the lighting back only when no Lock is still in force.
enum class Op {
    Lock,
    Unlock,
    Sleep,
    Resume,
    Unplug,
    Plug,
    Replug,
    Switch,    // the keyboard's own profile key: slot = a
    UserSets,  // the window writes brightness b into slot a, then says so
    CtlSets,   // tarvelonctl writes brightness b into slot a; nobody is told
    Elsewhere, // the notice that follows tarvelonctl's change
    Setting,   // the setting becomes a
    Restart,   // the program ends without a word and starts again, no keyboard yet
};

// What a and b mean depends on op, and both stay 0 for events that need no argument. In
// {Op::UserSets, 0, 2} slot 0 gets brightness 2, while in {Op::Setting, kOff} a carries the
// setting.
struct Step
{
    Op op;
    int a = 0;
    int b = 0;
};

struct DimCase
{
    // Also becomes the suffix of the test's name, so it must be unique in the table and hold
    // nothing but letters, digits and underscores.
    const char* name;
    std::vector<Step> steps;
    Brightness keyboard;             // what each slot holds at the end
    // Rows write {} here for nullopt, which is not the same as a Brightness of three zeros.
    std::optional<Brightness> shown; // what the views show; nullopt: the keyboard's own values
    bool recordLeft = false;         // a restore record is on disk at the end
    // Left at -1 where only the outcome matters. A count catches needless writes that cancel out
    // and so would not show in the final brightness.
    int writes = -1;                 // brightness writes over the whole sequence; -1: not counted
    std::optional<int> activeSlot{}; // the keyboard's active slot at the end
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of DimCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const DimCase& row, std::ostream* out)
{
    *out << row.name;
}

// The settings as integers, because a Step carries its arguments as int. Run casts them back to
// LockLighting.
constexpr int kDim = static_cast<int>(LockLighting::Dim);
constexpr int kOff = static_cast<int>(LockLighting::Off);
constexpr int kLeave = static_cast<int>(LockLighting::Leave);

// Holds one ScreenDim wired to the modelled keyboard, for the table of sequences and for the
// single tests that need faults or another record path.
class ScreenDimKeyboard : public KeyboardWithModes
{
protected:
    ScreenDimKeyboard() : KeyboardWithModes({1, 2, 3, 5, 10}) {}

    // The order matters: the user's brightness is in place before ScreenDim is attached, and the
    // log is cleared before ScreenDim exists, so BrightnessWrites counts nothing from the
    // preparation.
    void SetUp() override
    {
        KeyboardWithModes::SetUp();
        m_record = m_paths.userFolder.parent_path() / "state" / "lighting-restore";
        for (int slot = 0; slot < kSlotCount; ++slot)
            PutBrightness(slot, kUser[static_cast<std::size_t>(slot)]);
        m_keyboard.Model().ClearLog();
        m_dim = std::make_unique<ScreenDim>(m_record);
        m_dim->Attached(&m_link);
    }

    // Loads the value straight into the model's parameter area and not through m_link, so
    // ScreenDim learns of it only if the step tells it. The whole area is read, one byte is
    // changed and all of it is loaded back, which leaves the other settings of each slot as they
    // were.
    void PutBrightness(int slot, uint8_t value)
    {
        std::vector<uint8_t> params = Params();
        params[static_cast<std::size_t>(slot) * kRecordSize + kBrightness] = value;
        ASSERT_TRUE(m_keyboard.Model().Load({vkbd::AreaKind::Params}, params));
    }
    // Reads what the keyboard itself holds, one byte from each slot's record, without asking
    // ScreenDim.
    Brightness Held()
    {
        const std::vector<uint8_t> params = Params();
        Brightness out{};
        for (std::size_t slot = 0; slot < kSlotCount; ++slot)
            out[slot] = params[slot * kRecordSize + kBrightness];
        return out;
    }
    // Counts logged WriteParams commands of exactly one byte that fall on the brightness offset of
    // a slot's record. A longer write that merely covers that byte is not counted.
    int BrightnessWrites()
    {
        int count = 0;
        for (const vkbd::LogEntry& entry : m_keyboard.Model().Log()) {
            const bool brightness = entry.address % kRecordSize == kBrightness && entry.length == 1;
            // The comparison binds tighter than &&, so the sum grows by 1 for a match and by 0
            // otherwise.
            count += entry.command == static_cast<uint8_t>(device::CommandCode::WriteParams) && brightness;
        }
        return count;
    }

    // Plays one event. A failed ASSERT in here leaves only this function, so the test would still
    // go on to the next step.
    void Run(const Step& step)
    {
        switch (step.op) {
        case Op::Lock:
            return m_dim->Locked();
        case Op::Unlock:
            return m_dim->Unlocked();
        case Op::Sleep:
            return m_dim->PreparingForSleep();
        case Op::Resume:
            return m_dim->Resumed();
        case Op::Unplug:
            return m_dim->Detached();
        case Op::Plug:
            return m_dim->Attached(&m_link);
        case Op::Replug:
            m_dim->Detached();
            return m_dim->Attached(&m_link);
        case Op::Switch:
            // The keyboard changes slot first and ScreenDim hears of it afterwards, as with a key
            // pressed on the device itself.
            ASSERT_EQ(m_link.SetActiveProfile(step.a), device::LINK_OK);
            return m_dim->SlotSwitched();
        case Op::UserSets:
            // The new value reaches the keyboard before the notice does, so for a moment a dimmed
            // slot is bright. ScreenDim has to remember the value and dim the slot again.
            PutBrightness(step.a, static_cast<uint8_t>(step.b));
            return m_dim->UserSetBrightness(step.a, static_cast<uint8_t>(step.b));
        case Op::CtlSets:
            return PutBrightness(step.a, static_cast<uint8_t>(step.b));
        case Op::Elsewhere:
            return m_dim->LightingChangedElsewhere();
        case Op::Setting:
            return m_dim->SetSetting(static_cast<LockLighting>(step.a));
        case Op::Restart:
            // The old object must be gone before the new one is built; a plain assignment would
            // construct the new one first, with both alive on the same record. The new one is not
            // attached, so a sequence needs Op::Plug before the keyboard can change.
            m_dim.reset();
            m_dim = std::make_unique<ScreenDim>(m_record);
            return;
        }
    }

    fs::path m_record;
    std::unique_ptr<ScreenDim> m_dim;
};

// The parameter interface is added here and not in ScreenDimKeyboard, since that fixture also
// serves plain TEST_F tests, which have no parameter.
class ScreenDimSequences : public ScreenDimKeyboard, public ::testing::WithParamInterface<DimCase>
{};

TEST_P(ScreenDimSequences, LeaveTheKeyboardAsTheRulesSay)
{
    const DimCase& c = GetParam();
    for (const Step& step : c.steps)
        Run(step);
    EXPECT_EQ(Held(), c.keyboard);
    const Brightness keyboard = Held();
    Brightness shown{};
    // UserBrightness gives a value for a slot whose lighting is being held back, and nullopt means
    // that the keyboard's own value is the user's. After a lock slot 0 holds 1 but must be shown
    // as 4.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        shown[static_cast<std::size_t>(slot)] =
            m_dim->UserBrightness(slot).value_or(keyboard[static_cast<std::size_t>(slot)]);
    }
    EXPECT_EQ(shown, c.shown.value_or(c.keyboard)) << "the user's values, whatever the keyboard holds";
    EXPECT_EQ(fs::exists(m_record), c.recordLeft);
    if (c.writes >= 0) {
        EXPECT_EQ(BrightnessWrites(), c.writes);
    }
    if (c.activeSlot) {
        EXPECT_EQ(m_keyboard.Model().ActiveSlot(), *c.activeSlot);
    }
}

// The lower of the user's value and the dim level 1, slot by slot: 4 and 3 become 1, and 0 stays
// 0.
const Brightness kDimmed{1, 1, 0};
const Brightness kDark{0, 0, 0};

// Slot 2 is at 0 already, so a lock costs two writes and lock plus unlock four; a second lock, a
// replug or a slot switch adds none. A value the user or tarvelonctl sets during the lock replaces
// the one to restore. After a restart, only slots still at their dimmed value are restored: in
// ChangeWhileTheProgramWasDownStays slot 0 was dimmed from 4 to 1 but now holds 3, so it keeps 3,
// while slot 1 still holds 1 and returns to 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenDimSequences,
    ::testing::Values(
        DimCase{"LockDimsEverySlotNeverRaisingOne", {{Op::Lock}}, kDimmed, kUser, true, 2},
        DimCase{"UnlockBringsTheUsersLightingBack", {{Op::Lock}, {Op::Unlock}}, kUser, {}, false, 4},
        DimCase{"OneLockFromTwoSourcesDimsOnce", {{Op::Lock}, {Op::Lock}}, kDimmed, kUser, true, 2},
        DimCase{"OneUnlockEndsALockSeenTwice",
                {{Op::Lock}, {Op::Lock}, {Op::Unlock}, {Op::Unlock}},
                kUser,
                {},
                false,
                4},
        DimCase{"UnlockWithoutLockDoesNothing", {{Op::Unlock}}, kUser, {}, false, 0},
        DimCase{"OffDarkensEverySlot", {{Op::Setting, kOff}, {Op::Lock}}, kDark, kUser, true, 2},
        DimCase{"OffComesBackOnUnlock", {{Op::Setting, kOff}, {Op::Lock}, {Op::Unlock}}, kUser, {}, false, 4},
        DimCase{
            "LeaveTouchesNothing", {{Op::Setting, kLeave}, {Op::Lock}, {Op::Unlock}}, kUser, {}, false, 0},
        DimCase{"DimTurnedOffWhileLocked", {{Op::Lock}, {Op::Setting, kOff}}, kDark, kUser, true},
        DimCase{"OffTurnedDimWhileLocked",
                {{Op::Setting, kOff}, {Op::Lock}, {Op::Setting, kDim}},
                kDimmed,
                kUser,
                true},
        DimCase{"LeaveChosenWhileLockedRestores", {{Op::Lock}, {Op::Setting, kLeave}}, kUser, {}, false},
        DimCase{"SleepDims", {{Op::Sleep}}, kDimmed, kUser, true},
        DimCase{"ResumeWhileUnlockedRestores", {{Op::Sleep}, {Op::Resume}}, kUser, {}, false},
        DimCase{"ResumeWhileLockedStaysDim", {{Op::Lock}, {Op::Sleep}, {Op::Resume}}, kDimmed, kUser, true},
        DimCase{"UnlockAfterResume", {{Op::Lock}, {Op::Sleep}, {Op::Resume}, {Op::Unlock}}, kUser, {}, false},
        DimCase{"SlotSwitchWhileLockedStaysDim", {{Op::Lock}, {Op::Switch, 2}}, kDimmed, kUser, true, 2, 2},
        DimCase{"UnlockRestoresTheSlotThenActive",
                {{Op::Lock}, {Op::Switch, 1}, {Op::Unlock}},
                kUser,
                {},
                false,
                4,
                1},
        DimCase{"ReplugWhileLockedStaysDim", {{Op::Lock}, {Op::Replug}}, kDimmed, kUser, true, 2},
        DimCase{"ReplugWhileLockedThenUnlock", {{Op::Lock}, {Op::Replug}, {Op::Unlock}}, kUser, {}, false, 4},
        DimCase{"UnlockedWhileAwayRestoresAtAttach",
                {{Op::Lock}, {Op::Unplug}, {Op::Unlock}, {Op::Plug}},
                kUser,
                {},
                false,
                4},
        DimCase{
            "LockedWhileAwayDimsAtAttach", {{Op::Unplug}, {Op::Lock}, {Op::Plug}}, kDimmed, kUser, true, 2},
        DimCase{"UserChangeWhileLockedIsHeld",
                {{Op::Lock}, {Op::UserSets, 0, 2}},
                kDimmed,
                Brightness{2, 3, 0},
                true},
        DimCase{"UserChangeWhileLockedIsWhatUnlockRestores",
                {{Op::Lock}, {Op::UserSets, 0, 2}, {Op::UserSets, 2, 3}, {Op::Unlock}},
                Brightness{2, 3, 3},
                {},
                false},
        DimCase{"UserChangeToTheDimLevelWhileLocked",
                {{Op::Lock}, {Op::UserSets, 1, 1}, {Op::Unlock}},
                Brightness{4, 1, 0},
                {},
                false},
        DimCase{"OutsideChangeWhileLockedIsWhatUnlockRestores",
                {{Op::Lock}, {Op::CtlSets, 1, 4}, {Op::Elsewhere}},
                kDimmed,
                Brightness{4, 4, 0},
                true},
        DimCase{"OutsideChangeThenUnlock",
                {{Op::Lock}, {Op::CtlSets, 1, 4}, {Op::Elsewhere}, {Op::Unlock}},
                Brightness{4, 4, 0},
                {},
                false},
        DimCase{"CrashWhileDimmedRestoresAtTheNextAttach",
                {{Op::Lock}, {Op::Restart}, {Op::Plug}},
                kUser,
                {},
                false},
        DimCase{"CrashWhileDimmedIsShownAsTheUsers", {{Op::Lock}, {Op::Restart}}, kDimmed, kUser, true},
        DimCase{"StartWhileLockedDims", {{Op::Restart}, {Op::Lock}, {Op::Plug}}, kDimmed, kUser, true},
        DimCase{"CrashAndStartWhileStillLocked",
                {{Op::Lock}, {Op::Restart}, {Op::Lock}, {Op::Plug}},
                kDimmed,
                kUser,
                true},
        DimCase{"CrashStartLockedThenUnlock",
                {{Op::Lock}, {Op::Restart}, {Op::Lock}, {Op::Plug}, {Op::Unlock}},
                kUser,
                {},
                false},
        DimCase{"ChangeWhileTheProgramWasDownStays",
                {{Op::Lock}, {Op::Restart}, {Op::CtlSets, 0, 3}, {Op::Plug}},
                Brightness{3, 3, 0},
                {},
                false}),
    [](const ::testing::TestParamInfo<DimCase>& row) { return std::string(row.param.name); });

TEST_F(ScreenDimKeyboard, NoRecordNoDim)
{
    // The record's folder cannot be made: without a record the keyboard is not touched.
    ASSERT_TRUE(platform::WriteFileAtomically(m_record.parent_path().parent_path() / "blocked", "x").ok);
    // The step above made "blocked" a plain file, so no folder of that name can be created to hold
    // the record.
    m_dim = std::make_unique<ScreenDim>(m_record.parent_path().parent_path() / "blocked" / "record");
    m_dim->Attached(&m_link);
    m_dim->Locked();
    EXPECT_EQ(Held(), kUser);
    // Zero writes also rules out a dim that was undone once saving the record had failed.
    EXPECT_EQ(BrightnessWrites(), 0);
}

TEST_F(ScreenDimKeyboard, RefusedRestoreKeepsTheRecordForTheNextAttach)
{
    m_dim->Locked();
    // The fault is set after the lock, so that dimming succeeds and only the restore is refused.
    m_keyboard.Model().InjectFault(vkbd::FaultKind::StatusFF, 100);
    m_dim->Unlocked();
    EXPECT_EQ(Held(), kDimmed);
    EXPECT_TRUE(fs::exists(m_record));
    m_keyboard.Model().ClearFaults();
    // The screen is already unlocked here, so attaching again is what triggers the second try. The
    // record may go only once the keyboard has taken the values.
    m_dim->Detached();
    m_dim->Attached(&m_link);
    EXPECT_EQ(Held(), kUser);
    EXPECT_FALSE(fs::exists(m_record));
}

// A nullopt in expected means the text is refused, whereas a RestoreRecord with no slot held is a
// valid result.
struct RecordCase
{
    const char* name;
    const char* text;
    std::optional<RestoreRecord> expected;
};

void PrintTo(const RecordCase& row, std::ostream* out)
{
    *out << row.name;
}

class RestoreRecordText : public ::testing::TestWithParam<RecordCase>
{};

// Each row writes a file named after itself, so rows run in parallel do not overwrite each other's
// text.
TEST_P(RestoreRecordText, ReadsOnlyAWholeRecord)
{
    const RecordCase& c = GetParam();
    const fs::path file = fs::temp_directory_path() / (std::string("restore-record-") + c.name);
    ASSERT_TRUE(platform::WriteFileAtomically(file, std::string_view(c.text)).ok);
    EXPECT_EQ(ReadRestoreRecord(file), c.expected);
    fs::remove(file);
}

// After the header, each line gives a slot and the two values of its HeldSlot: "0 4 1" becomes
// HeldSlot{4, 1} at index 0. Slots run from 0 to 2 and brightness ends at 4. One bad line refuses
// the whole record, even when the lines before it were good, as in SlotTwice.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreRecordText,
    ::testing::Values(RecordCase{"TwoSlots", "tarvelon lighting restore 1\n0 4 1\n2 3 0\n",
                                 RestoreRecord{HeldSlot{4, 1}, std::nullopt, HeldSlot{3, 0}}},
                      RecordCase{"NoSlot", "tarvelon lighting restore 1\n", RestoreRecord{}},
                      RecordCase{"OtherHeader", "tarvelon lighting restore 2\n0 4 1\n", std::nullopt},
                      RecordCase{"SlotOutOfRange", "tarvelon lighting restore 1\n3 4 1\n", std::nullopt},
                      RecordCase{"BrightnessOutOfRange", "tarvelon lighting restore 1\n0 5 1\n",
                                 std::nullopt},
                      RecordCase{"SlotTwice", "tarvelon lighting restore 1\n0 4 1\n0 3 1\n", std::nullopt},
                      RecordCase{"TornLine", "tarvelon lighting restore 1\n0 4\n", std::nullopt},
                      RecordCase{"ExtraWord", "tarvelon lighting restore 1\n0 4 1 9\n", std::nullopt}),
    [](const ::testing::TestParamInfo<RecordCase>& row) { return std::string(row.param.name); });

TEST(RestoreRecordFile, WrittenRecordReadsBack)
{
    // Neither folder is made by the test, so writing the record has to create both levels. The
    // clean-up removes the upper one, so that the next run starts without them again.
    const fs::path file = fs::temp_directory_path() / "restore-record-roundtrip" / "deeper" / "record";
    // A slot that is not held and a slot held with two zeros must stay distinct through the file.
    const RestoreRecord record{std::nullopt, HeldSlot{2, 1}, HeldSlot{0, 0}};
    ASSERT_TRUE(WriteRestoreRecord(file, record));
    EXPECT_EQ(ReadRestoreRecord(file), record);
    fs::remove_all(file.parent_path().parent_path());
}

// Each setting must survive the trip through its word, and an unknown word gives nullopt instead
// of falling back to some setting.
TEST(LockLightingWords, NameAndParseAgree)
{
    for (LockLighting setting : {LockLighting::Dim, LockLighting::Off, LockLighting::Leave})
        EXPECT_EQ(ParseLockLighting(LockLightingName(setting)), setting);
    EXPECT_EQ(ParseLockLighting("bright"), std::nullopt);
}

} // namespace
} // namespace tarvelon::lighting
