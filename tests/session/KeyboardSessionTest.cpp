// The keyboard session without a widget, against the firmware model in the
// process: profile buttons, the unsaved-edits question, the profile menu, the
// Default command and what the keyboard receives on the way.
#include "session/KeyboardSession.h"

#include "SessionFixture.h"
#include "ThreadsAtRest.h"
#include "keys/KeyTable.h"
#include "platform/Prompts.h"
#include "platform/RegistryStore.h"
#include "profiles/StoreFile.h"
#include "session/AutoSwitch.h"
#include "session/GridButtons.h"
#include "session/OutsideChanges.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::session {
namespace {

namespace fs = std::filesystem;
using testing::PumpUntil;

// The record of key A in the first slot: a place every test can edit.
const int kKeyA = keys::KeyToRecord(0x01E);

class KeyboardSessionTest : public SessionFixture
{
protected:
    KeyboardSessionTest()
    {
        StartSession();
        // Each redraw of the lighting panel, with the slot the lighting model read.
        view.lightingChanged = [this] {
            lighting.push_back("lighting " + std::to_string(session->Lighting().SelectedSlot()));
        };
    }

    // Write groups still open (begun, not ended) when the keyboard received the
    // first report of `code`; without one, at the end of the log.
    int OpenGroupsAt(std::optional<device::CommandCode> code = std::nullopt) const
    {
        int open = 0;
        for (const vkbd::LogEntry& e : keyboard.model.Log()) {
            if (code && e.command == static_cast<uint8_t>(*code))
                break;
            if (e.command == static_cast<uint8_t>(device::CommandCode::BeginWrite))
                ++open;
            else if (e.command == static_cast<uint8_t>(device::CommandCode::EndWrite))
                --open;
        }
        return open;
    }

    // An edit of key A in the first slot, not yet applied.
    void EditKeyA()
    {
        profiles::StoreSet stores = session->Stores();
        ASSERT_TRUE(profiles::WriteRecord(stores, 0, kKeyA, {keys::KEY_REMAP, 0, 0x030, 0, {}}));
        session->SetChangesPending(true);
    }

    std::vector<std::string> lighting;
    TestBlocker editor{true};
};

TEST_F(KeyboardSessionTest, AttachFollowsTheKeyboardsSlot)
{
    EXPECT_EQ(session->SelectedSlot(), 0);
    EXPECT_TRUE(session->Menu().Items()[2].checked);

    // The keyboard comes back on its third slot.
    std::vector<uint8_t> info = keyboard.model.Dump({vkbd::AreaKind::Info});
    info[10] = 2;
    ASSERT_TRUE(keyboard.model.Load({vkbd::AreaKind::Info}, info));
    session->Link()->ForgetActiveProfile();
    session->OnDetached();
    EXPECT_TRUE(session->Menu().Items()[0].checked);
    EditKeyA();
    keyboard.model.ClearLog();
    session->OnAttached();

    EXPECT_EQ(session->SelectedSlot(), 2);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"detached", "selected 2"}));
    EXPECT_EQ(lighting, (std::vector<std::string>{"lighting 2"}));
    // The attach's write group opened before the user light mode's key colours
    // went to the keyboard (in a group of their own), and stays open.
    EXPECT_EQ(OpenGroupsAt(device::CommandCode::WriteKeyColors), 2);
    EXPECT_EQ(OpenGroupsAt(), 1);
    EXPECT_TRUE(session->Menu().Items()[4].checked);
    // The store is the keyboard's again: the unapplied edit is gone, Apply off.
    EXPECT_FALSE(session->ChangesPending());
    EXPECT_EQ(Record(0, kKeyA).type, keys::KEY_DEFAULT);
}

