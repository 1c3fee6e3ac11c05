/*
 * Connects the on-screen keyboard's buttons to the key grid model: Refresh and ShowFlip copy the
 * model's state onto the buttons, and OnCommand turns clicks into mode changes, key painting or an
 * open key editor. The view keeps no copy of the flip or mark state but reads it from the model
 * each time. For keyboard use, StartKeyboardFocus collects the keys into m_keys and makes one of
 * them the Tab stop, which the event filter then moves with the arrow keys. ShowFlip moves that
 * stop as well, when its key becomes disabled.
 */
#include "ui/main/KeyGridView.h"

#include "language/TextLookup.h"
#include "session/GridButtons.h"
#include "session/KeyFlip.h"
#include "session/KeyGrid.h"
#include "session/KeyboardSession.h"
#include "session/SessionModels.h"
#include "skin/BaseDialog.h"
#include "skin/DrawTextFlags.h"
#include "skin/FocusOrder.h"
#include "skin/PngButton.h"
#include "ui/AccessibleText.h"
#include "ui/composite/CompositeDialog.h"
#include "ui/main/LightingPanelView.h"
#include "ui/main/MainControls.h"
#include "ui/main/MainDialogPrivate.h"

#include <algorithm>

#include <QKeyEvent>

namespace tarvelon::ui {

namespace {

// The looks over the key pictures, in the skin's accent colours.
const QColor kAssignedMarker(0x23, 0xa6, 0xd5);
const QColor kMarkedMarker(0xf5, 0xa6, 0x23);
const QColor kSelectedMarker(0xff, 0xff, 0xff);

QColor MarkerOf(session::GridLook look)
{
    switch (look) {
    case session::GridLook::Assigned:
        return kAssignedMarker;
    case session::GridLook::Marked:
        return kMarkedMarker;
    case session::GridLook::Selected:
        return kSelectedMarker;
    case session::GridLook::Normal:
        break;
    }
    // A normal key gets an invalid colour, which stands for having no marker.
    return {};
}

// A key of the on-screen keyboard: one the editor can open on, Fn, or one that
// stands for no key; the per-key colour view may take any of them.
bool IsGridButton(int id)
{
    const auto& flipOnly = session::kFlipOnlyButtons;
    // Bank 0 serves only to ask whether the id has a target at all; the target itself is not used.
    // ID_MACRO_EDIT has its own case in OnCommand and must not join the arrow-key navigation, so
    // it is excluded.
    return (id != ids::ID_MACRO_EDIT && session::GridTargetOf(id, 0)) || id == ids::ID_FN ||
           std::find(flipOnly.begin(), flipOnly.end(), id) != flipOnly.end();
}

} // namespace

KeyGridView::KeyGridView(Services services) : QObject(&services.dialog), m_services(std::move(services)) {}

skin::CPngButton* KeyGridView::Button(int id) const
{
    // Gives null both for an id without a control and for a control of another class, so callers
    // check the result before using it.
    return qobject_cast<skin::CPngButton*>(m_services.dialog.Control(id));
}

void KeyGridView::Bind()
{
    // The bank caption sits in the key's corner, beside the G number its picture shows.
    for (int id : session::kGKeyButtons) {
        if (skin::CPngButton* button = Button(id)) {
            button->SetFontAndColours(true, 6, QString::fromLatin1(skin::kSkinFont),
                                      main_dialog::kCaptionColours, skin::DT_RIGHT | skin::DT_SINGLELINE);
            button->SetTextMargins(0, -3, 1, 0);
        }
    }
    // Gives the flip keys their first enabled state, which StartKeyboardFocus depends on when it
    // looks for an enabled key.
    ShowFlip();
    // Mark mode starts off: the Switch button offers the key-function caption.
    if (skin::CPngButton* sw = Button(ID_SWITCH))
        sw->setText(QString::fromStdString(m_services.texts.Text("MAIN_SWITCH_FUNCTION_TEXT")));
}

void KeyGridView::Refresh()
{
    session::KeyGridModel& grid = m_services.models.Grid();
    for (const session::GridButtonState& state : grid.Buttons()) {
        skin::CPngButton* button = Button(state.id);
        if (!button)
            continue;
        button->SetToolTipText(QString::fromStdString(state.tooltip));
        const session::GridLook look = grid.LookOf(state);
        button->SetMarker(MarkerOf(look));
        SetAccessibleText(*button, QString::fromStdString(state.name),
                          QString::fromStdString(session::AssignmentDescription(state.assignment)));
        // Outside mark mode the value is absent rather than false, so "cannot be marked now" stays
        // distinct from "not marked".
        button->SetAccessibleMark(grid.MarkMode() ? std::optional<bool>(state.marked) : std::nullopt);
        button->SetAccessibleSelected(look == session::GridLook::Selected);
        // Only G keys take their caption from the state; the text of other buttons is left alone.
        if (state.kind == session::GridButtonKind::GKey)
            button->setText(QString::fromStdString(state.caption));
    }
    ShowFlip();
}

void KeyGridView::ShowFlip()
{
    // The two groups are opposites: when flipped, the flip-away keys are disabled and the
    // flip-only keys enabled, otherwise the reverse.
    const bool flipped = m_services.models.Grid().Flipped();
    for (int id : session::kFlipAwayButtons)
        if (QWidget* key = m_services.dialog.Control(id))
            key->setEnabled(!flipped);
    for (int id : session::kFlipOnlyButtons)
        if (QWidget* key = m_services.dialog.Control(id))
            key->setEnabled(flipped);
    // The Tab stop moves off a key the flip took away, to the nearest one shown.
    if (m_tabStop && !m_tabStop->isEnabled()) {
        // Has to come after the enabling above, because ReachableKeys leaves out disabled keys.
        const std::vector<skin::CPngButton*> keys = ReachableKeys();
        const QPoint at = m_tabStop->geometry().center();
        // Distance is horizontal plus vertical offset between centres. From (100, 200), a key at
        // (130, 200) is 30 away and one at (100, 240) is 40 away, so the first wins; on a tie the
        // earlier key in m_keys is taken. With no reachable key the stop stays where it is.
        const auto nearest = std::min_element(keys.begin(), keys.end(), [at](auto* a, auto* b) {
            return (a->geometry().center() - at).manhattanLength() <
                   (b->geometry().center() - at).manhattanLength();
        });
        if (nearest != keys.end())
            MakeTabStop(*nearest, m_tabStop->hasFocus());
    }
    // The arrows point at the row the grid offers.
    const auto* arrowSheet = flipped ? "UP_ARROW_" : "DOWN_ARROW_";
    const std::pair<int, const char*> arrows[] = {{ID_LEFT_ARROW, "LEFT"}, {ID_RIGHT_ARROW, "RIGHT"}};
    for (const auto& [id, side] : arrows) {
        if (skin::CPngButton* arrow = Button(id)) {
            // A picture on the flip button: the click is the button's.
            arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
            arrow->setFocusPolicy(Qt::NoFocus);
            // The place on the button is the same in both states and only the picture changes: the
            // left arrow sits at LEFT_ARROW and uses DOWN_ARROW_LEFT1 normally, UP_ARROW_LEFT1
            // when flipped.
            const std::string rect = std::string(side) + "_ARROW";
            const std::string frame = std::string(arrowSheet) + side + "1";
            arrow->BindSprite(m_services.dialog.Skin(), skin::kButtonSection, rect, skin::kFrameSection,
                              frame, m_services.arrowSprite);
        }
    }
}

void KeyGridView::ToggleFlip()
{
    m_services.models.Grid().ToggleFlip();
    ShowFlip();
}

void KeyGridView::ToggleMarkMode()
{
    session::KeyGridModel& grid = m_services.models.Grid();
    grid.ToggleMarkMode();
    // The caption follows the mode just entered, so it is read after the toggle.
    if (skin::CPngButton* button = Button(ID_SWITCH))
        button->setText(QString::fromStdString(
            m_services.texts.Text(grid.MarkMode() ? "MAIN_SWITCH_COLOR_TEXT" : "MAIN_SWITCH_FUNCTION_TEXT")));
    // Entering or leaving mark mode changes the accessible mark of the grid's buttons, and
    // possibly their look, so they are all updated.
    Refresh();
}

bool KeyGridView::OnCommand(int id)
{
    switch (id) {
    case ID_SWITCH:
        ToggleMarkMode();
        return true;
    case ID_FLIP_1:
    case ID_FLIP_2:
        ToggleFlip();
        return true;
    case ID_MACRO_EDIT:
        // Takes the session's current bank directly and passes through neither the lighting view
        // nor the grid's Click.
        if (const std::optional<session::GridTarget> target =
                session::GridTargetOf(id, m_services.session.Bank()))
            OpenKeyEditor(*target, Button(id) && Button(id)->ClickedByKeyboard());
        return true;
    default:
        break;
    }
    // False tells the caller the id does not belong to the grid. From here on the command counts
    // as handled, even if no editor opens.
    if (!IsGridButton(id))
        return false;
    // The per-key colour view takes the keys it can paint; the rest open the editor.
    if (m_services.lighting.ClickGridKey(id) != lighting::KeyClick::OpenEditor)
        return true;
    const skin::CPngButton* key = Button(id);
    // Click may return no target, and then the key press ends here without an editor.
    if (const std::optional<session::GridTarget> target = m_services.models.Grid().Click(id))
        OpenKeyEditor(*target, key && key->ClickedByKeyboard());
    return true;
}

void KeyGridView::StartKeyboardFocus()
{
    // Starting from an empty list allows repeated calls; Qt keeps a filter object once per widget,
    // so installing it again does not make it run twice.
    m_keys.clear();
    for (const auto& control : m_services.dialog.ControlIds())
        if (IsGridButton(control))
            if (skin::CPngButton* key = Button(control))
                m_keys.push_back(key);
    // The window's Tab order holds every key in reading order; only one of them is a stop.
    skin::CPngButton* first = nullptr;
    for (skin::CPngButton* key : m_keys) {
        key->installEventFilter(this);
        // Picks the topmost enabled key, then the leftmost in that row: of keys at (60, 10), (40,
        // 10) and (10, 30), the one at (40, 10) is chosen.
        if (key->isEnabled() &&
            (!first || key->y() < first->y() || (key->y() == first->y() && key->x() < first->x())))
            first = key;
    }
    // With no enabled key this passes null: every key then loses its Tab stop and the event filter
    // ignores them all.
    MakeTabStop(first, false);
}

std::vector<skin::CPngButton*> KeyGridView::ReachableKeys() const
{
    std::vector<skin::CPngButton*> keys;
    for (skin::CPngButton* key : m_keys)
        if (key->isEnabled() && !key->isHidden())
            keys.push_back(key);
    return keys;
}

void KeyGridView::MakeTabStop(skin::CPngButton* key, bool focus)
{
    // Keeps at most one key reachable by Tab, so Tab passes through the grid in one step and the
    // arrows do the rest.
    for (skin::CPngButton* other : m_keys)
        other->setFocusPolicy(other == key ? Qt::TabFocus : Qt::NoFocus);
    m_tabStop = key;
    if (key && focus)
        key->setFocus(Qt::TabFocusReason);
}

bool KeyGridView::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the current stop are of interest; the filter is installed on all the
    // keys.
    if (event->type() != QEvent::KeyPress || watched != m_tabStop)
        return QObject::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    // Arrows with Ctrl, Alt or Meta go on to the button. Shift is not in the mask, so Shift with
    // an arrow still moves.
    if (keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    skin::Step step{};
    switch (keyEvent->key()) {
    case Qt::Key_Left:
        step = skin::Step::Left;
        break;
    case Qt::Key_Right:
        step = skin::Step::Right;
        break;
    case Qt::Key_Up:
        step = skin::Step::Up;
        break;
    case Qt::Key_Down:
        step = skin::Step::Down;
        break;
    default:
        return false;
    }
    const std::vector<skin::CPngButton*> keys = ReachableKeys();
    const auto here = std::find(keys.begin(), keys.end(), m_tabStop);
    if (here == keys.end())
        return true;
    // Built in the same order as keys, so the index NeighbourKey returns can be used on keys
    // directly.
    std::vector<QRect> rects;
    for (const skin::CPngButton* key : keys)
        rects.push_back(key->geometry());
    if (const std::optional<std::size_t> to =
            skin::NeighbourKey(rects, static_cast<std::size_t>(here - keys.begin()), step))
        MakeTabStop(keys[*to], true);
    // The arrow is swallowed even when there is no neighbour in that direction, so the button does
    // not act on it itself.
    return true;
}

void KeyGridView::OpenKeyEditor(const session::GridTarget& target, bool fromKeyboard)
{
    // Allows one editor at a time and none while the session is busy; the request is dropped, not
    // queued.
    if (m_editor || m_services.session.Busy())
        return;
    QWidget* clicked = m_services.dialog.Control(target.buttonId);
    // The button's place is given in screen coordinates, or as an empty rectangle if the control
    // does not exist.
    const QRect buttonRect = clicked ? QRect(clicked->mapToGlobal(QPoint(0, 0)), clicked->size()) : QRect();
    session::KeyGridModel& grid = m_services.models.Grid();
    // Set before Refresh so the repaint can take the edited key into account while the dialog is
    // open.
    grid.SetEditedButton(target.buttonId);
    Refresh();
    auto* dialog = new CTarvelon_DlgComposite(
        CTarvelon_DlgComposite::Services{
            .model = m_services.models.KeyEditor(),
            .macros = m_services.models.Macros(),
            .texts = m_services.texts,
            .programFolder = m_services.programFolder,
            .runHelp = m_services.runHelp,
            .openOnScreenKeyboard = m_services.openOnScreenKeyboard,
            .inputClock = &m_services.models.InputClock(),
        },
        &m_services.dialog);
    // Stored before the dialog opens so that KeyEditor and CancelKeyEditor can reach it while
    // OpenForKey is still running.
    m_editor = dialog;
    dialog->OpenForKey(0, target.recordIndex, target.buttonId, buttonRect, fromKeyboard);
    // The dialog is deleted as soon as OpenForKey returns, so that call has to last as long as the
    // editor is in use. Afterwards the edited button is reset to 0 and the grid repainted.
    delete dialog;
    grid.SetEditedButton(0);
    Refresh();
}

CTarvelon_DlgComposite* KeyGridView::KeyEditor() const
{
    return m_editor.data();
}

void KeyGridView::CancelKeyEditor()
{
    // Only asks the dialog to cancel; deleting it and resetting the grid remain with OpenKeyEditor
    // once OpenForKey returns.
    if (m_editor)
        m_editor->CancelIfOpen();
}

} // namespace tarvelon::ui
