// The test builds' state queries over the instance socket: what the program
// shows and what its session holds, for end-to-end tests that drive it with
// real X input.
#include "app/TestQueries.h"
#include "app/WindowHost.h"
#include "session/KeyboardSession.h"
#include "ui/composite/CompositeDialog.h"
#include "ui/main/MainDialog.h"
#include "ui/main/WindowDialogs.h"
#include "ui/profile/ProfileDialog.h"
#include "ui/update/UpdateDialog.h"

#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace tarvelon::app {

#ifdef TARVELON_TEST_HOOKS
namespace {

// The message box on screen, modal or not; null when none is.
QMessageBox* OpenMessageBox()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Fallback for a box shown without being modal; once one is found, the test on box skips the
    // remaining windows.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!box && window->isVisible())
            box = qobject_cast<QMessageBox*>(window);
    return box;
}

// 0 without an open message box, 1 for an OK box, 2 for a Yes/No box.
int64_t OpenMessageBoxKind()
{
    const QMessageBox* box = OpenMessageBox();
    if (!box)
        return 0;
    return (box->standardButtons() & QMessageBox::Yes) ? 2 : 1;
}

// The window that takes input now: a modal window, else the main window when
// it is shown; null under a popup menu.
QWidget* FrontWindow(QWidget& main)
{
    // The popup is checked before the modal window because a menu opened from a dialog takes the
    // input first.
    if (QApplication::activePopupWidget())
        return nullptr;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return main.isVisible() && !main.isMinimized() ? &main : nullptr;
}

// The controls of the front window with their ids: a skinned dialog's shown,
// enabled registered controls in id order, another window's buttons.
std::vector<std::pair<int, QWidget*>> FrontControls(QWidget& main)
{
    std::vector<std::pair<int, QWidget*>> controls;
    QWidget* front = FrontWindow(main);
    const auto usable = [](const QWidget* control) { return control->isVisible() && control->isEnabled(); };
    // The main window is a CBaseDialog too, so it takes this branch. A null front fails both
    // branches and gives an empty list.
    if (auto* dialog = qobject_cast<skin::CBaseDialog*>(front)) {
        for (int id : dialog->ControlIds())
            if (QWidget* control = dialog->Control(id); control && usable(control))
                controls.emplace_back(id, control);
    } else if (front) {
        // Stays null for a window that is not a message box, whose buttons then all get id 0 and
        // can be told apart only by their position.
        auto* box = qobject_cast<QMessageBox*>(front);
        for (QAbstractButton* button : front->findChildren<QAbstractButton*>())
            if (usable(button))
                controls.emplace_back(box ? static_cast<int>(box->standardButton(button)) : 0, button);
    }
    return controls;
}

// A control's centre on the screen, for a real pointer click: x << 16 | y.
int64_t CentreOf(const QWidget* control)
{
    // The rectangle is in the control's own coordinates, so its centre has to be mapped to the
    // screen. A centre at (300, 200) gives 300 * 65536 + 200 = 19661000.
    const QPoint centre = control->mapToGlobal(control->rect().center());
    return (static_cast<int64_t>(centre.x()) << 16) | centre.y();
}

