#include "session/AutoSwitch.h"

#include "session/KeyboardSession.h"

#include <algorithm>

#include <QTimer>

namespace tarvelon::session {

namespace {

class QtSettleTimer final : public SettleTimer
{
public:
    QtSettleTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (onTimeout)
                onTimeout();
        });
    }
    void Start(int ms) override { m_timer.start(ms); }
    void Stop() override { m_timer.stop(); }
    bool Running() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SessionSlotPort final : public SlotPort
{
public:
    explicit SessionSlotPort(KeyboardSession& session) : m_session(session) {}
    int ActiveSlot() const override { return m_session.ActiveSlot(); }
    bool KeyboardPresent() const override { return m_session.DeviceCount() > 0; }
    bool MustWait() const override { return m_session.SwitchesHeld(); }
    void Switch(int slot) override { m_session.SwitchSlot(slot); }

private:
    KeyboardSession& m_session;
};

// What a rule is matched against, and what tells one application from the next.
ApplicationIdentity Identity(const platform::FocusedWindow& window)
{
    return {window.executable, window.windowInstance, window.windowClass};
}

std::string AppKey(const platform::FocusedWindow& window)
{
    if (!window.executable.empty())
        return "exe:" + window.executable;
    if (!window.windowClass.empty() || !window.windowInstance.empty())
        return "class:" + window.windowInstance + "/" + window.windowClass;
    // Neither readable: the process still tells applications apart.
    return "pid:" + std::to_string(window.pid);
}

} // namespace

std::unique_ptr<SettleTimer> MakeQtSettleTimer()
{
    return std::make_unique<QtSettleTimer>();
}

std::unique_ptr<SlotPort> MakeSessionSlotPort(KeyboardSession& session)
{
    return std::make_unique<SessionSlotPort>(session);
}

AutoSwitch::AutoSwitch(AutoSwitchRules& rules, platform::FocusSource* source, SlotPort& port,
                       SettleTimer& timer)
    : m_rules(rules), m_source(source), m_port(port), m_timer(timer)
{
    m_timer.onTimeout = [this] { Evaluate(); };
    if (m_source) {
        m_source->SetListener([this] { OnFocusChanged(); });
        // The application already in front when the program starts counts too.
        m_timer.Start(kSettleMs);
    }
}

AutoSwitch::~AutoSwitch()
{
    if (m_source)
        m_source->SetListener({});
    m_timer.Stop();
    m_timer.onTimeout = {};
}

std::vector<std::string> AutoSwitch::OpenApplications() const
{
    std::vector<std::string> names;
    if (!m_source)
        return names;
    for (const platform::FocusedWindow& window : m_source->OpenWindows()) {
        std::string name = !window.executable.empty() ? window.executable : window.windowInstance;
        if (!name.empty())
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void AutoSwitch::OnFocusChanged()
{
    // Every change restarts the wait: a burst ends in one evaluation.
    m_timer.Start(kSettleMs);
}

void AutoSwitch::OnHandPicked()
{
    m_pending = -1;
}

void AutoSwitch::OnMayProceed()
{
    if (m_source && m_pending >= 0 && !m_timer.Running())
        m_timer.Start(kSettleMs);
}

void AutoSwitch::OnKeyboardAttached()
{
    if (!m_source)
        return;
    m_currentApp.clear();
    m_timer.Start(kSettleMs);
}

void AutoSwitch::OnRulesChanged()
{
    m_currentApp.clear();
    m_pending = -1;
}

void AutoSwitch::Evaluate()
{
    if (!m_source)
        return;
    const AutoSwitchSettings settings = m_rules.Read();
    if (!settings.enabled) {
        // Switched on again later, the first application in front decides afresh.
        m_currentApp.clear();
        m_pending = -1;
        return;
    }
    const platform::FocusedWindow window = m_source->Current();
    // Our own windows and the desktop leave the decision of the last application standing.
    if (window.kind == platform::FocusedWindow::Kind::Application) {
        std::string app = AppKey(window);
        // The same application again decides nothing new: a hand-picked slot holds.
        if (app != m_currentApp) {
            m_currentApp = std::move(app);
            m_pending = SlotFor(settings, Identity(window)).value_or(-1);
        }
    }
    TryApply();
}

void AutoSwitch::TryApply()
{
    // Waiting keeps the slot pending: the next change, attach or settled edit tries again.
    if (m_pending < 0 || !m_port.KeyboardPresent() || m_port.MustWait())
        return;
    if (m_port.ActiveSlot() == m_pending) {
        m_pending = -1;
        return;
    }
    m_port.Switch(m_pending);
    ++m_sent;
    if (m_port.ActiveSlot() == m_pending)
        m_pending = -1;
    else
        ++m_refused;
}

} // namespace tarvelon::session
