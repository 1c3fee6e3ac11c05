// The control commands of the virtual keyboard, as the daemon runs them.
#pragma once

#include "vkbd/FirmwareModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::vkbd {

// What a control command acts on: the model and the cable it hangs on.
class ControlTarget
{
public:
    virtual ~ControlTarget() = default;
    virtual FirmwareModel& Model() = 0;
    virtual void Plug() = 0;
    virtual void Unplug() = 0;
    virtual bool Plugged() const = 0;
    virtual void RaiseEvent(std::uint16_t code) = 0;
};

inline constexpr int kControlOk = 0;
inline constexpr int kControlRefused = 1;     // bad words, or the keyboard cannot do it
inline constexpr int kControlUnreachable = 2; // used by the client: no daemon to talk to

struct ControlResult
{
    int exitCode = kControlOk;
    std::string output; // printed on standard output (success) or standard error
};

// Runs one command given as its words, e.g. {"fault", "drop", "3"}. The words
// of "load" end with the hex text itself (the client reads the file), so the
// daemon never opens a path it was handed.
ControlResult ExecuteControl(ControlTarget& target, const std::vector<std::string>& words);

// A decimal or 0x-prefixed hexadecimal number up to the limit; nullopt otherwise.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t limit);

// The usage line of the control commands.
const char* ControlUsage();

} // namespace tarvelon::vkbd
