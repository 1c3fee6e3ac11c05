// The profile manager's model against a started session: the rows of a fresh
// opening, one tick at most, add/load/delete, and what Apply writes to the
// registry and sends to the keyboard; and what the slot switch reads of it.
#include "session/ProfileManager.h"

#include "SessionFixture.h"
#include "keys/KeyTable.h"
#include "platform/RegistryStore.h"
#include "profiles/KeyboardPort.h"
#include "profiles/KeyboardSync.h"

namespace tarvelon::session {
namespace {

namespace fs = std::filesystem;

// Starts a session for the test and builds a model over it. Members are destroyed in reverse
// order, so the model goes before the dialogs, profile and registry handed to it.
class ProfileManagerTest : public SessionFixture
{
protected:
    // XDG_CONFIG_HOME must be set, as a null result from getenv cannot make a path. The counter is
    // raised first, so the first test in a process uses registry1.reg.
    ProfileManagerTest()
        : registry(fs::path(std::getenv("XDG_CONFIG_HOME")) / ("registry" + std::to_string(++run) + ".reg")),
          profile(registry, "Tarvelon_Morvane", "Tarvelon")
    {
        // Creates the session that is dereferenced just below, so it has to come first.
        StartSession();
        model = std::make_unique<ProfileManagerModel>(ProfileManagerModel::Services{
            .session = *session,
            .dialogs = dialogs,
            .registry = profile,
            .userPaths = paths,
            .texts = texts,
        });
    }

    // Empty when the value was never written, which is how the tests prove that nothing reached
    // the registry.
    std::optional<std::string> Value(const std::string& name) const
    {
        return registry.ReadString(profile.SectionKey(kProfilesSection), name);
    }

    // Tests that use these counts clear the keyboard's log just before Apply, so that traffic from
    // the start and from opening is left out.
    int SlotSwitches() const { return keyboard.Count(device::CommandCode::WriteInfo); }
    int KeyMapReads() const { return keyboard.Count(device::CommandCode::ReadKeyMap); }

