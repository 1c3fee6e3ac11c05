// A D-Bus daemon of a test's own, with its own configuration: it stands in
// for the session bus or the system bus (DBUS_SESSION_BUS_ADDRESS,
// DBUS_SYSTEM_BUS_ADDRESS), lets every peer own any name and talk to any
// other, and ends with the test. Stand-ins for the services on it (logind, the
// screensavers) come from python3-dbusmock, run with the system's interpreter:
// the first python3 on PATH may lack Debian's modules.
#pragma once

#include "ChildProcess.h"
#include "WaitFor.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarvelon::testing {

inline constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";
inline constexpr const char* kSystemPython = "/usr/bin/python3";

// True when the daemon and python3-dbusmock are installed.
inline bool DbusMockAvailable()
{
    if (!std::filesystem::exists(kDbusDaemon) || !std::filesystem::exists(kSystemPython))
        return false;
    ChildProcess probe = ChildProcess::Spawn({kSystemPython, "-c", "import dbusmock"});
    return probe.Wait().code == 0;
}

class PrivateBus
{
public:
    // Starts the daemon on a socket in folder (created when missing); false
    // when it does not come up.
    bool Start(const std::filesystem::path& folder, const std::string& name)
    {
        std::filesystem::create_directories(folder);
        const std::filesystem::path socket = folder / (name + ".sock");
        const std::filesystem::path config = folder / (name + ".conf");
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>"
            << name << "</type>\n  <listen>unix:path=" << socket.string()
            << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
        // Its complaints (an fd limit it may not raise) go to a file beside it, not into the test's output.
        m_daemon =
            ChildProcess::Spawn({kDbusDaemon, "--config-file=" + config.string(), "--nofork", "--nosyslog"},
                                {.env = {}, .out = {}, .err = folder / (name + ".log")});
        m_address = "unix:path=" + socket.string();
        return m_daemon.Running() && WaitFor([&] { return std::filesystem::exists(socket); });
    }

    const std::string& Address() const { return m_address; }

private:
    ChildProcess m_daemon;
    std::string m_address;
};

} // namespace tarvelon::testing
