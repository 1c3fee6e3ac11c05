// tarvelonctl openrgb: whether the running program serves OpenRGB clients, on
// which port, and what it does now. The setting is the user's and kept in the
// registry store; the running program follows a change within half a second
// and publishes its state in the runtime folder, which status reads.
#include "Commands.h"
#include "openrgb/ServerSetting.h"
#include "platform/FileIo.h"
#include "platform/InstanceChannel.h"
#include "platform/RegistryStore.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <thread>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarvelon::tools {

namespace {

constexpr std::string_view kUsage =
    "usage: tarvelonctl openrgb on [--port N] | off | status [--json]   (N is 1-65535, 6742 by default)";
// How long `on` and `off` wait to see the running program follow.
constexpr std::chrono::milliseconds kFollowWait{3000};

int Usage(ToolContext& context, std::string_view why)
{
    context.Err() << "tarvelonctl openrgb: " << why << "\n" << kUsage << "\n";
    return kExitSetup;
}

// The running program's published state; nullopt when no program of this user runs.
std::optional<openrgb::ServerStatus> RunningStatus()
{
    const std::filesystem::path file = openrgb::StatusFile();
    if (file.empty())
        return std::nullopt;
    const std::optional<std::string> text = platform::ReadWholeFile(file);
    if (!text)
        return std::nullopt;
    std::optional<openrgb::ServerStatus> status = openrgb::ParseStatus(*text);
    // A state left by a program that ended without cleaning up tells nothing.
    const std::vector<uint32_t> running = platform::OtherListeningInstances();
    if (!status || std::find(running.begin(), running.end(), status->pid) == running.end())
        return std::nullopt;
    return status;
}

bool ProgramRuns()
{
    return !platform::OtherListeningInstances().empty();
}

// Waits until the running program follows `setting`, then says what came of it.
int TellFollowed(const openrgb::ServerSetting& setting, ToolContext& context)
{
    if (!ProgramRuns()) {
        context.Out() << "saved; Tarvelon is not running and will " << (setting.serve ? "serve" : "not serve")
                      << " when it starts\n";
        return kExitOk;
    }
    const auto until = std::chrono::steady_clock::now() + kFollowWait;
    std::optional<openrgb::ServerStatus> status;
    for (;;) {
        status = RunningStatus();
        const bool followed =
            status && status->port == setting.port &&
            (setting.serve ? (status->serving || !status->error.empty()) : !status->serving);
        if (followed || std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!status) {
        context.Err()
            << "tarvelonctl openrgb: saved, but the running program did not say whether it follows\n";
        return kExitOk;
    }
    if (!setting.serve) {
        context.Out() << "not serving\n";
    } else if (status->serving) {
        context.Out() << "serving on 127.0.0.1 and ::1 port " << status->port << "\n";
    } else {
        // Saved all the same: the program keeps trying, and the port may be let go.
        context.Err() << "tarvelonctl openrgb: not serving: "
                      << (status->error.empty() ? "the program has not taken the port yet" : status->error)
                      << "; choose another with: tarvelonctl openrgb on --port N\n";
    }
    return kExitOk;
}

int Status(bool json, ToolContext& context)
{
    platform::RegistryStore store(platform::RegistryStore::DefaultFile());
    const openrgb::ServerSetting setting = openrgb::ReadServerSetting(store);
    const std::optional<openrgb::ServerStatus> status = RunningStatus();
    const bool running = ProgramRuns();
    const bool serving = status && status->serving;
    const std::string error = status && setting.serve && !serving ? status->error : "";
    const bool drives = status && status->clientDrives;
    const std::vector<std::string> clients = status ? status->clients : std::vector<std::string>{};
    if (json) {
        QJsonArray names;
        for (const std::string& client : clients)
            names.append(QString::fromStdString(client));
        QJsonObject object{
            {"setting", setting.serve ? "on" : "off"},
            {"port", setting.port},
            {"programRunning", running},
            {"serving", serving},
            {"clientDrivesLighting", drives},
            {"clients", names},
        };
        if (!error.empty())
            object.insert("error", QString::fromStdString(error));
        context.Out() << QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
        return kExitOk;
    }
    // One fact a line, tab-separated, for people and scripts alike.
    context.Out() << "setting\t" << (setting.serve ? "on" : "off") << "\n";
    context.Out() << "port\t" << setting.port << "\n";
    context.Out() << "serving\t"
                  << (serving   ? "yes"
                      : running ? "no"
                                : "no (Tarvelon is not running)")
                  << "\n";
    if (!error.empty())
        context.Out() << "error\t" << error << "\n";
    context.Out() << "lighting\t" << (drives ? "driven by a client" : "the user's own") << "\n";
    for (const std::string& client : clients)
        context.Out() << "client\t" << (client.empty() ? "(unnamed)" : client) << "\n";
    return kExitOk;
}

} // namespace

int RunOpenRgb(std::span<const std::string_view> args, ToolContext& context)
{
    if (args.empty())
        return Usage(context, "which action?");
    const std::string_view action = args[0];
    const auto operands = args.subspan(1);

    if (action == "status") {
        if (operands.empty())
            return Status(false, context);
        if (operands.size() == 1 && operands[0] == "--json")
            return Status(true, context);
        return Usage(context, "status takes only --json");
    }
    if (action != "on" && action != "off")
        return Usage(context, "unknown action");

    platform::RegistryStore store(platform::RegistryStore::DefaultFile());
    openrgb::ServerSetting setting = openrgb::ReadServerSetting(store);
    setting.serve = action == "on";
    if (action == "on" && !operands.empty()) {
        if (operands.size() != 2 || operands[0] != "--port")
            return Usage(context, "on takes only --port N");
        const std::optional<uint16_t> port = openrgb::ParsePort(operands[1]);
        if (!port)
            return Usage(context, "the port must be a number from 1 to 65535");
        setting.port = *port;
    } else if (!operands.empty()) {
        return Usage(context, "off takes no arguments");
    }
    if (!openrgb::WriteServerSetting(store, setting)) {
        context.Err() << "tarvelonctl openrgb: cannot write " << store.File().string() << "\n";
        return kExitFile;
    }
    return TellFollowed(setting, context);
}

} // namespace tarvelon::tools
