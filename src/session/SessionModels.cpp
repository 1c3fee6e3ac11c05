/*
 * Wires the dialogs' models to one keyboard session and passes the main window's requests on to
 * it. The services are stored first and the models are built from them, so they all act on the
 * same session. Callbacks registered with the session carry slot events to automatic switching
 * until this object is destroyed. The grid model computes its button states anew from the store at
 * each call.
 */
#include "session/SessionModels.h"

#include "platform/RegistryStore.h"
#include "session/BackupFlow.h"
#include "session/KeyFlip.h"
#include "session/KeyboardSession.h"
#include "session/ScreenLighting.h"

namespace tarvelon::session {

KeyGridModel::KeyGridModel(KeyboardSession& session, platform::AppProfile& settings,
                           const language::TextLookup& texts)
    : m_session(session), m_settings(settings), m_texts(texts)
{}

std::vector<GridButtonState> KeyGridModel::Buttons()
{
    std::vector<GridButtonState> grid;
    // Read from the keyboard when a refused slot write left the cached slot unset.
    const int slot = m_session.ReadActiveSlot();
    m_session.Read([&](const profiles::ProfileStore& store) {
        grid = ComputeGrid(store, slot, m_session.Bank(), m_texts);
    });
    return grid;
}

GridLook KeyGridModel::LookOf(const GridButtonState& button) const
{
    return ShownLook(button, m_markMode, button.id == m_editedButton);
}

bool KeyGridModel::Flipped() const
{
    return ReadFlip(m_settings);
}

void KeyGridModel::ToggleFlip()
{
    // Qualified because the bare name would find this method, which takes no argument.
    session::ToggleFlip(m_settings);
}

std::optional<GridTarget> KeyGridModel::Click(int buttonId)
{
    std::optional<GridTarget> target = GridTargetOf(buttonId, m_session.Bank());
    // In mark mode a key that is not markable falls through and is returned, so the editor can
    // still open for it.
    if (target && m_markMode && target->markable) {
        m_session.ToggleMark(target->recordIndex);
        return std::nullopt;
    }
    return target;
}

lighting::LockLighting SessionModels::LockLightingSetting() const
{
    return ReadLockLighting(m_services.registry);
}

bool SessionModels::SetLockLighting(lighting::LockLighting setting)
{
    // The session is told first, whatever the write returns. LockLightingSetting reads the
    // registry, so after a failed write it can differ from what the session follows.
    m_services.session.SetLockLighting(setting);
    return WriteLockLighting(m_services.registry, setting);
}

// Members are built in the order the header declares them: m_inputClock comes before m_macros,
// which borrows it, and m_macros before m_keyEditor. The initialisers read m_services because the
// parameter has been moved from.
SessionModels::SessionModels(Services services)
    : m_services(std::move(services)), m_grid(m_services.session, m_services.appProfile, m_services.texts),
      m_macros(MacroEditor::Services{
          .store = m_services.session,
          .prompt = m_services.prompt,
          .settings = m_services.appProfile,
          .texts = m_services.texts,
          .clock = m_inputClock,
      }),
      m_keyEditor(CompositeEditor::Services{
          .store = m_services.session,
          .macroPage = m_macros,
          .texts = m_services.texts,
          .activeSlot = [this] { return m_services.session.ReadActiveSlot(); },
          .switches = &m_services.session,
      }),
      m_profileManager(ProfileManagerModel::Services{
          .session = m_services.session,
          .dialogs = m_services.dialogs,
          .registry = m_services.appProfile,
          .userPaths = m_services.session.UserPaths(),
          .texts = m_services.texts,
      }),
      m_update(UpdateModel::Services{
          .session = m_services.session,
          .dialogs = m_services.dialogs,
          .prompt = m_services.prompt,
          .shell = m_services.shell,
          .texts = m_services.texts,
          .packageFolder = m_services.packageFolder,
      }),
      m_switchRules(m_services.registry), m_settleTimer(MakeQtSettleTimer()),
      m_slotPort(MakeSessionSlotPort(m_services.session)),
      m_autoSwitch(std::make_unique<AutoSwitch>(m_switchRules, m_services.focus, *m_slotPort, *m_settleTimer))
{
    AutoSwitch& autoSwitch = *m_autoSwitch;
    m_services.session.SetSlotWatch({
        .handPicked = [&autoSwitch] { autoSwitch.OnHandPicked(); },
        .editsSettled = [&autoSwitch] { autoSwitch.OnMayProceed(); },
        .attached = [&autoSwitch] { autoSwitch.OnKeyboardAttached(); },
    });
}

SessionModels::~SessionModels()
{
    // This body runs before the members are destroyed, so the callbacks go while the AutoSwitch
    // they refer to still exists. The session must outlive this object.
    m_services.session.SetSlotWatch({});
}

void SessionModels::Restore()
{
    RestoreWithDialog(m_services.session, m_services.dialogs);
}

void SessionModels::Backup()
{
    BackupWithDialog(m_services.session, m_services.dialogs);
}

} // namespace tarvelon::session
