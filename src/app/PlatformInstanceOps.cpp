#include "app/PlatformInstanceOps.h"

#include "platform/InstanceChannel.h"
#include "platform/NamedMutex.h"
#include "platform/ProcessLookup.h"
#include "platform/ShellOpen.h"
#include "ui/main/WindowMessages.h"

#include <system_error>

namespace tarvelon::app {

PlatformInstanceOps::PlatformInstanceOps(ProcessState& state, platform::Shell& shell)
    : m_state(state), m_shell(shell)
{}

uint32_t PlatformInstanceOps::FindProcessByImageName(std::string_view imageName)
{
    return platform::FindProcessByImageName(imageName);
}

void PlatformInstanceOps::PostToProcessWindows(uint32_t pid, HandoverMode mode)
{
    // Only a marked main window listens; a process without one (this very
    // process, for instance) is told nothing.
    const platform::WindowMessage message = mode == HandoverMode::Open
                                                ? platform::WindowMessage{ui::UM_OPEN, ui::TAG_OPEN, 0}
                                                : platform::WindowMessage{ui::UM_KILL, ui::TAG_KILL, 0};
    platform::SendToProcessWindow(pid, message);
}

bool PlatformInstanceOps::OpenExistingMutex()
{
    return platform::NamedMutex::ExistsElsewhere(kInstanceMutexName);
}

void PlatformInstanceOps::CreateInstanceMutex()
{
    m_state.instanceMutex = platform::NamedMutex::Create(kInstanceMutexName);
}

void PlatformInstanceOps::StartCompanion()
{
    // The companion is optional: without it there is nothing to start, and
    // asking the desktop to open a missing file would only show an error.
    std::error_code ec;
    if (!std::filesystem::exists(m_state.paths.companionExecutable, ec))
        return;
    m_shell.Open(m_state.paths.companionExecutable.string(), "", "", false);
}

} // namespace tarvelon::app
