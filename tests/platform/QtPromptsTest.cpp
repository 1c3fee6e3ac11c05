/*
 * Drives real modal Qt dialogs without a user. Each test first arms a timer that looks for the
 * dialog, then makes the call that blocks until the dialog closes. The timer fires while that call
 * waits, inspects the widget and presses a button, which lets the call return. WhenShown must
 * therefore come before the call it serves.
 */
#include "platform/QtPrompts.h"

#include "IsolatedHome.h"
#include "QtFutureResult.h"
#include "TestApp.h"

#include <chrono>
#include <functional>
#include <future>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

// Fontconfig keeps caches for the life of the process; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its unmangled name and ignores leaks whose stack matches
    // the pattern.
    return "leak:libfontconfig\n";
}

namespace tarvelon::platform {
namespace {

using tarvelon::testing::PumpForResult;

// Builds the QApplication once (offscreen) for the whole test program.
class QtPromptsTest : public ::testing::Test
{
protected:
    // Qt needs a QApplication before any widget is created.
    static void SetUpTestSuite() { testing::TestApp(); }

    // Calls act with the first modal dialog of type T once it is up (polling the event loop).
    template <class T>
    static void WhenShown(std::function<void(T*)> act)
    {
        // On the heap, because WhenShown returns before the dialog appears. Whatever act captures
        // by reference must live until the dialog has closed.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
            // The cast gives null when no modal widget is up or it has another type, and polling
            // goes on.
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                // Stopped first so that act runs once. Deletion is deferred because this code runs
                // inside the timer's own signal, and the lambda holding act must survive the call.
                poll->stop();
                poll->deleteLater();
                act(dialog);
            }
        });
        poll->start(10);
    }
};

TEST_F(QtPromptsTest, YesNoBoxDefaultsToNoEvenWhenAskedFromAWorker)
{
    QtPrompt prompt;
    bool defaultWasNo = false;
    QString shownText;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        defaultWasNo = static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::No);
        shownText = box->text();
        box->defaultButton()->click(); // what Enter does
    });
    auto answer = std::async(std::launch::async, [&prompt] {
        return prompt.Show("Delete <b>macro</b>?", "Tarvelon", PromptButtons::YesNoDefaultNo);
    });
    // The poll timer lives in this thread, so its event loop must keep running while the worker
    // waits. A plain get() on the future would block it and nobody would press the button.
    EXPECT_EQ(PumpForResult(answer), PromptAnswer::No);
    EXPECT_TRUE(defaultWasNo);
    EXPECT_EQ(shownText, "Delete <b>macro</b>?");
}

TEST_F(QtPromptsTest, BoxesShowPlainTextAndReportTheChoice)
{
    QtPrompt prompt;
    // Starts with a value other than the expected one, so the check fails if the callback did not
    // run.
    Qt::TextFormat format = Qt::RichText;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        format = box->textFormat();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(prompt.Show("<img src=x>", "T", PromptButtons::YesNoDefaultNo), PromptAnswer::Yes);
    EXPECT_EQ(format, Qt::PlainText);

    bool onTop = false;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(prompt.Show("Done", "T", PromptButtons::Ok, true), PromptAnswer::Ok);
    EXPECT_TRUE(onTop);
}

TEST_F(QtPromptsTest, SaveDialogAppendsTheDefaultExtension)
{
    const auto folder = tarvelon::testing::FreshFolder("dialogs");
    QtFileDialogs dialogs;
    QStringList filters;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own accept is protected
    });
    const auto chosen =
        dialogs.SaveFile({"(*.fwc)|*.fwc|(*.*)|*.*||", "fwc", "backup", folder.string(), true});
    // The suggested name "backup" has no extension, so "fwc" is added to it.
    EXPECT_EQ(chosen, (folder / "backup.fwc").string());
    EXPECT_EQ(filters, (QStringList{"(*.fwc)", "(*.*)"}));

    WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // Rejecting the dialog yields no value rather than an empty path.
    EXPECT_EQ(dialogs.OpenFile({"(*.fwc)|*.fwc||", "", "", folder.string(), false}), std::nullopt);
}

TEST_F(QtPromptsTest, ColourDialogSpeaksRedInTheLowByte)
{
    QtColorDialogs dialogs;
    QColor initial;
    WhenShown<QColorDialog>([&](QColorDialog* dialog) {
        initial = dialog->currentColor();
        dialog->setCurrentColor(QColor(0x11, 0x22, 0x33));
        dialog->accept();
    });
    // Red is the low byte and blue the third: 0x00CCBBAA opens as red AA, green BB, blue CC, and
    // the chosen 11, 22, 33 come back as 0x00332211.
    EXPECT_EQ(dialogs.PickColor(0x00CCBBAA), 0x00332211u);
    EXPECT_EQ(initial, QColor(0xAA, 0xBB, 0xCC));

    WhenShown<QColorDialog>([](QColorDialog* dialog) { dialog->reject(); });
    // Cancelling must differ from choosing black, whose value is 0.
    EXPECT_EQ(dialogs.PickColor(0), std::nullopt);
}

} // namespace
} // namespace tarvelon::platform