// With the program's write-behind the attach leaves its lighting writes to the
// link's thread; the keyboard must get exactly the reports it got before.
TEST_F(KeyboardSessionTest, AttachBehindTheWindowSendsTheSameReports)
{
    auto attach = [&] {
        session->OnDetached();
        keyboard.model.ClearLog();
        session->OnAttached();
        session->Link()->AwaitBehind();
        std::vector<std::string> lines;
        for (const vkbd::LogEntry& entry : keyboard.model.Log())
            lines.push_back(vkbd::FormatLogLine(entry));
        return lines;
    };
    const std::vector<std::string> inLine = attach();
    session->Link()->SetWriteBehind(true);
    const std::vector<std::string> behind = attach();
    EXPECT_EQ(behind, inLine);
    EXPECT_EQ(keyboard.Count(device::CommandCode::WriteKeyColors), 18) << "two uploads of nine";
}

TEST_F(KeyboardSessionTest, ASlotSetElsewhereIsFollowedWithoutAWriteGroup)
{
    std::vector<uint8_t> info = keyboard.model.Dump({vkbd::AreaKind::Info});
    info[10] = 2;
    ASSERT_TRUE(keyboard.model.Load({vkbd::AreaKind::Info}, info));
    session->OnChangedElsewhere(kChangedSlot);

    EXPECT_EQ(session->SelectedSlot(), 2);
    EXPECT_EQ(session->ActiveSlot(), 2);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"selected 2"}));
    EXPECT_EQ(lighting, (std::vector<std::string>{"lighting 2"}));
    EXPECT_TRUE(session->Menu().Items()[4].checked);
    // Unlike an attach, the session opens no write group of its own: the other
    // program is done with the keyboard. The lighting's writes close theirs.
    EXPECT_EQ(OpenGroupsAt(device::CommandCode::WriteKeyColors), 1);
    EXPECT_EQ(OpenGroupsAt(), 0);
}

TEST_F(KeyboardSessionTest, KeyMapsChangedElsewhereAreReadAgainUnlessEditsArePending)
{
    // Key A remapped on the keyboard through the program, then put back by another one.
    EditKeyA();
    ASSERT_TRUE(session->Commit());
    ASSERT_EQ(Record(0, kKeyA).type, keys::KEY_REMAP);
    const std::vector<uint8_t> remapped = keyboard.KeyMap(0);
    ASSERT_TRUE(keyboard.model.Load({vkbd::AreaKind::KeyMap, 0},
                                    keyboard.model.Dump({vkbd::AreaKind::DefaultKeyMap})));
    session->OnChangedElsewhere(kChangedKeyMaps);
    EXPECT_EQ(Record(0, kKeyA).type, keys::KEY_DEFAULT);
    EXPECT_FALSE(session->ChangesPending());

    // An edit not yet applied stays, and stays pending, whatever the keyboard now holds.
    ASSERT_TRUE(keyboard.model.Load({vkbd::AreaKind::KeyMap, 0}, remapped));
    session->OnChangedElsewhere(kChangedKeyMaps);
    ASSERT_EQ(Record(0, kKeyA).type, keys::KEY_REMAP);
    ASSERT_TRUE(keyboard.model.Load({vkbd::AreaKind::KeyMap, 0},
                                    keyboard.model.Dump({vkbd::AreaKind::DefaultKeyMap})));
    EditKeyA();
    session->OnChangedElsewhere(kChangedKeyMaps | kChangedMacros);
    EXPECT_EQ(Record(0, kKeyA).type, keys::KEY_REMAP);
    EXPECT_TRUE(session->ChangesPending());
}

TEST_F(KeyboardSessionTest, LightingChangedElsewhereReloadsThePanel)
{
    session->OnChangedElsewhere(kChangedLighting);
    EXPECT_EQ(lighting, (std::vector<std::string>{"lighting 0"}));
    EXPECT_EQ(session->SelectedSlot(), 0);
}

struct ButtonCase
{
    const char* name;
    int pressed;
    bool switches;
};

class ProfileButtonTest : public KeyboardSessionTest, public ::testing::WithParamInterface<ButtonCase>
{};

