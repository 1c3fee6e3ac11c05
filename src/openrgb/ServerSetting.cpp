/*
 * Keeps the serving switch and port in the registry store, and turns the running server's state
 * into text and back. FormatStatus writes one key, a tab and a value per line, and ParseStatus
 * splits on the same two characters, which is why free text passes through Printable first.
 * Numbers read from text go through ParseNumber, so the port a user types and the port in a status
 * follow the same rules.
 */
#include "openrgb/ServerSetting.h"

#include "platform/Paths.h"
#include "platform/RegistryStore.h"

#include <charconv>

namespace tarvelon::openrgb {

namespace {

constexpr const char* kServeValue = "Serve";
constexpr const char* kPortValue = "Port";

std::optional<uint32_t> ParseNumber(std::string_view text)
{
    uint32_t value = 0;
    // Ten digits are enough for any uint32_t. 4294967295 passes, while 4294967296 is as long but
    // makes from_chars report out of range.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first other character, so "6742x" is caught by the end check; it
    // takes no leading blank or plus sign either.
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string Printable(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative,
        // compare below 0x20 and be blanked.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return out;
}

} // namespace

ServerSetting ReadServerSetting(const platform::RegistryStore& store)
{
    ServerSetting setting;
    setting.serve = store.ReadDword(kServerSettingKey, kServeValue).value_or(0) != 0;
    const uint32_t port = store.ReadDword(kServerSettingKey, kPortValue).value_or(0);
    // Checked before the cast, which would turn a stored 70000 into 4464. A missing value arrives
    // as 0 and keeps the default too.
    if (port >= 1 && port <= 65535)
        setting.port = static_cast<uint16_t>(port);
    return setting;
}

bool WriteServerSetting(platform::RegistryStore& store, const ServerSetting& setting)
{
    // The port first: a program that sees "on" sees the port that came with it.
    return store.WriteDword(kServerSettingKey, kPortValue, setting.port) &&
           store.WriteDword(kServerSettingKey, kServeValue, setting.serve ? 1 : 0);
}

std::optional<uint16_t> ParsePort(std::string_view text)
{
    const std::optional<uint32_t> value = ParseNumber(text);
    if (!value || *value < 1 || *value > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(*value);
}

std::filesystem::path StatusFile()
{
    const std::filesystem::path folder = platform::XdgRuntimeDir();
    // An empty folder is returned as it is, since joining it would give a relative path in the
    // working directory.
    return folder.empty() ? folder : folder / "tarvelon-openrgb.status";
}

std::string FormatStatus(const ServerStatus& status)
{
    std::string out;
    out += "pid\t" + std::to_string(status.pid) + "\n";
    out += std::string("serving\t") + (status.serving ? "1" : "0") + "\n";
    out += "port\t" + std::to_string(status.port) + "\n";
    out += "error\t" + Printable(status.error) + "\n";
    out += std::string("drives\t") + (status.clientDrives ? "1" : "0") + "\n";
    for (const std::string& client : status.clients)
        out += "client\t" + Printable(client) + "\n";
    return out;
}

std::optional<ServerStatus> ParseStatus(std::string_view text)
{
    ServerStatus status;
    bool havePid = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may lack its newline. npos + 1 would wrap to 0 and hand back the same text
        // forever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, tab);
        const std::string_view value = line.substr(tab + 1);
        if (key == "pid") {
            const std::optional<uint32_t> pid = ParseNumber(value);
            // Only a bad pid rejects the whole text; a bad port reads as 0, and unknown keys are
            // passed over.
            if (!pid || *pid == 0)
                return std::nullopt;
            status.pid = *pid;
            havePid = true;
        } else if (key == "serving") {
            status.serving = value == "1";
        } else if (key == "port") {
            status.port = ParsePort(value).value_or(0);
        } else if (key == "error") {
            status.error = std::string(value);
        } else if (key == "drives") {
            status.clientDrives = value == "1";
        } else if (key == "client") {
            status.clients.emplace_back(value);
        }
    }
    if (!havePid)
        return std::nullopt;
    return status;
}

} // namespace tarvelon::openrgb
