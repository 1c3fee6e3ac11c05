// Whether the program serves OpenRGB clients and on which port, kept per user
// in the registry store so that the window, tarvelonctl and the running
// program share it; and the running server's state as the program publishes
// it for `tarvelonctl openrgb status`.
#pragma once

#include "openrgb/Wire.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelon::platform {
class RegistryStore;
}

namespace tarvelon::openrgb {

inline constexpr const char* kServerSettingKey = "Software\\Nivora-X1\\OpenRGB";

struct ServerSetting
{
    bool serve = false;
    uint16_t port = static_cast<uint16_t>(kDefaultPort);
    bool operator==(const ServerSetting&) const = default;
};

// What the store holds; a missing value, or a port of 0 or above 65535, reads
// as the default.
ServerSetting ReadServerSetting(const platform::RegistryStore& store);
// False when the store could not be written.
bool WriteServerSetting(platform::RegistryStore& store, const ServerSetting& setting);

// A port as a user writes it: 1-65535, digits only.
std::optional<uint16_t> ParsePort(std::string_view text);

// The running program's server, as `status` tells it.
struct ServerStatus
{
    uint32_t pid = 0;
    bool serving = false;
    uint16_t port = 0;         // the port it serves on, or the one it could not have
    std::string error;         // why it does not serve although asked to ("" when it serves or is off)
    bool clientDrives = false; // a client's colours are on the keys (Direct)
    std::vector<std::string> clients;
    bool operator==(const ServerStatus&) const = default;
};

// $XDG_RUNTIME_DIR/tarvelon-openrgb.status; empty when there is no safe runtime folder.
std::filesystem::path StatusFile();
// One fact a line, tab-separated. Client names come from the network: control
// characters become spaces so that a name cannot add a line.
std::string FormatStatus(const ServerStatus& status);
// nullopt for text that is not a status (no pid line).
std::optional<ServerStatus> ParseStatus(std::string_view text);

} // namespace tarvelon::openrgb
