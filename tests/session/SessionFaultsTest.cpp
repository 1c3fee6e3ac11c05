// The session under the faults a user meets: the keyboard leaving during an
// Apply, a restore or while a question is open, its events arriving during an
// upload or a box, a slot write it refuses, a backup file it refuses.
#include "SessionFixture.h"
#include "keys/KeyTable.h"
#include "platform/ModalBoxes.h"
#include "profiles/KeyboardPort.h"
#include "profiles/KeyboardSync.h"
#include "session/KeyboardSession.h"

#include <algorithm>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace tarvelon::session {
namespace {

namespace fs = std::filesystem;
using device::CommandCode;
using testing::PumpUntil;

const int kKeyA = keys::KeyToRecord(0x01E);
const keys::KeyRecord kAToB{keys::KEY_REMAP, 0, 0x030, 0, {}};

uint8_t Code(CommandCode code)
{
    return static_cast<uint8_t>(code);
}

class SessionFaultsTest : public SessionFixture
{
protected:
    SessionFaultsTest() { StartSession(); }

    ~SessionFaultsTest() override { keyboard.beforeReport = {}; }

    // A of the first slot sends B: one step the user can undo, not yet applied.
    void EditKeyA()
    {
        session->Edit([](profiles::ProfileStore& store) { store.SetRecord(0, kKeyA, kAToB); });
        ASSERT_TRUE(session->ChangesPending());
    }

    // Unplugs the keyboard when it receives its nth report from now (1 = the next).
    void UnplugAtReport(int nth)
    {
        auto seen = std::make_shared<int>(0);
        keyboard.beforeReport = [this, nth, seen](uint8_t) {
            if (++*seen == nth)
                keyboard.Unplug();
        };
    }

    // What the keyboard holds for key A of the first slot, read back through the link.
    std::optional<keys::KeyRecord> KeyboardsKeyA()
    {
        profiles::DeviceLinkPort port(*session->Link());
        std::optional<profiles::ProfileStore> held =
            profiles::ReadStoreFromKeyboard(port, keys::BuiltInDefaultKeyMap(), texts);
        if (!held)
            return std::nullopt;
        return held->Record(0, kKeyA);
    }

    bool Attached()
    {
        return PumpUntil([&] { return session->DeviceCount() == 1; });
    }
};

TEST_F(SessionFaultsTest, KeyboardEventsDuringAnUploadWaitForItsEnd)
{
    EditKeyA();
    bool raised = false;
    keyboard.beforeReport = [&](uint8_t command) {
        if (command == Code(CommandCode::WriteMacros) && !raised) {
            raised = true;
            keyboard.RaiseEvent(vkbd::kEventBankToggle);
            keyboard.RaiseEvent(vkbd::kEventSettingsChanged);
        }
    };
    EXPECT_TRUE(session->Commit());
    ASSERT_TRUE(raised);
    ASSERT_TRUE(PumpUntil([&] { return session->Bank() == 1 && view.lightingRedraws == 1; }));

    // The bank change reached the view after the upload, not inside it.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"busy", "idle", "bank 1"}));
    // The reload's write groups came after the upload's, not inside it: no
    // group opens inside another, and the upload's writes all lie in the first.
    int open = 0;
    int groups = 0;
    for (const vkbd::LogEntry& e : keyboard.model.Log()) {
        if (e.command == Code(CommandCode::BeginWrite)) {
            EXPECT_EQ(open++, 0) << "a write group inside another";
            ++groups;
        } else if (e.command == Code(CommandCode::EndWrite)) {
            --open;
        } else if (e.command == Code(CommandCode::WriteKeyMap) ||
                   e.command == Code(CommandCode::WriteMacros)) {
            EXPECT_EQ(groups, 1) << "an upload write outside the upload's group";
        }
    }
    EXPECT_GT(groups, 1) << "the reload wrote nothing";
}

// While the box that reports an upload's outcome is open, its event loop runs:
// no store lock may be held then, and keyboard events wait for the box.
TEST_F(SessionFaultsTest, TheOutcomeBoxOpensOnTheUiThreadWithTheStoreFreeAndHoldsEventsBack)
{
    EditKeyA();
    keyboard.refuse = Code(CommandCode::WriteKeyMap);
    const std::thread::id uiThread = std::this_thread::get_id();
    profiles::StoreSet stores = session->Stores();
    bool checked = false;
    prompt.WhileOpen([&](const std::string&) {
        checked = true;
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        const bool storeFree = std::async(std::launch::async, [&] {
                                   const bool working = stores.workingDataLock.try_lock();
                                   if (working)
                                       stores.workingDataLock.unlock();
                                   const bool applied = stores.appliedDataLock.try_lock();
                                   if (applied)
                                       stores.appliedDataLock.unlock();
                                   return working && applied;
                               }).get();
        EXPECT_TRUE(storeFree);
        keyboard.RaiseEvent(vkbd::kEventBankToggle);
        // The toggle has reached the link (it answers with the new status) and the UI thread's queue.
        EXPECT_TRUE(PumpUntil([&] { return session->Link()->BankStatus()[1] & 1; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(session->Bank(), 0) << "handled inside the box";
    });
    EXPECT_FALSE(session->Commit());
    prompt.WhileOpen({});
    EXPECT_TRUE(checked);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"text:MAIN_PROMPT_APPLY_NOT_REACHED"}));
    EXPECT_TRUE(PumpUntil([&] { return session->Bank() == 1; }));
}

// The program's own boxes run their own event loop too: the keyboard leaving
// under one must not close the dialog that asked before it is answered.
TEST_F(SessionFaultsTest, KeyboardEventsWaitWhileAnyBoxIsOpen)
{
    prompt.WhileOpen([&](const std::string&) {
        const platform::ModalBoxes::Scope box;
        keyboard.Unplug();
        EXPECT_TRUE(PumpUntil([&] { return session->Link()->GetKeyboardCount() == 0; }));
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "detached"), 0);
    });
    session->RestoreDefault(); // answered No
    prompt.WhileOpen({});
    EXPECT_TRUE(PumpUntil([&] { return std::count(view.calls.begin(), view.calls.end(), "detached") == 1; }));
}

