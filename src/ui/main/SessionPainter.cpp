/*
 * Passes each report of the keyboard session on to the part of the main window that shows it.
 * Controls are looked up by id at every call and skipped when the window has none, so a skin may
 * leave them out. BusyChanged() and WhenIdle() share a queue of actions that must not run during
 * an upload.
 */
#include "ui/main/SessionPainter.h"

#include "skin/BaseDialog.h"
#include "skin/PngButton.h"
#include "ui/main/KeyGridView.h"
#include "ui/main/LightingPanelView.h"
#include "ui/main/MainControls.h"
#include "ui/main/TrayView.h"
#include "ui/main/WindowDialogs.h"
#include "uikit/BusyIndicator.h"

#include <utility>

#include <QTimer>

namespace tarvelon::ui {

namespace {

constexpr int kProfileButtons[] = {ID_PROFILE_1, ID_PROFILE_2, ID_PROFILE_3};

skin::CPngButton* Button(const skin::CBaseDialog& window, int id)
{
    return qobject_cast<skin::CPngButton*>(window.Control(id));
}

} // namespace

void SessionPainter::WhenIdle(std::function<void()> action)
{
    if (m_parts.session.Busy())
        m_afterBusy.push_back(std::move(action));
    else
        action();
}

void SessionPainter::GridChanged()
{
    m_parts.grid.Refresh();
}

void SessionPainter::ApplyEnabledChanged(bool enabled)
{
    if (QWidget* apply = m_parts.window.Control(ID_APPLY))
        apply->setEnabled(enabled);
}

void SessionPainter::ProfileMenuChanged()
{
    m_parts.window.setWindowTitle(QString::fromStdString(m_parts.session.WindowText()));
    if (skin::CPngButton* manager = Button(m_parts.window, ID_PROFILE_MANAGER))
        manager->SetToolTipText(QString::fromStdString(m_parts.session.ProfileTip()));
}

void SessionPainter::SelectedSlotChanged(int slot)
{
    // Exactly one button is lit for slots 0 to 2; another number turns all three off.
    for (int i = 0; i < 3; ++i)
        if (skin::CPngButton* b = Button(m_parts.window, kProfileButtons[i]))
            b->SetOnState(i == slot);
}

void SessionPainter::BankChanged(int bank)
{
    if (skin::CPngButton* indicator = Button(m_parts.window, ID_LOCK_BANK))
        indicator->SetPairSelected(bank != 0);
    // The G keys now show the other bank's records and captions.
    GridChanged();
}

void SessionPainter::TrayIconChanged(int iconId)
{
    m_parts.tray.SetIcon(iconId);
}

void SessionPainter::OpenRequested()
{
    m_parts.open();
}

void SessionPainter::HideRequested()
{
    m_parts.window.hide();
}

void SessionPainter::Detached()
{
    m_parts.dialogs.OnDetached();
    m_parts.grid.CancelKeyEditor();
    if (QWidget* modes = m_parts.window.Control(kModeList))
        modes->setFocus();
    // Comes second on purpose of order: the first profile button ends up with the focus if it can
    // take it, otherwise the mode list keeps it.
    if (QWidget* first = m_parts.window.Control(ID_PROFILE_1))
        first->setFocus();
}

void SessionPainter::BusyChanged(bool busy)
{
    if (m_parts.busy)
        m_parts.busy->SetBusy(busy);
    // What waited for the upload: posted, so that the session has finished its own steps.
    if (!busy && !m_afterBusy.empty())
        QTimer::singleShot(0, &m_parts.window, [this] {
            // The queue is emptied before the first action runs, because an action may make the
            // session busy again. With A, B and C waiting, if A starts an upload, WhenIdle() puts
            // B and C back in the queue in their order, without touching the list being walked. A
            // second posted call finds the queue empty and runs nothing.
            for (std::function<void()>& action : std::exchange(m_afterBusy, {}))
                WhenIdle(std::move(action));
        });
}

void SessionPainter::ReportRateFacesReset()
{
    for (int id : kReportRateButtons)
        if (skin::CPngButton* b = Button(m_parts.window, id))
            b->SetOnState(id == kReportRate1);
}

void SessionPainter::LightingChanged()
{
    m_parts.lighting.Render();
}

} // namespace tarvelon::ui
