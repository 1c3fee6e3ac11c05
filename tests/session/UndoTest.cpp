// Undo and redo of the store's edits in the session: each kind of edit is one
// step, Apply is on exactly when the store differs from what the keyboard
// was last given, and an applied edit can be undone and applied back.
#include "SessionFixture.h"
#include "keys/KeyTable.h"
#include "platform/Prompts.h"
#include "profiles/StoreFile.h"
#include "session/KeyboardSession.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvelon::session {
namespace {

const int kKeyA = keys::KeyToRecord(0x01E);
const keys::KeyRecord kAtoB{keys::KEY_REMAP, 0, 0x030, 0, {}};

class UndoTest : public SessionFixture
{
protected:
    UndoTest() { StartSession(); }

    void RemapA()
    {
        session->Edit([](profiles::ProfileStore& store) { store.SetRecord(0, kKeyA, kAtoB); });
    }

    TestBlocker editor{true};
};

struct StepCase
{
    const char* name;
    std::function<void(UndoTest&, KeyboardSession&, platform::ScriptedPrompt&)> run;
    keys::KeyRecord after; // key A's record once the step ran
    bool appliedByTheStep; // Default applies at once
};

class UndoStepTest : public UndoTest, public ::testing::WithParamInterface<int>
{};

const StepCase kSteps[] = {
    {"editor commit",
     [](UndoTest&, KeyboardSession& s, platform::ScriptedPrompt&) {
         s.Edit([](profiles::ProfileStore& store) { store.SetRecord(0, kKeyA, kAtoB); });
     },
     kAtoB, false},
    {"mark", [](UndoTest&, KeyboardSession& s, platform::ScriptedPrompt&) { s.ToggleMark(kKeyA); },
     keys::KeyRecord{0, 0, 0, 1, {}}, false},
    {"default",
     [](UndoTest&, KeyboardSession& s, platform::ScriptedPrompt& prompt) {
         prompt.QueueAnswer(platform::PromptAnswer::Yes);
         s.RestoreDefault();
     },
     keys::KeyRecord{}, true},
};

TEST_P(UndoStepTest, EachEditIsOneStepUndoneAndRedone)
{
    const StepCase& c = kSteps[GetParam()];
    SCOPED_TRACE(c.name);
    // Default needs something to clear: A assigned and applied first.
    if (c.appliedByTheStep) {
        RemapA();
        ASSERT_TRUE(session->Commit());
    }
    const keys::KeyRecord before = Record(0, kKeyA);
    const bool undoableBefore = session->CanUndo();

    c.run(*this, *session, prompt);
    EXPECT_EQ(Record(0, kKeyA), c.after);
    EXPECT_EQ(session->ChangesPending(), !c.appliedByTheStep);
    EXPECT_TRUE(session->CanUndo());

    ASSERT_TRUE(session->Undo());
    EXPECT_EQ(Record(0, kKeyA), before);
    // Back where the keyboard is, or away from it when the step was applied.
    EXPECT_EQ(session->ChangesPending(), c.appliedByTheStep);
    EXPECT_EQ(view.applyEnabled, c.appliedByTheStep);
    EXPECT_EQ(session->CanUndo(), undoableBefore);

    ASSERT_TRUE(session->Redo());
    EXPECT_EQ(Record(0, kKeyA), c.after);
    EXPECT_EQ(session->ChangesPending(), !c.appliedByTheStep);
    EXPECT_FALSE(session->CanRedo());
}

INSTANTIATE_TEST_SUITE_P(Steps, UndoStepTest, ::testing::Range(0, static_cast<int>(std::size(kSteps))),
                         [](const ::testing::TestParamInfo<int>& param) {
                             std::string name = kSteps[param.param].name;
                             for (char& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

TEST_F(UndoTest, ApplyFollowsWhetherTheStoreDiffersFromTheKeyboard)
{
    RemapA();
    EXPECT_TRUE(session->ChangesPending());
    // Editing the key back by hand leaves nothing to apply.
    session->Edit([](profiles::ProfileStore& store) { store.SetRecord(0, kKeyA, {}); });
    EXPECT_FALSE(session->ChangesPending());
    EXPECT_FALSE(view.applyEnabled);
    // An edit that changes nothing is no step.
    session->Undo();
    session->Undo();
    EXPECT_FALSE(session->CanUndo());
    session->Edit([](profiles::ProfileStore&) {});
    EXPECT_FALSE(session->CanUndo());
    EXPECT_FALSE(session->ChangesPending());
}

TEST_F(UndoTest, AnAppliedEditUndoneAndAppliedPutsTheKeyBackOnTheKeyboard)
{
    const std::vector<uint8_t> original = keyboard.KeyMap(0);
    RemapA();
    ASSERT_TRUE(session->Commit());
    ASSERT_NE(keyboard.KeyMap(0), original);
    EXPECT_FALSE(session->ChangesPending());

    ASSERT_TRUE(session->Undo());
    EXPECT_TRUE(session->ChangesPending());
    ASSERT_TRUE(session->Commit());
    EXPECT_EQ(keyboard.KeyMap(0), original);
    EXPECT_FALSE(session->ChangesPending());

    // And redone: the remap is again what differs from the keyboard.
    ASSERT_TRUE(session->Redo());
    EXPECT_TRUE(session->ChangesPending());
}

TEST_F(UndoTest, AReloadOrASwitchDropsTheSteps)
{
    const std::vector<std::pair<const char*, std::function<void()>>> replacements{
        {"load from keyboard", [&] { session->LoadFromKeyboard(false); }},
        {"slot switch", [&] { session->OnProfileMenuCommand(kMenuFirstSlot + 1); }},
    };
    for (const auto& [name, replace] : replacements) {
        SCOPED_TRACE(name);
        prompt.QueueAnswer(platform::PromptAnswer::No); // the switch asks about the edit: drop it
        RemapA();
        ASSERT_TRUE(session->CanUndo());
        replace();
        EXPECT_FALSE(session->CanUndo());
        EXPECT_FALSE(session->CanRedo());
        EXPECT_FALSE(session->Undo());
    }
}

TEST_F(UndoTest, NothingIsUndoneWhileTheEditorIsOpen)
{
    RemapA();
    {
        const SwitchBlock open(*session, editor);
        EXPECT_FALSE(session->Undo());
        EXPECT_EQ(Record(0, kKeyA), kAtoB);
    }
    EXPECT_TRUE(session->Undo());
}

} // namespace
} // namespace tarvelon::session