// Exit while a keyboard that does not answer is being attached: its reads
// (three attempts of 1 s each) give up at once rather than hold the exit.
TEST_F(SessionFaultsTest, StopDuringAnAttachToASilentKeyboardEndsAtOnce)
{
    using namespace std::chrono_literals;
    keyboard.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return session->DeviceCount() == 0; }));
    auto reading = std::make_shared<std::promise<void>>();
    auto told = std::make_shared<std::atomic<bool>>(false);
    keyboard.beforeReport = [reading, told](uint8_t) {
        if (!told->exchange(true))
            reading->set_value();
    };
    std::future<void> attachReads = reading->get_future();
    keyboard.model.InjectFault(vkbd::FaultKind::Drop, 1000);
    keyboard.Plug();
    ASSERT_EQ(attachReads.wait_for(10s), std::future_status::ready) << "the attach never read";

    const auto start = std::chrono::steady_clock::now();
    session->Stop();
    const auto took = std::chrono::steady_clock::now() - start;
    // The default key map and the information would take 6 s to give up on.
    EXPECT_LT(took, 3s) << "Stop waited for the attach's reads";
}

enum class Missed { Apply, Restore };

class MissedUploadTest : public SessionFaultsTest, public ::testing::WithParamInterface<Missed>
{};

// The keyboard leaves at the fourth report of the upload and comes back: the
// store stays the user's, Apply stays on, a box says so, and the attach gives
// the keyboard that store instead of reading it back over the edit.
TEST_P(MissedUploadTest, IsGivenToTheKeyboardWhenItComesBack)
{
    const fs::path backup = paths.userFolder / "a-to-b.fwc";
    if (GetParam() == Missed::Restore) {
        EditKeyA();
        ASSERT_EQ(session->BackupTo(backup), 1);
        session->LoadFromKeyboard(false);
        ASSERT_EQ(Record(0, kKeyA).type, keys::KEY_DEFAULT);
    } else {
        EditKeyA();
    }
    UnplugAtReport(4);
    if (GetParam() == Missed::Restore) {
        const profiles::RestoreResult result = session->RestoreFrom(backup);
        EXPECT_TRUE(result.restored);
        EXPECT_EQ(result.upload, profiles::UploadOutcome::NotReached);
    } else {
        EXPECT_FALSE(session->Commit());
    }
    EXPECT_TRUE(session->ChangesPending());
    EXPECT_TRUE(view.applyEnabled);
    EXPECT_TRUE(session->UploadOwed());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"text:MAIN_PROMPT_APPLY_NOT_REACHED"}));
    ASSERT_TRUE(PumpUntil([&] { return session->DeviceCount() == 0; }));
    EXPECT_EQ(Record(0, kKeyA), kAToB);

    // The keyboard counts as there before the upload it missed is written:
    // the upload never keeps it from counting.
    auto countAtUpload = std::make_shared<std::atomic<int>>(-1);
    keyboard.beforeReport = [countAtUpload, counted = session.get()](uint8_t command) {
        if (command == static_cast<uint8_t>(CommandCode::WriteKeyMap) && countAtUpload->load() == -1)
            countAtUpload->store(counted->DeviceCount());
    };
    keyboard.Plug();
    ASSERT_TRUE(Attached());
    ASSERT_TRUE(PumpUntil([&] { return !session->ChangesPending(); }));
    EXPECT_EQ(countAtUpload->load(), 1) << "the keyboard counted as missing while its upload was written";
    EXPECT_FALSE(session->UploadOwed());
    EXPECT_EQ(Record(0, kKeyA), kAToB);
    EXPECT_EQ(KeyboardsKeyA(), kAToB);
    EXPECT_EQ(Shown().size(), 1u) << "the second upload reached the keyboard without a word";
}

