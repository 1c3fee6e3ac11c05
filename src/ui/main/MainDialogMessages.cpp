// The messages the main window takes: from its own controls and the session
// (posted or sent), and from other processes through the instance socket.
#include "language/Language.h"
#include "session/KeyboardSession.h"
#include "ui/main/LightingPanelView.h"
#include "ui/main/MainDialog.h"
#include "ui/main/MainDialogPrivate.h"
#include "ui/main/MainWindowSkin.h"
#include "ui/main/SessionPainter.h"
#include "ui/main/TrayView.h"
#include "ui/main/WindowDialogs.h"
#include "ui/main/WindowMessages.h"

#include <utility>

#include <QTimer>

namespace tarvelon::ui {

using namespace main_dialog;

void CTarvelonDlg::PostWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { Dispatch(message, wParam, lParam); }, Qt::QueuedConnection);
}

int64_t CTarvelonDlg::Dispatch(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (m_shuttingDown)
        return 0;
    // The tag each message must carry; the tray's is its icon id.
    const std::pair<uint32_t, uint64_t> tags[] = {
        {UM_OPEN, TAG_OPEN}, {UM_KILL, TAG_KILL},     {UM_INIT, TAG_INIT},    {UM_PROFILE, TAG_PROF},
        {UM_BANK, TAG_DEL},  {UM_LANGUAGE, TAG_LANG}, {UM_TRAY, kTrayIconId}, {UM_KEYBOARD_CHANGED, TAG_CHNG},
    };
    for (const auto& [tagged, tag] : tags)
        if (message == tagged && wParam != tag)
            return 0;
    switch (message) {
    case UM_OPEN:
        // Answer the sender first: a no-keyboard box must not keep a second start waiting.
        QTimer::singleShot(0, this, [this] {
            OpenAction();
            // Declining the newer firmware ends the program.
            m_painter->WhenIdle([this] {
                WhenPainted([this] {
                    if (m_dialogs->FirmwareDeclined())
                        ExitCommand();
                });
            });
        });
        return 1;
    case UM_KILL:
        QTimer::singleShot(0, this, [this] { ExitCommand(); });
        return 1;
    case UM_INIT:
        DeferredInit();
        return 1;
    case UM_PROFILE:
        m_session.OnAttached();
        return 1;
    case UM_BANK:
        m_session.OnBankMessage();
        return 1;
    case UM_LANGUAGE:
        m_dialogs->Relabel();
        LabelMainControls(*this, m_services.language);
        m_painter->ProfileMenuChanged();
        // The panel's texts only: the language refresh command is the one that reads the keyboard.
        m_painter->LightingChanged();
        return 1;
    case UM_SLIDER:
        m_lighting->OnSlider(static_cast<int>(wParam), static_cast<int>(lParam));
        return 1;
    case UM_DETACHED:
        m_session.OnDetached();
        return 1;
    case UM_TRAY:
        m_tray->OnMouse(lParam);
        return 1;
    case UM_KEYBOARD_CHANGED:
        // Answered at once: the sender must not wait for the keyboard to be read.
        m_session.NoteChangedElsewhere(static_cast<unsigned>(lParam));
        return 1;
    default:
        return 0;
    }
}

} // namespace tarvelon::ui
