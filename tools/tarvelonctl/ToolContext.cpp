/*
 * Opens the transport library and the keyboard link on first use, and closes both in a fixed order
 * when a command ends. AttachedKeyboard builds on Link and adds the check for a keyboard. Finish
 * stops the link, ends the transport and then sends the collected change bits to the other running
 * programs. The destructor calls Finish too, so an early exit is also cleaned up.
 */
#include "ToolContext.h"

#include "Commands.h"
#include "platform/InstanceChannel.h"
#include "platform/Paths.h"
#include "session/OutsideChanges.h"

#include <ostream>

namespace tarvelon::tools {

ToolContext::~ToolContext()
{
    Finish();
}

void ToolContext::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // The link lets the keyboard go first: the program reads it at once.
    if (m_link)
        m_link->Stop();
    m_link.reset();
    // A short-lived tool ends the library's threads before the process goes.
    if (m_transport)
        m_transport->End();
    if (m_changes == 0)
        return;
    constexpr int kAnswerWaitMs = 2000;
    const platform::WindowMessage notice{session::UM_KEYBOARD_CHANGED, session::TAG_CHNG, m_changes};
    for (const std::uint32_t pid : platform::OtherListeningInstances())
        platform::SendToProcessWindow(pid, notice, kAnswerWaitMs);
}

device::DeviceLink* ToolContext::Link()
{
    // A second call gets the first outcome, null after a failure, without another attempt or a
    // repeated message.
    if (m_bindTried)
        return m_link.get();
    m_bindTried = true;
    device::BindResult bound = device::LoadTransport(platform::ProgramFolder());
    if (!bound.ok) {
        m_err << "tarvelonctl: " << bound.error << "\n";
        return nullptr;
    }
    // Kept in the member before the link is made, because the link is built on it. If Start fails,
    // the local link is destroyed and Finish still ends the transport.
    m_transport = bound.transport;
    auto link = std::make_unique<device::DeviceLink>(*m_transport);
    if (link->Start() != device::LINK_OK) {
        m_err << "tarvelonctl: the transport library refused to open the keyboard's channels\n";
        return nullptr;
    }
    m_link = std::move(link);
    return m_link.get();
}

device::DeviceLink* ToolContext::AttachedKeyboard(int& exitCode)
{
    device::DeviceLink* link = Link();
    if (!link) {
        exitCode = kExitSetup;
        return nullptr;
    }
    if (link->GetKeyboardCount() <= 0) {
        m_err << "tarvelonctl: no Nivora-X1 keyboard is attached\n";
        exitCode = kExitNoKeyboard;
        return nullptr;
    }
    exitCode = kExitOk;
    return link;
}

} // namespace tarvelon::tools
