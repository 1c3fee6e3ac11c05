/*
 * Bytes from one client become steps for the server. Feed appends a chunk to m_buffer and Next
 * cuts one whole packet from it per call, so a caller repeats Next until it gives nullopt. Handle
 * turns the packet into a step with a reply, an action for the host, a refusal that leaves the
 * connection open, or a close reason, after which Feed and Next do nothing more. The version taken
 * from kRequestProtocolVersion stays in m_version and decides how later mode packets are read.
 */
#include "openrgb/Protocol.h"

#include <algorithm>

namespace tarvelon::openrgb {

namespace {

// The empty profile and plugin lists: data_size 6 and a count of 0.
constexpr uint8_t kEmptyList[] = {6, 0, 0, 0, 0, 0};

std::vector<uint8_t> U32Body(uint32_t value)
{
    Writer writer;
    writer.U32(value);
    return writer.Take();
}

// Whatever the step had gathered is dropped, so a closing step carries no reply or action;
// packetId stays, so the packet can still be named.
Step Close(Step step, std::string why)
{
    step.reply.clear();
    step.action.reset();
    step.closeReason = std::move(why);
    return step;
}

// The leading data_size of 1050, 1051, 1101 and 1102 counts itself; clients
// from before that was settled sent the body size less its own four bytes.
bool DataSizeFits(Reader& reader, std::size_t bodySize)
{
    // A body of 40 bytes passes with a data_size of 40 or 36. The field is consumed here, so the
    // caller's next read starts right after it.
    const std::optional<uint32_t> dataSize = reader.U32();
    return dataSize && (*dataSize == bodySize || *dataSize + 4 == bodySize);
}

// Values as the client sent them, not yet held against a mode; CheckMode does that. Brightness
// stays 0 for versions below 3.
struct ModeBlock
{
    uint32_t speed = 0;
    uint32_t brightness = 0;
    uint32_t direction = 0;
    uint32_t colourMode = 0;
    std::vector<uint32_t> colours;
};

// The mode block of 1101 and 1102 as `version` lays it out. The client's
// name, value, flags and ranges are read past: the server's own count.
std::optional<ModeBlock> ReadModeBlock(Reader& reader, uint32_t version)
{
    ModeBlock block;
    const bool withBrightness = version >= 3;
    // Fields are read in packet order and || stops at the first one missing. The tests ask whether
    // a value was there, not what it is, so a zero passes.
    if (!reader.String() || !reader.I32() || !reader.U32() || !reader.U32() || !reader.U32())
        return std::nullopt;
    if (withBrightness && (!reader.U32() || !reader.U32()))
        return std::nullopt;
    if (!reader.U32() || !reader.U32())
        return std::nullopt;
    const std::optional<uint32_t> speed = reader.U32();
    // Below version 3 the block has no brightness field; a present 0 keeps the shared check below
    // from taking that for a short packet.
    const std::optional<uint32_t> brightness = withBrightness ? reader.U32() : std::optional<uint32_t>(0);
    const std::optional<uint32_t> direction = reader.U32();
    const std::optional<uint32_t> colourMode = reader.U32();
    const std::optional<uint16_t> count = reader.U16();
    // The colours must fill the rest exactly: a count of 2 needs 8 bytes left. This is also what
    // lets the loop below dereference each U32 without a test.
    if (!speed || !brightness || !direction || !colourMode || !count || reader.Left() != 4u * *count)
        return std::nullopt;
    block.speed = *speed;
    block.brightness = *brightness;
    block.direction = *direction;
    block.colourMode = *colourMode;
    for (uint16_t i = 0; i < *count; ++i)
        block.colours.push_back(*reader.U32() & 0x00FFFFFFu);
    return block;
}

// Both ends are included and the bounds may come in either order: 10 and 1 accept the same values
// as 1 and 10.
bool InRange(uint32_t value, uint32_t bound1, uint32_t bound2)
{
    return value >= std::min(bound1, bound2) && value <= std::max(bound1, bound2);
}

// Checks the values against the mode's flags and ranges; the reason for a
// refusal, or "" with `update` filled.
std::string CheckMode(const Mode& mode, const ModeBlock& block, uint32_t version, ModeUpdate& update)
{
    // A value whose flag the mode lacks is neither checked nor copied, so `update` keeps its
    // default there. A refusal can leave `update` partly filled, so the caller must use it only
    // when the reason is empty.
    if (mode.flags & kHasSpeed) {
        if (!InRange(block.speed, mode.speedMin, mode.speedMax))
            return "speed " + std::to_string(block.speed) + " is outside the mode's range";
        update.speed = block.speed;
    }
    // Older clients send no brightness, so the 0 that ReadModeBlock filled in must not be judged
    // as their wish.
    if (version >= 3 && (mode.flags & kHasBrightness)) {
        if (!InRange(block.brightness, mode.brightnessMin, mode.brightnessMax))
            return "brightness " + std::to_string(block.brightness) + " is outside the mode's range";
        update.brightness = block.brightness;
    }
    const bool lr = mode.flags & kHasDirectionLR;
    const bool ud = mode.flags & kHasDirectionUD;
    const bool hv = mode.flags & kHasDirectionHV;
    // Each flag admits its own pair: a mode with just kHasDirectionLR takes left or right and
    // refuses up.
    if (lr || ud || hv) {
        const uint32_t d = block.direction;
        const bool allowed = (lr && (d == kDirectionLeft || d == kDirectionRight)) ||
                             (ud && (d == kDirectionUp || d == kDirectionDown)) ||
                             (hv && (d == kDirectionHorizontal || d == kDirectionVertical));
        if (!allowed)
            return "direction " + std::to_string(d) + " is not one the mode has";
        update.direction = d;
    }
    const uint32_t colourFlags = kHasPerLedColour | kHasModeSpecificColour | kHasRandomColour;
    bool colourAllowed = false;
    switch (block.colourMode) {
    case kColourModeNone:
        // None fits a mode without any of the three colour flags; a mode that has one must be sent
        // a colour mode it lists. Values outside the four cases stay refused.
        colourAllowed = (mode.flags & colourFlags) == 0;
        break;
    case kColourModePerLed:
        colourAllowed = mode.flags & kHasPerLedColour;
        break;
    case kColourModeSpecific:
        colourAllowed = mode.flags & kHasModeSpecificColour;
        break;
    case kColourModeRandom:
        colourAllowed = mode.flags & kHasRandomColour;
        break;
    default:
        break;
    }
    if (!colourAllowed)
        return "colour mode " + std::to_string(block.colourMode) + " is not one the mode has";
    update.colourMode = block.colourMode;
    // Colours sent with another colour mode are left out of the update. With limits of 1 and 2, an
    // empty list or three colours would be refused here.
    if (block.colourMode == kColourModeSpecific) {
        if (!InRange(static_cast<uint32_t>(block.colours.size()), mode.coloursMin, mode.coloursMax))
            return std::to_string(block.colours.size()) + " colours where the mode takes " +
                   std::to_string(mode.coloursMin) + " to " + std::to_string(mode.coloursMax);
        update.colours = block.colours;
    }
    return {};
}

} // namespace

std::vector<uint8_t> DeviceListUpdatedPacket()
{
    return Packet(0, kDeviceListUpdated, {});
}

void Connection::Feed(std::span<const uint8_t> bytes)
{
    if (m_closed)
        return;
    // Drop what was handled before growing, so the buffer holds at most one
    // packet in waiting and the last chunk.
    if (m_start > 0) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

std::optional<Step> Connection::Next(std::span<const Controller> controllers)
{
    if (m_closed)
        return std::nullopt;
    const std::span<const uint8_t> waiting = std::span<const uint8_t>(m_buffer).subspan(m_start);
    Header header;
    switch (ParseHeader(waiting, header)) {
    case HeaderStatus::Incomplete:
        return std::nullopt;
    case HeaderStatus::BadMagic:
        m_closed = true;
        return Close({}, "the packet does not start with ORGB");
    // Decided from the header alone, without waiting for the body to arrive.
    case HeaderStatus::TooLarge: {
        m_closed = true;
        Step step;
        step.packetId = header.id;
        return Close(std::move(step),
                     "a body of " + std::to_string(header.size) + " bytes is more than any request needs");
    }
    case HeaderStatus::Ok:
        break;
    }
    // Nothing has been consumed yet, so a later call parses the same header again once Feed has
    // brought more.
    if (waiting.size() < kHeaderSize + header.size)
        return std::nullopt;
    const std::span<const uint8_t> body = waiting.subspan(kHeaderSize, header.size);
    m_start += kHeaderSize + header.size;
    Step step = Handle(header, body, controllers);
    if (!step.closeReason.empty())
        m_closed = true;
    // `body` points into m_buffer, so the buffer can be emptied only now that Handle has returned.
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return step;
}

Step Connection::Handle(const Header& header, std::span<const uint8_t> body,
                        std::span<const Controller> controllers)
{
    Step step;
    step.packetId = header.id;
    Reader reader(body);
    const auto controllerOk = [&] { return header.device < controllers.size(); };
    // Moves the step away, so a caller has to return the result at once.
    const auto badIndex = [&] {
        return Close(std::move(step), "controller " + std::to_string(header.device) + " does not exist");
    };

    switch (header.id) {
    case kRequestControllerCount:
        step.reply = Packet(0, kRequestControllerCount, U32Body(static_cast<uint32_t>(controllers.size())));
        return step;

    case kRequestControllerData: {
        if (!controllerOk())
            return badIndex();
        // The version comes with this request, not from m_version: an empty body means 0, and four
        // bytes give the client's number, capped at kProtocolVersion.
        uint32_t version = 0;
        if (body.size() == 4)
            version = std::min(*reader.U32(), kProtocolVersion);
        else if (!body.empty())
            return Close(std::move(step),
                         "a controller request of " + std::to_string(body.size()) + " bytes");
        step.reply = Packet(header.device, kRequestControllerData,
                            ControllerData(controllers[header.device], version));
        return step;
    }

    case kRequestProtocolVersion: {
        if (body.size() != 4)
            return Close(std::move(step), "a version request of " + std::to_string(body.size()) + " bytes");
        m_version = std::min(*reader.U32(), kProtocolVersion);
        // Our own maximum: the client takes the smaller of the two as we do.
        step.reply = Packet(0, kRequestProtocolVersion, U32Body(kProtocolVersion));
        return step;
    }

    case kSetClientName: {
        const auto* text = reinterpret_cast<const char*>(body.data());
        // The name ends at the first zero byte, or at the end of the body when there is none.
        m_clientName.assign(text, std::find(text, text + body.size(), '\0'));
        return step;
    }

    case kRequestProfileList:
    case kRequestPluginList:
        // Clients wait for these; there are no profiles or plugins to offer.
        step.reply = Packet(0, header.id, kEmptyList);
        return step;

    case kUpdateLeds:
    case kUpdateZoneLeds: {
        if (!controllerOk())
            return badIndex();
        if (!DataSizeFits(reader, body.size()))
            return Close(std::move(step), "data_size does not match the packet");
        const Controller& controller = controllers[header.device];
        // The zone number sits between data_size and the count. As 0 is the one zone accepted, a
        // zone update starts at LED 0 just as a plain one does.
        if (header.id == kUpdateZoneLeds) {
            const std::optional<uint32_t> zone = reader.U32();
            if (!zone || *zone != 0)
                return Close(std::move(step), "no such zone");
        }
        const std::optional<uint16_t> count = reader.U16();
        if (!count || reader.Left() != 4u * *count)
            return Close(std::move(step), "the colour count does not match the packet");
        // Fewer colours than LEDs are accepted: three colours, 12 bytes, set LEDs 0 to 2.
        if (*count > controller.colours.size())
            return Close(std::move(step), std::to_string(*count) + " colours for " +
                                              std::to_string(controller.colours.size()) + " LEDs");
        LedUpdate update{.controller = header.device, .first = 0, .colours = {}};
        update.colours.reserve(*count);
        for (uint16_t i = 0; i < *count; ++i)
            update.colours.push_back(*reader.U32() & 0x00FFFFFFu);
        step.action = std::move(update);
        return step;
    }

    case kUpdateSingleLed: {
        if (!controllerOk())
            return badIndex();
        // This packet has no data_size, just four bytes of index and four of colour, so the length
        // check covers both reads below.
        if (body.size() != 8)
            return Close(std::move(step), "a single LED update of " + std::to_string(body.size()) + " bytes");
        const int32_t led = *reader.I32();
        const uint32_t colour = *reader.U32() & 0x00FFFFFFu;
        if (led < 0 || static_cast<std::size_t>(led) >= controllers[header.device].colours.size())
            return Close(std::move(step), "LED " + std::to_string(led) + " does not exist");
        step.action =
            LedUpdate{.controller = header.device, .first = static_cast<uint32_t>(led), .colours = {colour}};
        return step;
    }

    // Becomes the same kind of ModeUpdate as a client choosing Direct by index, so the host needs
    // no case of its own for it.
    case kSetCustomMode: {
        if (!controllerOk())
            return badIndex();
        const std::vector<Mode>& modes = controllers[header.device].modes;
        const auto direct = std::find_if(modes.begin(), modes.end(), [](const Mode& mode) {
            return mode.name == "Direct" && (mode.flags & kHasPerLedColour);
        });
        if (direct == modes.end()) {
            step.refused = "the controller has no Direct mode";
            return step;
        }
        ModeUpdate update;
        update.controller = header.device;
        update.mode = static_cast<uint32_t>(direct - modes.begin());
        update.colourMode = kColourModePerLed;
        step.action = std::move(update);
        return step;
    }

    case kUpdateMode:
    case kSaveMode: {
        if (!controllerOk())
            return badIndex();
        if (!DataSizeFits(reader, body.size()))
            return Close(std::move(step), "data_size does not match the packet");
        const std::vector<Mode>& modes = controllers[header.device].modes;
        const std::optional<int32_t> index = reader.I32();
        if (!index || *index < 0 || static_cast<std::size_t>(*index) >= modes.size())
            return Close(std::move(step), "mode " + std::to_string(index.value_or(-1)) + " does not exist");
        const std::optional<ModeBlock> block = ReadModeBlock(reader, m_version);
        if (!block)
            return Close(std::move(step), "the mode block does not fill its packet");
        ModeUpdate update;
        update.controller = header.device;
        update.mode = static_cast<uint32_t>(*index);
        update.save = header.id == kSaveMode;
        // Layout errors above close the connection. A value the mode does not take is only
        // refused, and the next packet is handled as usual.
        step.refused = CheckMode(modes[static_cast<std::size_t>(*index)], *block, m_version, update);
        if (step.refused.empty())
            step.action = std::move(update);
        return step;
    }

    default:
        // Rescan, profile changes, plugin calls, zone resizes and segments:
        // nothing here to do, and none of them waits for a reply.
        return step;
    }
}

} // namespace tarvelon::openrgb
