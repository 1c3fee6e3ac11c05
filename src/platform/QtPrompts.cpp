/*
 * Asks the user for an answer, a file path or a color through Qt Widgets, running a modal dialog
 * built on the stack and turning its result into a plain value. A message box may be asked for on
 * any thread: Show moves the work to the GUI thread and waits there. File and color dialogs make
 * no such move, so their caller must already be on that thread. A ModalBoxes::Scope is alive
 * around each exec. The parent is held in a QPointer, so a window destroyed earlier reads as null
 * and the dialog opens without a parent.
 */
#include "platform/QtPrompts.h"

#include "platform/ModalBoxes.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

namespace tarvelon::platform {
namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

bool OnGuiThread()
{
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Besides answering when no box can be shown, this is the value Show starts from before it hands
// the question to the GUI thread.
PromptAnswer DefaultAnswer(PromptButtons buttons)
{
    return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
}

// The palette the application gives this dialog's class, set on the dialog itself so that every
// control in it follows, whatever palette the desktop theme gives those controls of its own.
void TakeClassPalette(QWidget& dialog)
{
    dialog.setPalette(QApplication::palette(&dialog));
}

std::optional<std::string> RunFileDialog(QWidget* parent, const FileDialogs::Options& options, bool save)
{
    QFileDialog dialog(parent);
    TakeClassPalette(dialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (const std::string filter = MfcFilterToQt(options.filter); !filter.empty()) {
        // Qt separates filters with two semicolons, so "A (*.a);;B (*.b)" becomes two entries in
        // the list.
        dialog.setNameFilters(Q(filter).split(QStringLiteral(";;")));
    }
    if (!options.defaultExtension.empty()) {
        dialog.setDefaultSuffix(Q(options.defaultExtension));
    }
    if (!options.initialFolder.empty()) {
        dialog.setDirectory(Q(options.initialFolder));
    }
    if (!options.initialFile.empty()) {
        // Selected after the folder is set, so a bare name is taken in the folder the dialog was
        // just sent to.
        dialog.selectFile(Q(options.initialFile));
    }
    // The option is a negative one: only saving with askOverwrite set yields false, which makes Qt
    // ask before replacing a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(save && options.askOverwrite));
    const ModalBoxes::Scope open;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst().toStdString();
}

} // namespace

PromptAnswer QtPrompt::Show(const std::string& text, const std::string& title, PromptButtons buttons,
                            bool topMost)
{
    // The cast also fails for an application object without widget support, where creating a
    // QMessageBox would abort the program.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return DefaultAnswer(buttons);
    }
    // The direct call is needed here: a blocking queued call to the caller's own thread would wait
    // for itself forever.
    if (OnGuiThread()) {
        return ShowOnGuiThread(text, title, buttons, topMost);
    }
    PromptAnswer answer = DefaultAnswer(buttons);
    // The lambda may capture locals by reference because this thread stays blocked until it has
    // run. The GUI thread must be processing events; if it is itself waiting for this worker,
    // neither continues.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { answer = ShowOnGuiThread(text, title, buttons, topMost); },
        Qt::BlockingQueuedConnection);
    return answer;
}

PromptAnswer QtPrompt::ShowOnGuiThread(const std::string& text, const std::string& title,
                                       PromptButtons buttons, bool topMost)
{
    const bool yesNo = buttons == PromptButtons::YesNoDefaultNo;
    QMessageBox box(yesNo ? QMessageBox::Question : QMessageBox::Information, Q(title), Q(text),
                    yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, m_parent.data());
    TakeClassPalette(box);
    // Language texts carry file paths and names: never let them be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(yesNo ? QMessageBox::No : QMessageBox::Ok);
    // Esc and the window's close button count as this button, so dismissing a question means No.
    box.setEscapeButton(yesNo ? QMessageBox::No : QMessageBox::Ok);
    if (topMost) {
        // Set before exec because changing window flags on a visible window hides it.
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    const ModalBoxes::Scope open;
    const int result = box.exec();
    if (!yesNo) {
        return PromptAnswer::Ok;
    }
    return result == QMessageBox::Yes ? PromptAnswer::Yes : PromptAnswer::No;
}

std::optional<std::string> QtFileDialogs::OpenFile(const Options& options)
{
    return RunFileDialog(m_parent.data(), options, false);
}

std::optional<std::string> QtFileDialogs::SaveFile(const Options& options)
{
    return RunFileDialog(m_parent.data(), options, true);
}

std::optional<uint32_t> QtColorDialogs::PickColor(uint32_t initialRgb)
{
    // Red sits in the lowest byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33. The top
    // byte is ignored.
    const QColor initial(static_cast<int>(initialRgb & 0xFF), static_cast<int>((initialRgb >> 8) & 0xFF),
                         static_cast<int>((initialRgb >> 16) & 0xFF));
    QColorDialog dialog(initial, m_parent.data());
    TakeClassPalette(dialog);
    const ModalBoxes::Scope open;
    if (dialog.exec() != QDialog::Accepted || !dialog.selectedColor().isValid()) {
        return std::nullopt;
    }
    const QColor chosen = dialog.selectedColor();
    // Packs in the same order as the input; alpha is dropped and the top byte stays zero.
    return static_cast<uint32_t>(chosen.red()) | (static_cast<uint32_t>(chosen.green()) << 8) |
           (static_cast<uint32_t>(chosen.blue()) << 16);
}

} // namespace tarvelon::platform
