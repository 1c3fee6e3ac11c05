// The key grid of the main window: paints what the grid model says about every
// key, routes clicks to the lighting panel, the mark or the key editor, and
// runs the key editor on a key.
#include "language/Language.h"
#include "lighting/LightingModel.h"
#include "platform/Clock.h"
#include "platform/ShellOpen.h"
#include "session/GridButtons.h"
#include "session/KeyFlip.h"
#include "session/KeyGrid.h"
#include "skin/DrawTextFlags.h"
#include "ui/composite/CompositeDialog.h"
#include "ui/main/LightingPanelView.h"
#include "ui/main/MainControls.h"
#include "ui/main/MainDialog.h"
#include "ui/main/MainDialogPrivate.h"

#include <algorithm>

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
    return {};
}

// A key of the on-screen keyboard: one the editor can open on, Fn, or one that
// stands for no key; the per-key colour view may take any of them.
bool IsGridButton(int id)
{
    const auto& flipOnly = session::kFlipOnlyButtons;
    return (id != session::kMacroEditorButton && session::GridTargetOf(id, 0)) || id == session::kFnButton ||
           std::find(flipOnly.begin(), flipOnly.end(), id) != flipOnly.end();
}

} // namespace

void CTarvelonDlg::RefreshGrid()
{
    std::vector<session::GridButtonState> grid;
    // Read from the keyboard when a refused slot write left the cached slot unset.
    const int slot = m_session.ReadActiveSlot();
    m_session.Read([&](const profiles::ProfileStore& store) {
        grid = session::ComputeGrid(store, slot, m_session.Bank(), m_services.language);
    });
    for (const session::GridButtonState& state : grid) {
        skin::CPngButton* button = Button(state.id);
        if (!button)
            continue;
        button->SetToolTipText(QString::fromStdString(state.tooltip));
        button->SetMarker(MarkerOf(session::ShownLook(state, m_markMode, state.id == m_editedButton)));
        if (state.kind == session::GridButtonKind::GKey)
            button->setText(QString::fromStdString(state.caption));
    }
    ApplyFlip();
}

void CTarvelonDlg::ApplyFlip()
{
    const bool flipped = m_appProfile && session::ReadFlip(*m_appProfile);
    for (int id : session::kFlipAwayButtons)
        if (QWidget* key = Control(id))
            key->setEnabled(!flipped);
    for (int id : session::kFlipOnlyButtons)
        if (QWidget* key = Control(id))
            key->setEnabled(flipped);
    // The arrows point at the row the grid offers.
    const auto* arrowSheet = flipped ? "UP_ARROW_" : "DOWN_ARROW_";
    const std::pair<int, const char*> arrows[] = {{ID_LEFT_ARROW, "LEFT"}, {ID_RIGHT_ARROW, "RIGHT"}};
    for (const auto& [id, side] : arrows) {
        if (skin::CPngButton* arrow = Button(id)) {
            // A picture on the flip button: the click is the button's.
            arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
            const std::string rect = std::string(side) + "_ARROW";
            const std::string frame = std::string(arrowSheet) + side + "1";
            arrow->BindSprite(Skin(), skin::kButtonSection, rect, skin::kFrameSection, frame, m_arrowSprite);
        }
    }
}

void CTarvelonDlg::ToggleFlipSetting()
{
    if (m_appProfile)
        session::ToggleFlip(*m_appProfile);
    ApplyFlip();
}

void CTarvelonDlg::SetupGridCaptions()
{
    // The bank caption sits in the key's corner, beside the G number its picture shows.
    for (int id : session::kGKeyButtons) {
        if (skin::CPngButton* button = Button(id)) {
            button->SetFontAndColours(true, 6, QStringLiteral("Arial Unicode MS"),
                                      main_dialog::kCaptionColours, skin::DT_RIGHT | skin::DT_SINGLELINE);
            button->SetTextMargins(0, -3, 1, 0);
        }
    }
}

bool CTarvelonDlg::RouteGridCommand(int id)
{
    if (!IsGridButton(id))
        return false;
    // The per-key colour view takes the keys it can paint; the rest open the editor.
    if (m_lighting && m_lighting->ClickGridKey(id) != lighting::KeyClick::OpenEditor)
        return true;
    OnGridButton(id);
    return true;
}

void CTarvelonDlg::OnGridButton(int id)
{
    const std::optional<session::GridTarget> target = session::GridTargetOf(id, m_session.Bank());
    if (!target)
        return;
    if (m_markMode && target->markable) {
        m_session.ToggleMark(target->recordIndex);
        return;
    }
    OpenKeyEditor(*target);
}

void CTarvelonDlg::ToggleMarkMode()
{
    m_markMode = !m_markMode;
    if (skin::CPngButton* button = Button(ID_SWITCH))
        button->setText(LangText(m_markMode ? "MAIN_SWITCH_COLOR_TEXT" : "MAIN_SWITCH_FUNCTION_TEXT"));
    RefreshGrid();
}

void CTarvelonDlg::OpenKeyEditor(const session::GridTarget& target)
{
    if (m_compositeDlg || m_session.Busy())
        return;
    QWidget* clicked = Control(target.buttonId);
    const QRect buttonRect = clicked ? QRect(clicked->mapToGlobal(QPoint(0, 0)), clicked->size()) : QRect();
    m_editedButton = target.buttonId;
    RefreshGrid();
    auto* dialog = new CTarvelon_DlgComposite(
        CTarvelon_DlgComposite::Services{
            .model = *m_compositeModel,
            .macros = *m_macroEditor,
            .texts = m_services.language,
            .programFolder = m_services.programFolder,
            .runHelp = [this] { RunHelp(); },
            .openOnScreenKeyboard = [this] { m_services.shell.Open("osk.exe", "", "", true); },
            .inputClock = m_inputClock.get(),
        },
        this);
    m_compositeDlg = dialog;
    dialog->OpenForKey(0, target.recordIndex, target.buttonId, buttonRect);
    delete dialog;
    m_editedButton = 0;
    RefreshGrid();
    // A switch held back while the editor was open may go ahead now.
    m_session.OnSwitchBlockerClosed();
}

} // namespace tarvelon::ui