    // Shared by the tests of one process, so that no test reads values an earlier one stored.
    static inline int run = 0;
    platform::ScriptedFileDialogs dialogs;
    platform::RegistryStore registry;
    platform::AppProfile profile;
    std::unique_ptr<ProfileManagerModel> model;
};

TEST_F(ProfileManagerTest, FreshOpeningShowsTheThreeSlotsWithTheActiveOneTicked)
{
    keyboard.model.ClearLog();
    // The 1 returned means success, not the slot: switching to slot 2 further down returns 1 as
    // well.
    ASSERT_EQ(session->SwitchSlot(1), 1);
    model->Open();
    const std::string folder = paths.userFolder.string() + "/";
    ASSERT_EQ(model->Rows().size(), 3u);
    // The rows look alike because the three slots share one store file, $Profile0.fwc.
    for (const ProfileRow& row : model->Rows()) {
        EXPECT_EQ(row.name, "$Profile0");
        EXPECT_EQ(row.folder, folder);
    }
    EXPECT_EQ(model->TickedRow(), 1);
    EXPECT_FALSE(model->ApplyEnabled());
    EXPECT_TRUE(model->IsOpen());
    model->Cancel();
    EXPECT_FALSE(model->IsOpen());
}

TEST_F(ProfileManagerTest, AtMostOneRowCarriesATickAndTickingEnablesApply)
{
    model->Open();
    model->SetTicked(2, true);
    EXPECT_EQ(model->TickedRow(), 2);
    EXPECT_FALSE(model->Rows()[0].ticked);
    EXPECT_TRUE(model->ApplyEnabled());
    // Taking the tick away does not hand it back to row 0; no row is ticked and the result is -1.
    model->SetTicked(2, false);
    EXPECT_EQ(model->TickedRow(), -1);
}

TEST_F(ProfileManagerTest, AddCreatesAnEmptyStoreFileAndCancelLeavesItWithoutRegistryValues)
{
    model->Open();
    const fs::path file = paths.userFolder / "Gaming.fwc";
    // Answers must be queued before the call that opens the dialog.
    dialogs.QueueSaveAnswer(file.string());
    ASSERT_TRUE(model->Add());
    const platform::ScriptedFileDialogs::Shown shown = dialogs.ShownDialogs().at(0);
    EXPECT_EQ(shown.options.initialFile, paths.userFolder.string() + "text:PROFILE_NEW");
    EXPECT_EQ(shown.options.defaultExtension, "fwc");
    EXPECT_EQ(shown.options.filter, "(*.fwc)|*.fwc|(*.*)|*.*||");
    EXPECT_TRUE(shown.options.askOverwrite);
    ASSERT_EQ(model->Rows().size(), 4u);
    EXPECT_EQ(model->Rows()[3].name, "Gaming");
    EXPECT_TRUE(model->ApplyEnabled());
    // The file has its full size as soon as Add returns, before any Apply.
    EXPECT_EQ(fs::file_size(file), profiles::kStoreImageBytes);

    model->Cancel();
    EXPECT_TRUE(fs::exists(file));
    // PROFILE00 would hold the row count and PROFILE04 the path of the fourth row. Cancel writes
    // neither, though the file stays on disk.
    EXPECT_FALSE(Value("PROFILE00"));
    EXPECT_FALSE(Value("PROFILE04"));
}

TEST_F(ProfileManagerTest, CancelledAddOrLoadChangesNothing)
{
    // With no answer queued, both dialogs behave as cancelled.
    model->Open();
    EXPECT_FALSE(model->Add());
    EXPECT_FALSE(model->Load());
    EXPECT_EQ(model->Rows().size(), 3u);
    EXPECT_FALSE(model->ApplyEnabled());
}

TEST_F(ProfileManagerTest, ApplyWithFiveRowsWritesEveryRowAndTheCount)
{
    model->Open();
    // The test never creates these files: Load adds a row from the chosen path alone.
    dialogs.QueueOpenAnswer("/elsewhere/One.fwc");
    dialogs.QueueOpenAnswer("/elsewhere/Two.fwc");
    ASSERT_TRUE(model->Load());
    ASSERT_TRUE(model->Load());
    EXPECT_EQ(dialogs.ShownDialogs().at(0).options.initialFile, (paths.userFolder / "*.fwc").string());
    model->SetTicked(2, true);
    keyboard.model.ClearLog();
    // Set by hand, so that the check after Apply shows the flag being cleared.
    session->SetChangesPending(true);

    model->Apply();
    const std::string store = paths.userFolder.string() + "/$Profile0.fwc";
    EXPECT_EQ(Value("PROFILE01"), store);
    EXPECT_EQ(Value("PROFILE03"), store);
    // Value numbers start at one for the rows: row index 3 goes to PROFILE04, index 4 to
    // PROFILE05, and PROFILE00 keeps the count.
    EXPECT_EQ(Value("PROFILE04"), "/elsewhere/One.fwc");
    EXPECT_EQ(Value("PROFILE05"), "/elsewhere/Two.fwc");
    EXPECT_EQ(Value("PROFILE00"), "5");
    EXPECT_EQ(keyboard.model.ActiveSlot(), 2);
    EXPECT_EQ(KeyMapReads(), 3 * kReportsPerKeyMap); // reloaded from the keyboard
    EXPECT_FALSE(model->ApplyEnabled());
    EXPECT_FALSE(session->ChangesPending());
    // The slots begin at menu position 2, so active slot 2 is item 4.
    EXPECT_TRUE(session->Menu().Items()[4].checked);
}

// One tick to apply and its effect: the slot the keyboard ends on, and how many slot switches it
// was sent.
struct ApplyCase
{
    const char* name;
    int tickedRow; // -1: none
    int expectedSlot;
    int slotWrites;
};

class ApplyTickTest : public ProfileManagerTest, public ::testing::WithParamInterface<ApplyCase>
{};

TEST_P(ApplyTickTest, SendsOnlyASlotTheKeyboardHasButAlwaysReloads)
{
    const ApplyCase& c = GetParam();
    model->Open();
    dialogs.QueueOpenAnswer("/elsewhere/Four.fwc");
    ASSERT_TRUE(model->Load());
    // Opening ticks the row of the active slot, here row 0, so it is cleared for the case without
    // a tick.
    model->SetTicked(0, false);
    if (c.tickedRow >= 0)
        model->SetTicked(c.tickedRow, true);
    keyboard.model.ClearLog();

    model->Apply();
    // Row 3 has no slot on the keyboard: nothing is sent and slot 0 stays active, yet the three
    // key maps are read again.
    EXPECT_EQ(SlotSwitches(), c.slotWrites);
    EXPECT_EQ(keyboard.model.ActiveSlot(), c.expectedSlot);
    EXPECT_EQ(KeyMapReads(), 3 * kReportsPerKeyMap);
    EXPECT_EQ(Value("PROFILE00"), "4");
}

INSTANTIATE_TEST_SUITE_P(Ticks, ApplyTickTest,
                         ::testing::Values(ApplyCase{"NoTick", -1, 0, 0}, ApplyCase{"SecondSlot", 1, 1, 1},
                                           ApplyCase{"FourthRow", 3, 0, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ProfileManagerTest, DeleteSelectsTheNextRowOrThePreviousForTheLast)
{
    model->Open();
    EXPECT_EQ(model->Delete(-1), -1);
    EXPECT_FALSE(model->ApplyEnabled());
    // Delete returns the row to select next. Of three rows, deleting 0 moves the next one up to 0;
    // of two, deleting the last gives 0; deleting the only one gives -1.
    EXPECT_EQ(model->Delete(0), 0);
    EXPECT_EQ(model->Rows().size(), 2u);
    EXPECT_TRUE(model->ApplyEnabled());
    EXPECT_EQ(model->Delete(1), 0);
    EXPECT_EQ(model->Delete(0), -1);
    EXPECT_TRUE(model->Rows().empty());
}

TEST_F(ProfileManagerTest, OkAppliesAndCloses)
{
    model->Open();
    model->SetTicked(1, true);
    model->Ok();
    EXPECT_EQ(keyboard.model.ActiveSlot(), 1);
    EXPECT_EQ(Value("PROFILE00"), "3");
    EXPECT_FALSE(model->IsOpen());
    EXPECT_FALSE(model->ApplyEnabled());
}

struct EditsCase
{
    const char* name;
    platform::PromptAnswer answer;
    bool keyboardLeaves; // while the question is open
    bool closes;
    keys::KeyRecord afterwards; // key A of the first slot, in the store and on the keyboard
};

class ManagerOkWithEditsTest : public ProfileManagerTest, public ::testing::WithParamInterface<EditsCase>
{};

// OK reloads the store from the keyboard: unapplied edits of the main window
// are asked about first, as a profile button does.
TEST_P(ManagerOkWithEditsTest, AsksAboutUnappliedEditsFirst)
{
    const EditsCase& c = GetParam();
    const int keyA = keys::KeyToRecord(0x01E);
    // The edit changes the session's store only; the keyboard keeps its default for the key until
    // the edit is applied.
    session->Edit([&](profiles::ProfileStore& store) {
        store.SetRecord(0, keyA, {keys::KEY_REMAP, 0, 0x030, 0, {}});
    });
    model->Open();
    model->SetTicked(1, true);
    // Runs while the question is showing, so the Yes arrives when the keyboard is already gone.
    if (c.keyboardLeaves)
        prompt.WhileOpen([&](const std::string&) { session->OnDetached(); });
    prompt.QueueAnswer(c.answer);
    EXPECT_EQ(model->Ok(), c.closes);
    // Removes the hook, so that a later question cannot detach the session again.
    prompt.WhileOpen({});

    EXPECT_EQ(Shown(), (std::vector<std::string>{"text:PROFILE_SELECT_PROMPT"}));
    EXPECT_EQ(model->IsOpen(), !c.closes);
    EXPECT_EQ(keyboard.model.ActiveSlot(), c.closes ? 1 : 0);
    EXPECT_EQ(session->ChangesPending(), !c.closes);
    EXPECT_EQ(Record(0, keyA), c.afterwards);
    profiles::DeviceLinkPort port(*session->Link());
    // Reads the keyboard directly, since the session's store alone cannot show whether the edit
    // was sent.
    const std::optional<profiles::ProfileStore> held =
        profiles::ReadStoreFromKeyboard(port, keys::BuiltInDefaultKeyMap(), texts);
    ASSERT_TRUE(held);
    // Only a Yes that went through leaves the remap on the keyboard. When the keyboard left, the
    // store still has it but the keyboard holds the default.
    EXPECT_EQ(held->Record(0, keyA).type,
              c.answer == platform::PromptAnswer::Yes && c.closes ? keys::KEY_REMAP : keys::KEY_DEFAULT);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ManagerOkWithEditsTest,
    ::testing::Values(
        EditsCase{"YesApplies", platform::PromptAnswer::Yes, false, true, {keys::KEY_REMAP, 0, 0x030, 0, {}}},
        EditsCase{"NoDiscards", platform::PromptAnswer::No, false, true, {}},
        EditsCase{"KeyboardLeftUnderTheBox",
                  platform::PromptAnswer::Yes,
                  true,
                  false,
                  {keys::KEY_REMAP, 0, 0x030, 0, {}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ProfileManagerTest, SlotSwitchElsewhereTicksTheRowOrAsksWhenTheManagerHasEdits)
{
    model->Open();
    ASSERT_EQ(session->SwitchSlot(2), 1);
    EXPECT_EQ(model->TickedRow(), 2);
    // Following a switch made elsewhere does not count as an edit of the manager.
    EXPECT_FALSE(model->ApplyEnabled());
    EXPECT_TRUE(Shown().empty());

    // Unapplied edits of the manager: the switch asks first.
    model->SetTicked(0, true);
    ASSERT_EQ(session->SwitchSlot(1), 1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"text:PROFILE_SELECT_PROMPT"}));

    // Closed, it neither asks nor follows.
    model->Cancel();
    // Forgets the earlier question, so that the next check sees only new ones.
    prompt.Clear();
    ASSERT_EQ(session->SwitchSlot(2), 1);
    EXPECT_TRUE(Shown().empty());
    // The keyboard is now on slot 2, while the closed model still has row 0 ticked.
    EXPECT_EQ(model->TickedRow(), 0);
}

} // namespace
} // namespace tarvelon::session
