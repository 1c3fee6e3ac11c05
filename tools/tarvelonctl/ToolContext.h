// What every tarvelonctl subcommand shares: the output streams and, on demand,
// the transport library bound from the program folder with a started link.
#pragma once

#include "device/DeviceLink.h"

#include <iosfwd>
#include <memory>
#include <optional>

namespace tarvelon::tools {

class ToolContext
{
public:
    ToolContext(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}
    ~ToolContext(); // Finish()

    // The command is about to change these on the keyboard (OutsideChange
    // bits); said before writing, so that a change that fails half-way is told too.
    void NoteChange(unsigned changes) { m_changes |= changes; }
    // Stops the link, ends the transport library, then tells each running
    // program of this user what was changed, so that its window shows the
    // keyboard as it now is. Once; later calls do nothing.
    void Finish();

    std::ostream& Out() { return m_out; }
    std::ostream& Err() { return m_err; }

    // Binds libUsbBridge.so from the program folder and starts the link. Null,
    // with the reason written to Err(), when the library cannot be used.
    device::DeviceLink* Link();
    // As Link(), then checks that a keyboard is attached. On failure writes the
    // reason and gives the exit code in exitCode (setup or no keyboard).
    device::DeviceLink* AttachedKeyboard(int& exitCode);

private:
    std::ostream& m_out;
    std::ostream& m_err;
    std::optional<device::Transport> m_transport;
    std::unique_ptr<device::DeviceLink> m_link;
    bool m_bindTried = false;
    bool m_finished = false;
    unsigned m_changes = 0;
};

} // namespace tarvelon::tools