TEST_P(ProfileButtonTest, RereadsTheLightingAndSwitchesOnlyToAnotherSlot)
{
    const ButtonCase& c = GetParam();
    session->SelectProfile(c.pressed);
    const std::string n = std::to_string(c.pressed);
    // The lighting of the pressed slot is read and drawn; per-key colour mode was off.
    EXPECT_EQ(lighting, (std::vector<std::string>{"lighting " + n}));
    EXPECT_EQ(session->SelectedSlot(), c.pressed);
    EXPECT_EQ(keyboard.model.ActiveSlot(), c.pressed);
    EXPECT_EQ(keyboard.Count(device::CommandCode::WriteInfo), c.switches ? 1 : 0);
    EXPECT_TRUE(Shown().empty());
    if (c.switches) {
        EXPECT_EQ(view.calls, (std::vector<std::string>{"selected " + n}));
        EXPECT_TRUE(session->Menu().Items()[static_cast<std::size_t>(c.pressed) + 2].checked);
    } else {
        EXPECT_TRUE(view.calls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, ProfileButtonTest,
                         ::testing::Values(ButtonCase{"AlreadyActive", 0, false},
                                           ButtonCase{"Second", 1, true}, ButtonCase{"Third", 2, true}),
                         [](const auto& param) { return std::string(param.param.name); });

struct PendingCase
{
    const char* name;
    platform::PromptAnswer answer;
    bool editKept; // in the store file and on the keyboard
};

class PendingEditsTest : public KeyboardSessionTest, public ::testing::WithParamInterface<PendingCase>
{};

TEST_P(PendingEditsTest, TheQuestionSettlesTheEditsBeforeTheSwitch)
{
    const PendingCase& c = GetParam();
    const std::vector<uint8_t> keyMapBefore = keyboard.KeyMap(0);
    EditKeyA();
    prompt.QueueAnswer(c.answer);
    session->SelectProfile(1);

    EXPECT_EQ(Shown(), (std::vector<std::string>{"text:PROFILE_SELECT_PROMPT"}));
    EXPECT_EQ(keyboard.model.ActiveSlot(), 1);
    EXPECT_FALSE(session->ChangesPending());
    EXPECT_FALSE(view.applyEnabled);
    // What the store holds now, and what its file and the keyboard hold.
    EXPECT_EQ(Record(0, kKeyA).type, c.editKept ? keys::KEY_REMAP : keys::KEY_DEFAULT);
    const std::optional<profiles::ProfileStore> file =
        profiles::ReadStoreFile(profiles::StoreFilePath(paths));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Image()->records[static_cast<std::size_t>(kKeyA)].type,
              c.editKept ? keys::KEY_REMAP : keys::KEY_DEFAULT);
    EXPECT_EQ(keyboard.KeyMap(0) != keyMapBefore, c.editKept);
    // The commit came first, the switch after it.
    const std::vector<vkbd::LogEntry> log = keyboard.model.Log();
    const auto lastWrite = std::find_if(log.rbegin(), log.rend(), [](const vkbd::LogEntry& e) {
        return e.command == static_cast<uint8_t>(device::CommandCode::WriteInfo);
    });
    ASSERT_NE(lastWrite, log.rend());
    const bool keyMapAfterSwitch = std::any_of(log.rbegin(), lastWrite, [](const vkbd::LogEntry& e) {
        return e.command == static_cast<uint8_t>(device::CommandCode::WriteKeyMap);
    });
    EXPECT_FALSE(keyMapAfterSwitch);
}

INSTANTIATE_TEST_SUITE_P(Answers, PendingEditsTest,
                         ::testing::Values(PendingCase{"Yes", platform::PromptAnswer::Yes, true},
                                           PendingCase{"No", platform::PromptAnswer::No, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(KeyboardSessionTest, AnOpenEditorRefusesTheSwitch)
{
    const SwitchBlock open(*session, editor);
    session->SelectProfile(2);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"text:PROFILE_SEELCT_PROMPT2"}));
    EXPECT_EQ(keyboard.model.ActiveSlot(), 0);
    EXPECT_EQ(keyboard.Count(device::CommandCode::WriteInfo), 0);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(session->SwitchSlot(1), 0);
}

TEST_F(KeyboardSessionTest, TheMenuNamesEverySlotAfterTheStoreFile)
{
    const std::vector<ProfileMenuItem>& items = session->Menu().Items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].command, kMenuDefault);
    EXPECT_EQ(items[0].text, "text:DEFAULT_PROFILE_NAME");
    EXPECT_EQ(items[1].command, 0);
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(items[static_cast<std::size_t>(slot) + 2].command, kMenuFirstSlot + slot);
        EXPECT_EQ(items[static_cast<std::size_t>(slot) + 2].text, "$Profile0");
    }
    EXPECT_EQ(session->WindowText(), "$Profile0");
    EXPECT_EQ(session->ProfileTip(), "text:PROFILE_TIP$Profile0");
}

