// tarvelonctl lights: the keyboard's lighting under the screen lock. "suspend"
// and "resume" are for lockers that tell nobody (swaylock, i3lock, hypridle):
// a running program takes them as a lock and an unlock; without one the
// command dims and restores the keyboard itself, with the same restore record.
// "dim", "off" and "leave" store the setting and tell a running program.
#include "Commands.h"
#include "lighting/ScreenDim.h"
#include "platform/InstanceChannel.h"
#include "platform/RegistryStore.h"
#include "session/ScreenLighting.h"

#include <filesystem>
#include <ostream>

namespace tarvelon::tools {

namespace {

constexpr std::string_view kUsage = "usage: tarvelonctl lights [suspend | resume | dim | off | leave]";
constexpr int kAnswerWaitMs = 2000;

// Tells every running program of this user; true when one took the request.
bool TellRunningPrograms(int64_t request)
{
    bool taken = false;
    const platform::WindowMessage message{session::UM_LIGHTS, session::TAG_LITE, request};
    for (const std::uint32_t pid : platform::OtherListeningInstances())
        taken = platform::SendToProcessWindow(pid, message, kAnswerWaitMs).value_or(0) == 1 || taken;
    return taken;
}

// No program runs: the command does what the program would, on the keyboard itself.
int FollowHere(bool suspend, lighting::LockLighting setting, ToolContext& context)
{
    int exitCode = kExitOk;
    device::DeviceLink* link = context.AttachedKeyboard(exitCode);
    if (!link)
        return exitCode;
    const std::filesystem::path record = lighting::DefaultRestoreRecordPath();
    lighting::ScreenDim dim(record, setting);
    // A dim left from before is undone first, as a program's start would.
    dim.Attached(link);
    if (suspend)
        dim.Locked();
    const bool done = suspend ? setting == lighting::LockLighting::Leave || std::filesystem::exists(record)
                              : !std::filesystem::exists(record);
    if (!done) {
        context.Err() << "tarvelonctl lights: the keyboard did not take the brightness\n";
        return kExitDevice;
    }
    return kExitOk;
}

} // namespace

int RunLights(std::span<const std::string_view> args, ToolContext& context)
{
    platform::RegistryStore store(platform::RegistryStore::DefaultFile());
    if (args.empty()) {
        context.Out() << "lock\t" << lighting::LockLightingName(session::ReadLockLighting(store)) << "\n";
        return kExitOk;
    }
    if (args.size() != 1) {
        context.Err() << kUsage << "\n";
        return kExitSetup;
    }
    const std::string_view action = args[0];
    if (const std::optional<lighting::LockLighting> setting = lighting::ParseLockLighting(action)) {
        if (!session::WriteLockLighting(store, *setting)) {
            context.Err() << "tarvelonctl lights: the setting could not be stored\n";
            return kExitDevice;
        }
        TellRunningPrograms(session::LightsSettingRequest(*setting));
        return kExitOk;
    }
    if (action != "suspend" && action != "resume") {
        context.Err() << "tarvelonctl lights: unknown action " << action << "\n" << kUsage << "\n";
        return kExitSetup;
    }
    const bool suspend = action == "suspend";
    if (TellRunningPrograms(suspend ? session::kLightsSuspend : session::kLightsResume))
        return kExitOk;
    return FollowHere(suspend, session::ReadLockLighting(store), context);
}

} // namespace tarvelon::tools
