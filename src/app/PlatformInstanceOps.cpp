#include "app/PlatformInstanceOps.h"

#include "platform/InstanceChannel.h"
#include "platform/NamedMutex.h"
#include "platform/ProcessLookup.h"
#include "platform/ShellOpen.h"
#include "ui/main/WindowMessages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarvelon::app {
namespace {

constexpr int kMissingSocketRetries = 4;
constexpr std::chrono::milliseconds kMissingSocketWait{250};

} // namespace

PlatformInstanceOps::PlatformInstanceOps(ProcessState& state, platform::Shell& shell)
    : m_state(state), m_shell(shell)
{}

uint32_t PlatformInstanceOps::FindProcessByImageName(std::string_view imageName)
{
    const uint32_t oldest = platform::FindProcessByImageName(imageName);
    // An instance of another session of this user (another runtime folder) cannot be told
    // anything: prefer the one whose window listens in ours.
    const std::vector<uint32_t> listening = platform::OtherListeningInstances();
    if (oldest == 0 || listening.empty() || std::ranges::find(listening, oldest) != listening.end())
        return oldest;
    return listening.front();
}

bool PlatformInstanceOps::PostToProcessWindows(uint32_t pid, HandoverMode mode)
{
    // Only a marked main window listens; this very process has none yet and is told nothing.
    if (pid == static_cast<uint32_t>(::getpid()))
        return true;
    const platform::WindowMessage message = mode == HandoverMode::Open
                                                ? platform::WindowMessage{ui::UM_OPEN, ui::TAG_OPEN, 0}
                                                : platform::WindowMessage{ui::UM_KILL, ui::TAG_KILL, 0};
    const std::filesystem::path socket = platform::InstanceServer::SocketPathFor(pid);
    // A running instance makes its socket again as soon as it sees it removed: give it a moment
    // when the socket is missing, never when it exists and simply does not answer.
    for (int attempt = 0;; ++attempt) {
        if (platform::SendToProcessWindow(pid, message))
            return true;
        std::error_code ec;
        if (attempt == kMissingSocketRetries || std::filesystem::exists(socket, ec))
            break;
        std::this_thread::sleep_for(kMissingSocketWait);
    }
    std::fprintf(
        stderr, "%s: the running instance (process %u) cannot be reached at %s; end it with \"kill %u\"%s.\n",
        m_state.paths.ownFileName.c_str(), pid, socket.empty() ? "(no runtime folder)" : socket.c_str(), pid,
        mode == HandoverMode::Open ? " and start the program again" : "");
    return false;
}

bool PlatformInstanceOps::OpenExistingMutex()
{
    // Cleaning the runtime folder takes the lock file with it while its owner still runs; that
    // owner makes its socket again, so a listening instance counts as holding the mutex too.
    return platform::NamedMutex::ExistsElsewhere(kInstanceMutexName) ||
           !platform::OtherListeningInstances().empty();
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