TEST_F(KeyboardSessionTest, MenuItemsSwitchAndTheDefaultItemChangesNoSlot)
{
    session->OnProfileMenuCommand(kMenuDefault);
    EXPECT_EQ(keyboard.Count(device::CommandCode::WriteInfo), 0);
    EXPECT_EQ(keyboard.model.ActiveSlot(), 0);

    session->OnProfileMenuCommand(kMenuFirstSlot + 2);
    EXPECT_EQ(keyboard.model.ActiveSlot(), 2);
    EXPECT_TRUE(session->Menu().Items()[4].checked);

    // With edits pending, the default item still asks, then changes nothing.
    EditKeyA();
    session->OnProfileMenuCommand(kMenuDefault);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"text:PROFILE_SELECT_PROMPT"}));
    EXPECT_EQ(keyboard.model.ActiveSlot(), 2);
}

TEST_F(KeyboardSessionTest, AnUnreadableSlotWritesNothingAndChecksTheFirstItem)
{
    session->Link()->ForgetActiveProfile();
    keyboard.refuse = static_cast<int>(device::CommandCode::ReadInfo);
    EditKeyA();
    prompt.QueueAnswer(platform::PromptAnswer::No);
    EXPECT_EQ(session->SwitchSlot(2), 1);
    EXPECT_EQ(keyboard.Count(device::CommandCode::WriteInfo), 0);
    EXPECT_EQ(keyboard.model.ActiveSlot(), 0);
    EXPECT_TRUE(session->Menu().Items()[0].checked);
    EXPECT_EQ(session->WindowText(), "text:DEFAULT_PROFILE_NAME");
    // No answered: Apply off, but the store is not reloaded from a file that may not be the keyboard's.
    EXPECT_FALSE(session->ChangesPending());
    EXPECT_EQ(Record(0, kKeyA).type, keys::KEY_REMAP);
}

TEST_F(KeyboardSessionTest, AFailedSlotWriteForgetsTheCachedSlot)
{
    keyboard.refuse = static_cast<int>(device::CommandCode::WriteInfo);
    session->SelectProfile(1);
    EXPECT_EQ(keyboard.model.ActiveSlot(), 0);
    EXPECT_EQ(session->ActiveSlot(), -1);
    EXPECT_TRUE(session->Menu().Items()[0].checked);
}

TEST_F(KeyboardSessionTest, DefaultAnsweredNoChangesNothing)
{
    session->RestoreDefault();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"text:MAIN_PROMPT_DEFAULT"}));
    EXPECT_TRUE(keyboard.model.Log().empty());
    EXPECT_TRUE(view.calls.empty());
    EXPECT_FALSE(session->ChangesPending());
}

// Every record of a slot, to compare one slot's change against the others.
std::vector<keys::KeyRecord> SlotRecords(KeyboardSession& session, int slot)
{
    std::vector<keys::KeyRecord> records;
    profiles::StoreSet stores = session.Stores();
    for (int i = 0; i < static_cast<int>(keys::kRecordsPerBlock); ++i)
        records.push_back(profiles::ReadRecord(stores, slot, i));
    return records;
}

bool Cleared(const keys::KeyRecord& r)
{
    return r.type == 0 && r.extra == 0 && r.value == 0 && r.mark == 0;
}

