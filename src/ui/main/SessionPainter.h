// Draws what the keyboard session reports on the main window's parts: the
// grid, Apply, the profile buttons and window text, the bank mark, the tray
// icon, the busy mark, the lighting panel; closes what the keyboard's leaving
// ends; and runs what waited for an upload once it is over.
#pragma once

#include "session/KeyboardSession.h"

#include <functional>
#include <vector>

namespace tarvelon::skin {
class CBaseDialog;
}
namespace tarvelon::uikit {
class BusyIndicator;
}

namespace tarvelon::ui {

class KeyGridView;
class LightingPanelView;
class TrayView;
class WindowDialogs;

class SessionPainter final : public session::SessionView
{
public:
    struct Parts
    {
        skin::CBaseDialog& window;
        session::KeyboardSession& session;
        KeyGridView& grid;
        LightingPanelView& lighting;
        WindowDialogs& dialogs;
        TrayView& tray;
        uikit::BusyIndicator* busy; // null: the skin has no busy mark
        // The keyboard was found for the first time: the window's Open message.
        std::function<void()> open;
    };

    explicit SessionPainter(Parts parts) : m_parts(std::move(parts)) {}

    // Runs now, or once the upload that makes the session busy has ended.
    void WhenIdle(std::function<void()> action);

    void GridChanged() override;
    void ApplyEnabledChanged(bool enabled) override;
    void ProfileMenuChanged() override;
    void SelectedSlotChanged(int slot) override;
    void BankChanged(int bank) override;
    void TrayIconChanged(int iconId) override;
    void OpenRequested() override;
    void HideRequested() override;
    void Detached() override;
    void BusyChanged(bool busy) override;
    void ReportRateFacesReset() override;
    void LightingChanged() override;

private:
    Parts m_parts;
    std::vector<std::function<void()>> m_afterBusy;
};

} // namespace tarvelon::ui
