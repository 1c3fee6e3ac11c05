// What the window needs of the program's OpenRGB server: its state to show
// and the switch the user turns. Headless, so the window's views bind it
// without the server's sockets.
#pragma once

#include "openrgb/ServerSetting.h"

#include <functional>

namespace tarvelon::openrgb {

// What the window says about the server, if anything.
enum class ServerNote {
    None,
    ClientDrives, // a client's colours are on the keys
    NotServing,   // serving is on but the port could not be had
};
inline ServerNote NoteFor(const ServerSetting& setting, const ServerStatus& status)
{
    if (status.clientDrives)
        return ServerNote::ClientDrives;
    if (setting.serve && !status.serving && !status.error.empty())
        return ServerNote::NotServing;
    return ServerNote::None;
}

class ServerControl
{
public:
    virtual ~ServerControl() = default;
    // The setting as the user left it (on/off and port).
    virtual ServerSetting Setting() const = 0;
    // Turns serving on or off, keeping the port; the program follows at once.
    virtual void SetServing(bool on) = 0;
    // What the server does now.
    virtual ServerStatus Status() const = 0;
    // Runs on the UI thread whenever Status() or Setting() may have changed.
    virtual void SetChanged(std::function<void()> changed) = 0;
};

} // namespace tarvelon::openrgb