TEST_F(KeyboardSessionTest, DefaultClearsTheActiveSlotsKeysAndTheCurrentBanksGKeys)
{
    // Every key of every slot assigned, both banks of G keys too; then the second bank.
    {
        profiles::StoreSet stores = session->Stores();
        for (int slot = 0; slot < 3; ++slot)
            for (int i = 0; i < static_cast<int>(keys::kRecordsPerBlock); ++i)
                profiles::WriteRecord(stores, slot, i, {keys::KEY_DISABLED, 0, 0, 0, {}});
    }
    session->OnProfileMenuCommand(kMenuFirstSlot + 1);
    keyboard.model.ClearLog();
    session->Link()->ToggleBank();
    session->OnBankMessage();
    ASSERT_EQ(session->Bank(), 1);
    view.calls.clear();
    const std::vector<keys::KeyRecord> slot0 = SlotRecords(*session, 0);
    const std::vector<keys::KeyRecord> slot2 = SlotRecords(*session, 2);

    prompt.QueueAnswer(platform::PromptAnswer::Yes);
    session->RestoreDefault();

    const std::vector<keys::KeyRecord> slot1 = SlotRecords(*session, 1);
    for (const GridButton& b : kGridButtons)
        EXPECT_TRUE(Cleared(slot1[keys::KeyToRecord(b.keyIndex)])) << b.id;
    for (int j = 0; j < 9; ++j) {
        EXPECT_FALSE(Cleared(slot1[keys::kGKeyFirstRecord + j])) << "first bank G" << j + 1;
        EXPECT_TRUE(Cleared(slot1[keys::kGKeyFirstRecord + 9 + j])) << "second bank G" << j + 1;
    }
    // Records the grid does not show stay.
    EXPECT_FALSE(Cleared(slot1[keys::KeyToRecord(0x15F)]));
    EXPECT_EQ(SlotRecords(*session, 0), slot0);
    EXPECT_EQ(SlotRecords(*session, 2), slot2);
    // Committed: the active slot's key map written, and no other, Apply off again.
    EXPECT_GT(keyboard.Count(device::CommandCode::WriteKeyMap), 0);
    for (const vkbd::LogEntry& e : keyboard.model.Log()) {
        if (e.command == static_cast<uint8_t>(device::CommandCode::WriteKeyMap)) {
            EXPECT_TRUE(e.address >= 512 && e.address < 1024) << e.address;
        }
    }
    EXPECT_FALSE(session->ChangesPending());
    EXPECT_EQ(view.calls, (std::vector<std::string>{"report rate faces", "busy", "idle"}));
}

TEST_F(KeyboardSessionTest, TheKeyboardsBankToggleReachesTheView)
{
    keyboard.RaiseEvent(vkbd::kEventBankToggle);
    EXPECT_TRUE(PumpUntil([&] { return session->Bank() == 1; }));
    EXPECT_EQ(view.calls, (std::vector<std::string>{"bank 1"}));
    EXPECT_EQ(keyboard.model.LastStatusWrite(), (std::vector<uint8_t>{0x05, 0x03}));
}

TEST_F(KeyboardSessionTest, StoppingWhileTheMonitorWaitsForTheWindowDoesNotHang)
{
    // The keyboard leaves (as it does after the boot report) and the program
    // ends before the UI thread has taken the monitor's detach call.
    ASSERT_NE(session->Link()->CachedActiveProfile(), -1);
    keyboard.Unplug();
    // The monitor forgets the slot, then rests in its detach call to the UI thread.
    ASSERT_TRUE(testing::WaitFor(
        [&] { return session->Link()->CachedActiveProfile() == -1 && testing::OtherThreadsAtRest(); }));
    session->Stop();
    // Too late for the window: the detach call does not run after the stop.
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "detached"), 0);
}