// Answers the kinds that stand for a single state. An empty optional means "not one of these",
// which the caller must tell apart from 0 and -1, since both are real answers here.
std::optional<int64_t> StateQuery(ui::CTarvelonDlg& window, session::KeyboardSession& session, int64_t what)
{
    // May be null, so each use below tests it first and reports the dialog as closed.
    const ui::WindowDialogs* dialogs = window.Dialogs();
    switch (what) {
    case kQueryShown:
        return window.isVisible() ? 1 : 0;
    case kQueryTrayIcon:
        return window.TrayIconId();
    case kQueryKeyboardCount:
        return session.DeviceCount();
    case kQueryAboutOpen:
        return dialogs && dialogs->AboutOpen() ? 1 : 0;
    case kQueryCachedSlot:
        return session.ActiveSlot();
    case kQueryTaskbarEntry:
        // Qt::Tool is made of several bits, some shared with ordinary windows and dialogs, so the
        // masked value must equal the whole pattern; a non-zero test would also match a normal
        // window.
        return (window.windowFlags() & Qt::Tool) == Qt::Tool ? 0 : 1;
    case kQueryApplyEnabled:
        return session.ChangesPending() ? 1 : 0;
    case kQueryProfileManagerOpen:
        return dialogs && dialogs->ProfileDialog() ? 1 : 0;
    case kQueryUpdateDialogOpen:
        return dialogs && dialogs->UpdateDialog() ? 1 : 0;
    case kQueryPopupOpen:
        return QApplication::activePopupWidget() ? 1 : 0;
    case kQueryFileDialogOpen:
        return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) ? 1 : 0;
    case kQueryKeyEditorOpen:
        return window.KeyEditor() && window.KeyEditor()->isVisible() ? 1 : 0;
    case kQueryMessageBox:
        return OpenMessageBoxKind();
    case kQueryMessageBoxText: {
        const QMessageBox* box = OpenMessageBox();
        const QByteArray text = box ? box->text().toUtf8() : QByteArray();
        return box ? MessageBoxTextHash(text.constData(), static_cast<std::size_t>(text.size())) : 0;
    }
    case kQueryBusy:
        return session.Busy() ? 1 : 0;
    case kQueryFrontControlCount:
        return static_cast<int64_t>(FrontControls(window).size());
    case kQueryFront:
        if (const QWidget* front = FrontWindow(window))
            return front == &window ? 1 : 2;
        return 0;
    case kQuerySelectedSlot:
        return session.SelectedSlot();
    case kQueryKeyEditorOffset: {
        const ui::CTarvelon_DlgComposite* editor = window.KeyEditor();
        if (!editor || !editor->isVisible())
            return -1;
        // Adding 0x8000 keeps small negative offsets from spilling a sign into the other half. An
        // editor 10 right of and 5 above its key gives 32778 in the upper part and 32763 in the
        // lower 16 bits.
        const QPoint offset = editor->mapToGlobal(QPoint(0, 0)) - editor->PlacedBeside().topLeft();
        return (static_cast<int64_t>(offset.x() + 0x8000) << 16) | (offset.y() + 0x8000);
    }
    case kQueryFocusControl: {
        auto* dialog = qobject_cast<skin::CBaseDialog*>(FrontWindow(window));
        // A dialog remembers its focus widget even while it is not the active window, so this says
        // nothing about who has the keyboard; kQueryFrontActive answers that.
        const QWidget* focus = dialog ? dialog->focusWidget() : nullptr;
        // With no dialog or no focus the loop runs over an empty list and falls through to -1. So
        // does focus on a widget that is not itself a registered control.
        for (int id : dialog&& focus ? dialog->ControlIds() : std::vector<int>{})
            if (dialog->Control(id) == focus)
                return id;
        return -1;
    }
    case kQueryFrontActive: {
        const QWidget* front = FrontWindow(window);
        return front && front->isActiveWindow() ? 1 : 0;
    }
    case kQueryKeyCapture: {
        const ui::CTarvelon_DlgComposite* editor = window.KeyEditor();
        if (!editor || !editor->isVisible())
            return -1;
        return static_cast<int64_t>(editor->Capture());
    }
    // Kinds that carry an index or a control id end up here and are decoded by AnswerTestQuery.
    default:
        return std::nullopt;
    }
}

} // namespace

// Tries the single states first, then the front window's numbered controls, then the control ids
// of four named windows. The order is free of clashes because the single states lie far below
// 100000, where the first range starts.
int64_t AnswerTestQuery(ui::CTarvelonDlg& window, session::KeyboardSession& session, int64_t what)
{
    if (const std::optional<int64_t> state = StateQuery(window, session, what))
        return *state;
    // Takes two neighbouring ranges of 100000 at once, ids from 500000 and centres from 600000.
    // For example, 600002 sets centre and n = 2, the third control.
    if (what >= kQueryFrontControlId && what < kQueryFrontControlCentre + 100000) {
        const bool centre = what >= kQueryFrontControlCentre;
        const auto n =
            static_cast<std::size_t>(what - (centre ? kQueryFrontControlCentre : kQueryFrontControlId));
        // Built anew for every query, so an index matches an earlier count only while the front
        // window and its usable controls stay the same.
        const std::vector<std::pair<int, QWidget*>> controls = FrontControls(window);
        if (n >= controls.size())
            return -1;
        return centre ? CentreOf(controls[n].second) : controls[n].first;
    }
    // The centre of a control by id; -1 when it does not exist or is not shown.
    const ui::WindowDialogs* dialogs = window.Dialogs();
    // Each range start is paired with the window it asks about; a window that does not exist
    // leaves a null pointer, answered with -1 below.
    const std::pair<int64_t, const skin::CBaseDialog*> ranges[] = {
        {kQueryControlCentre, &window},
        {kQueryProfileControlCentre, dialogs ? dialogs->ProfileDialog() : nullptr},
        {kQueryUpdateControlCentre, dialogs ? dialogs->UpdateDialog() : nullptr},
        {kQueryKeyEditorControlCentre, window.KeyEditor()},
    };
    // For example, 201005 is past the first range, falls into the second and asks for control 1005
    // of the profile manager.
    for (const auto& [first, dialog] : ranges) {
        if (what < first || what >= first + 100000)
            continue;
        QWidget* control = dialog ? dialog->Control(static_cast<int>(what - first)) : nullptr;
        // Only visibility counts here: a disabled control still reports its centre, although
        // FrontControls would leave it out.
        if (!control || !control->isVisible())
            return -1;
        return CentreOf(control);
    }
    // Reached by values outside every range, such as a negative one or 700000 and above.
    return 0;
}
#else
// Keeps the call in WindowHost::Receive valid in builds without the hooks, where every query gets
// 0 and no window or session is touched.
int64_t AnswerTestQuery(ui::CTarvelonDlg&, session::KeyboardSession&, int64_t)
{
    return 0;
}
#endif

} // namespace tarvelon::app