INSTANTIATE_TEST_SUITE_P(Uploads, MissedUploadTest, ::testing::Values(Missed::Apply, Missed::Restore),
                         [](const auto& param) {
                             return param.param == Missed::Apply ? "Apply" : "Restore";
                         });

struct StaleCase
{
    const char* name;
    platform::PromptAnswer answer;
};

class StaleQuestionTest : public SessionFaultsTest, public ::testing::WithParamInterface<StaleCase>
{};

// The keyboard left while the question was open (the monitor's call ran in
// the box's loop): whatever the answer, nothing it would act on happens, and
// the edit stays pending.
TEST_P(StaleQuestionTest, AnswersToAQuestionAboutAnotherStateDoNothing)
{
    EditKeyA();
    keyboard.model.ClearLog();
    prompt.WhileOpen([&](const std::string&) { session->OnDetached(); });
    prompt.QueueAnswer(GetParam().answer);
    EXPECT_EQ(session->SwitchSlot(1), 0);
    prompt.QueueAnswer(GetParam().answer);
    session->RestoreDefault();
    prompt.WhileOpen({});

    EXPECT_EQ(Shown(), (std::vector<std::string>{"text:PROFILE_SELECT_PROMPT", "text:MAIN_PROMPT_DEFAULT"}));
    EXPECT_EQ(keyboard.model.ActiveSlot(), 0);
    EXPECT_EQ(keyboard.Count(CommandCode::WriteKeyMap), 0);
    EXPECT_EQ(keyboard.Count(CommandCode::WriteInfo), 0);
    EXPECT_TRUE(session->ChangesPending());
    EXPECT_EQ(Record(0, kKeyA), kAToB);
}

INSTANTIATE_TEST_SUITE_P(Answers, StaleQuestionTest,
                         ::testing::Values(StaleCase{"Yes", platform::PromptAnswer::Yes},
                                           StaleCase{"No", platform::PromptAnswer::No}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SessionFaultsTest, ARefusedBackupFileKeepsTheUndoHistory)
{
    EditKeyA();
    ASSERT_TRUE(session->CanUndo());
    const fs::path junk = paths.userFolder / "junk.fwc";
    std::ofstream(junk) << "not a backup";
    EXPECT_FALSE(session->RestoreFrom(junk).restored);
    EXPECT_TRUE(session->CanUndo());
    EXPECT_TRUE(session->ChangesPending());
    EXPECT_FALSE(session->UploadOwed());
}

// After a refused slot write the cached slot is unset; what acts on the
// active slot reads it from the keyboard again instead of acting on none.
TEST_F(SessionFaultsTest, ARefusedSlotWriteIsReadAgainWhereTheSlotIsNeeded)
{
    keyboard.refuse = Code(CommandCode::WriteInfo);
    session->SelectProfile(1);
    ASSERT_EQ(session->ActiveSlot(), -1);
    keyboard.refuse = -1;
    EXPECT_EQ(session->ReadActiveSlot(), 0);
    EXPECT_EQ(session->ActiveSlot(), 0);

    // Default with the slot known again clears the keyboard's slot.
    EditKeyA();
    session->Commit();
    keyboard.refuse = Code(CommandCode::WriteInfo);
    session->SelectProfile(2);
    ASSERT_EQ(session->ActiveSlot(), -1);
    keyboard.refuse = -1;
    prompt.QueueAnswer(platform::PromptAnswer::Yes);
    session->RestoreDefault();
    EXPECT_EQ(Record(0, kKeyA).type, keys::KEY_DEFAULT);
    EXPECT_FALSE(session->ChangesPending());
    EXPECT_EQ(KeyboardsKeyA()->type, keys::KEY_DEFAULT);
}

TEST_F(SessionFaultsTest, DefaultOnASlotTheKeyboardCannotNameChangesNothing)
{
    keyboard.refuse = Code(CommandCode::WriteInfo);
    session->SelectProfile(1);
    keyboard.refuse = Code(CommandCode::ReadInfo);
    EditKeyA();
    session->SetChangesPending(false);
    prompt.QueueAnswer(platform::PromptAnswer::Yes);
    session->RestoreDefault();
    EXPECT_FALSE(session->ChangesPending());
    EXPECT_FALSE(view.applyEnabled);
    EXPECT_EQ(Record(0, kKeyA), kAToB);
}

} // namespace
} // namespace tarvelon::session