// Automatic switching on the real session: it waits for unapplied edits
// without asking, a hand-picked slot holds, and a refused write is retried at
// the next change of the window in front.
TEST_F(KeyboardSessionTest, AutomaticSwitchingGoesThroughTheSessionWithoutAsking)
{
    platform::RegistryStore registry(paths.userFolder / "autoswitch.reg");
    AutoSwitchRules rules(registry);
    rules.Add("tuxracer", 2);
    rules.SetDefault(0);
    rules.SetEnabled(true);
    platform::ScriptedFocusSource focus;
    const std::unique_ptr<SettleTimer> timer = MakeQtSettleTimer();
    const std::unique_ptr<SlotPort> port = MakeSessionSlotPort(*session);
    AutoSwitch autoSwitch(rules, &focus, *port, *timer);
    session->SetSlotWatch({.handPicked = [&] { autoSwitch.OnHandPicked(); },
                           .editsSettled = [&] { autoSwitch.OnMayProceed(); },
                           .attached = [&] { autoSwitch.OnKeyboardAttached(); }});
    const platform::FocusedWindow game{platform::FocusedWindow::Kind::Application, 10, "tuxracer", "", ""};
    const platform::FocusedWindow shell{platform::FocusedWindow::Kind::Application, 11, "bash", "", ""};
    const auto settled = [&] { return PumpUntil([&] { return !timer->Running(); }); };

    EditKeyA();
    focus.MoveTo(game);
    ASSERT_TRUE(settled());
    EXPECT_EQ(session->ActiveSlot(), 0);
    EXPECT_EQ(autoSwitch.PendingSlot(), 2);
    // The edits are discarded (as No to the question would): the keyboard follows now.
    session->SetChangesPending(false);
    EXPECT_TRUE(PumpUntil([&] { return session->ActiveSlot() == 2; }));
    EXPECT_TRUE(Shown().empty());

    // Picked by hand: the game keeps the second slot until another application comes.
    session->SelectProfile(1);
    ASSERT_EQ(session->ActiveSlot(), 1);
    focus.MoveTo(game);
    ASSERT_TRUE(settled());
    EXPECT_EQ(session->ActiveSlot(), 1);

    // The keyboard refuses the slot write: the cached slot is forgotten, the rules stay.
    keyboard.refuse = static_cast<int>(device::CommandCode::WriteInfo);
    focus.MoveTo(shell);
    ASSERT_TRUE(settled());
    EXPECT_EQ(autoSwitch.CommandsRefused(), 1);
    EXPECT_EQ(rules.Read().rules, (std::vector<AutoSwitchRule>{{"tuxracer", 2}}));
    keyboard.refuse = -1;
    focus.MoveTo(shell);
    ASSERT_TRUE(settled());
    EXPECT_EQ(session->ActiveSlot(), 0);
    EXPECT_TRUE(Shown().empty());

    // The profile manager open: the switch waits, and goes ahead once it closes.
    TestBlocker manager{false};
    auto open = std::make_optional<SwitchBlock>(*session, manager);
    focus.MoveTo(game);
    ASSERT_TRUE(settled());
    EXPECT_EQ(session->ActiveSlot(), 0);
    open.reset();
    EXPECT_TRUE(PumpUntil([&] { return session->ActiveSlot() == 2; }));
    EXPECT_TRUE(Shown().empty());
    session->SetSlotWatch({});
}

TEST(KeyboardSessionStop, StopEndsAConnectionRunWaitingForTheUiThread)
{
    TestCoreApp();
    TestKeyboard keyboard;
    testing::FakeTexts texts = KeyTexts();
    platform::ScriptedPrompt prompt;
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "stop";
    KeyboardSession session(SessionServices{
        .programFolder = TARVELON_PROGRAM_DIR,
        .userPaths = profiles::UserPaths::Under(data, TARVELON_PROGRAM_DIR),
        .texts = texts,
        .prompt = prompt,
        .bindTransport =
            [&] {
                device::BindResult bound;
                bound.transport = keyboard.Functions();
                bound.ok = bound.transport.Init(0) > 0;
                return bound;
            },
    });
    std::string error;
    ASSERT_TRUE(session.Start(error)) << error;
    session.SetInitDone();
    // The first run reads the keyboard, then waits for this thread, which runs no events.
    ASSERT_TRUE(testing::WaitFor(
        [&] { return keyboard.Count(device::CommandCode::ReadInfo) > 0 && testing::OtherThreadsAtRest(); }));
    std::future<void> stopped = std::async(std::launch::async, [&] { session.Stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

} // namespace
} // namespace tarvelon::session
