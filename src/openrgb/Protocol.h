// One client connection of the SDK server, without a socket: bytes go in,
// and each whole packet comes out as a step with the reply to write, the
// lighting action it asks for, or the reason the connection must close.
// Every index and value is checked against the controllers handed in.
#pragma once

#include "openrgb/Controller.h"
#include "openrgb/Wire.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tarvelon::openrgb {

// New colours for LEDs first .. first + colours.size() - 1 of a controller.
struct LedUpdate
{
    uint32_t controller = 0;
    uint32_t first = 0;
    std::vector<uint32_t> colours; // 0x00BBGGRR
};

// A client's choice of mode (1101), its save (1102) or the custom-mode
// request (1100, which names the controller's "Direct" mode). Only the fields
// the mode's flags allow are set, each within its range.
struct ModeUpdate
{
    uint32_t controller = 0;
    uint32_t mode = 0; // index in the controller's modes
    bool save = false;
    std::optional<uint32_t> speed;
    std::optional<uint32_t> brightness;
    std::optional<uint32_t> direction;
    uint32_t colourMode = kColourModeNone;
    std::vector<uint32_t> colours; // mode-specific colours, only with kColourModeSpecific
};

using Action = std::variant<LedUpdate, ModeUpdate>;

struct Step
{
    uint32_t packetId = 0;
    std::vector<uint8_t> reply; // whole packets to write, header and body together; may be empty
    std::optional<Action> action;
    std::string refused;     // a well-formed request whose values were refused: nothing is done
    std::string closeReason; // not empty: close the connection, write nothing more
};

class Connection
{
public:
    // Takes bytes as they arrive.
    void Feed(std::span<const uint8_t> bytes);
    // Handles the next whole packet against the server's controllers (index
    // order); nullopt when no whole packet is waiting or the connection is
    // closed. Call until nullopt after each Feed, applying each action before
    // the next step, so that a request that follows a change sees it.
    std::optional<Step> Next(std::span<const Controller> controllers);

    // The version this connection speaks: min(client, ours) once the client
    // sent 40, 0 before.
    uint32_t Version() const { return m_version; }
    const std::string& ClientName() const { return m_clientName; }
    bool Closed() const { return m_closed; }
    // Bytes waiting for the rest of their packet.
    std::size_t Pending() const { return m_buffer.size() - m_start; }

private:
    Step Handle(const Header& header, std::span<const uint8_t> body, std::span<const Controller> controllers);

    std::vector<uint8_t> m_buffer;
    std::size_t m_start = 0;
    uint32_t m_version = 0;
    std::string m_clientName;
    bool m_closed = false;
};

// The one message the server sends unasked: the device list changed.
std::vector<uint8_t> DeviceListUpdatedPacket();

} // namespace tarvelon::openrgb
