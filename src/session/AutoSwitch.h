// Automatic slot switching: the keyboard follows the application in front.
// A change of the active window starts the settle wait; once the focus has
// stayed put for kSettleMs the window is resolved to its application, the
// rules name a slot, and the session's own switch moves the keyboard there.
// It never asks a question: while edits are unapplied or an editor or the
// profile manager is open, the switch waits for them. A slot the user picks by
// hand holds until another application comes to the front; a refused slot
// write is tried again at the next change.
#pragma once

#include "platform/FocusSource.h"
#include "session/AutoSwitchRules.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvelon::session {

class KeyboardSession;

// How long the focus must stay on one window before the keyboard follows it:
// alt-tab through many windows then costs one slot command, not one a window.
inline constexpr int kSettleMs = 150;

// What switching needs of the keyboard session.
class SlotPort
{
public:
    virtual ~SlotPort() = default;
    virtual int ActiveSlot() const = 0; // -1 when unknown
    virtual bool KeyboardPresent() const = 0;
    // Unapplied edits, an open editor or profile manager, or a commit running.
    virtual bool MustWait() const = 0;
    virtual void Switch(int slot) = 0;
};

// A single-shot timer; Start restarts it. The owner sets onTimeout.
class SettleTimer
{
public:
    virtual ~SettleTimer() = default;
    virtual void Start(int ms) = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    std::function<void()> onTimeout;
};

// The settle wait on a QTimer of the calling thread.
std::unique_ptr<SettleTimer> MakeQtSettleTimer();

// The session as the switcher sees it.
std::unique_ptr<SlotPort> MakeSessionSlotPort(KeyboardSession& session);

class AutoSwitch
{
public:
    // source null: the desktop cannot tell the window in front (Wayland
    // without X11); the feature stays off and says why.
    AutoSwitch(AutoSwitchRules& rules, platform::FocusSource* source, SlotPort& port, SettleTimer& timer);
    ~AutoSwitch();
    AutoSwitch(const AutoSwitch&) = delete;
    AutoSwitch& operator=(const AutoSwitch&) = delete;

    bool Available() const { return m_source != nullptr; }
    // Whether only X11 programs can be followed on this desktop.
    bool SeesX11ProgramsOnly() const { return m_source != nullptr && m_source->SeesX11ProgramsOnly(); }
    // Names of the applications with windows now, as a rule would name them; sorted, once each.
    std::vector<std::string> OpenApplications() const;
    AutoSwitchRules& Rules() { return m_rules; }

    // The user picked a slot (profile button or menu): it holds for the application in front.
    void OnHandPicked();
    // Something a held-back switch waited for is over (edits applied or discarded).
    void OnMayProceed();
    // The keyboard came (back): it starts on its own slot, so the application in front decides again.
    void OnKeyboardAttached();
    // The rules were edited here: the next application in front is judged by the new ones.
    void OnRulesChanged();

    // Slot the keyboard is waiting to go to, -1 for none.
    int PendingSlot() const { return m_pending; }
    int CommandsSent() const { return m_sent; }
    int CommandsRefused() const { return m_refused; }

private:
    void OnFocusChanged();
    void Evaluate();
    void TryApply();

    AutoSwitchRules& m_rules;
    platform::FocusSource* m_source;
    SlotPort& m_port;
    SettleTimer& m_timer;
    // The application last in front other than ours and the desktop; empty before the first.
    std::string m_currentApp;
    int m_pending = -1;
    int m_sent = 0;
    int m_refused = 0;
};

} // namespace tarvelon::session
