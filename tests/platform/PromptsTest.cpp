/*
 * Tests scripted dialogs that answer from queues and record what they were asked, so callers can
 * run without windows. An exhausted queue gives the prompt's default button or, for files and
 * colours, a cancelled dialog. The last part converts MFC filter strings to Qt's form with a table
 * of cases.
 */
#include "platform/Prompts.h"

#include "CaseName.h"
#include "IsolatedHome.h"

#include <thread>

#include <gtest/gtest.h>

namespace tarvelon::platform {
namespace {

TEST(ScriptedPrompt, AnswersFromItsQueueThenWithTheSafeDefault)
{
    ScriptedPrompt prompt;
    prompt.QueueAnswer(PromptAnswer::Yes);
    EXPECT_EQ(prompt.Show("Delete?", "T", PromptButtons::YesNoDefaultNo), PromptAnswer::Yes);
    // The queue held one answer, so this call falls back to No, the default of its button set.
    EXPECT_EQ(prompt.Show("Delete again?", "T", PromptButtons::YesNoDefaultNo), PromptAnswer::No);
    EXPECT_EQ(prompt.Show("Saved", "T", PromptButtons::Ok, true), PromptAnswer::Ok);

    const auto shown = prompt.ShownBoxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(prompt.ShownTexts(), (std::vector<std::string>{"Delete?", "Delete again?", "Saved"}));
    EXPECT_EQ(shown[2].buttons, PromptButtons::Ok);
    EXPECT_TRUE(shown[2].topMost);
    EXPECT_FALSE(shown[0].topMost);
    prompt.Clear();
    EXPECT_TRUE(prompt.ShownBoxes().empty());
}

// Four threads showing 50 boxes each must leave 200 records; a race in the recording could lose
// some.
TEST(ScriptedPrompt, RecordsEveryBoxFromManyThreads)
{
    ScriptedPrompt prompt;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&prompt] {
            for (int i = 0; i < 50; ++i) {
                prompt.Show("busy", "", PromptButtons::Ok);
            }
        });
    }
    for (auto& worker : workers) {
        // All workers must finish before the records are counted and the prompt is destroyed.
        worker.join();
    }
    EXPECT_EQ(prompt.ShownBoxes().size(), 200u);
}

TEST(ScriptedFileDialogs, AnswersEachKindFromItsOwnQueue)
{
    ScriptedFileDialogs dialogs;
    dialogs.QueueSaveAnswer("/tmp/a.fwc");
    dialogs.QueueOpenAnswer("/tmp/b.fwc");
    const FileDialogs::Options options{"(*.fwc)|*.fwc||", "fwc", "backup", "/tmp", true};
    // The save answer was queued first, yet opening gets its own answer, so the two queues do not
    // mix.
    EXPECT_EQ(dialogs.OpenFile(options), "/tmp/b.fwc");
    EXPECT_EQ(dialogs.SaveFile(options), "/tmp/a.fwc");
    EXPECT_EQ(dialogs.SaveFile(options), std::nullopt); // an empty queue cancels
    const auto shown = dialogs.ShownDialogs();
    // The cancelled dialog is recorded too.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].kind, ScriptedFileDialogs::Kind::Open);
    EXPECT_EQ(shown[1].options.defaultExtension, "fwc");
    EXPECT_TRUE(shown[1].options.askOverwrite);
}

TEST(ScriptedColorDialogs, AnswersAndRecordsTheInitialColour)
{
    ScriptedColorDialogs dialogs;
    dialogs.QueueAnswer(0x00FF8000);
    EXPECT_EQ(dialogs.PickColor(0x0000FF), 0x00FF8000u);
    EXPECT_EQ(dialogs.PickColor(0x00FF00), std::nullopt);
    // The initial colour is recorded even when no answer is left.
    EXPECT_EQ(dialogs.InitialColors(), (std::vector<uint32_t>{0x0000FF, 0x00FF00}));
}

struct FilterCase
{
    const char* name;
    const char* mfc;
    const char* qt;
    // GoogleTest finds this by argument lookup and prints the filter string for a failing row
    // instead of raw bytes.
    friend void PrintTo(const FilterCase& row, std::ostream* os) { *os << row.mfc; }
};

class MfcFilterTest : public ::testing::TestWithParam<FilterCase>
{};

TEST_P(MfcFilterTest, ConvertsToQtFilters)
{
    EXPECT_EQ(MfcFilterToQt(GetParam().mfc), GetParam().qt);
}

// MFC alternates descriptions and patterns between bars and ends with two. Qt wants "description
// (patterns)" joined by ";;", with spaces between patterns, so "Text|*.txt" becomes "Text
// (*.txt)". A description that already ends in its pattern, such as "(*.fwc)", is not given it
// twice, and one without a pattern is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, MfcFilterTest,
    ::testing::Values(FilterCase{"BackupAndAll", "(*.fwc)|*.fwc|(*.*)|*.*||", "(*.fwc);;(*.*)"},
                      FilterCase{"DescriptionGetsPatterns", "Backup files|*.fwc|All files|*.*||",
                                 "Backup files (*.fwc);;All files (*.*)"},
                      FilterCase{"SeveralPatterns", "Images (*.png;*.jpg)|*.png;*.jpg||",
                                 "Images (*.png;*.jpg) (*.png *.jpg)"},
                      FilterCase{"NoFinalBars", "Text|*.txt", "Text (*.txt)"},
                      FilterCase{"DanglingDescriptionDropped", "Text|*.txt|Odd", "Text (*.txt)"},
                      FilterCase{"Empty", "", ""}),
    test::CaseName());

} // namespace
} // namespace tarvelon::platform
