/*
 * Serialises a device description into one controller-data block by appending fields in protocol
 * order. ControllerData writes the device strings, then the modes, the single zone, the LEDs and
 * the colours, and passes the same clamped version to its helpers so that the whole block has one
 * layout. Fields carry no tags, so a reader finds them by place, and one added, dropped or moved
 * shifts what follows.
 */
#include "openrgb/Controller.h"

#include "openrgb/Wire.h"

#include <algorithm>

namespace tarvelon::openrgb {

namespace {

void WriteMode(Writer& out, const Mode& mode, uint32_t version)
{
    out.String(mode.name);
    out.I32(mode.value);
    out.U32(mode.flags);
    out.U32(mode.speedMin);
    out.U32(mode.speedMax);
    // The limits here and the brightness value further down both appear from version 3; the two
    // tests must stay in step.
    if (version >= 3) {
        out.U32(mode.brightnessMin);
        out.U32(mode.brightnessMax);
    }
    out.U32(mode.coloursMin);
    out.U32(mode.coloursMax);
    out.U32(mode.speed);
    if (version >= 3)
        out.U32(mode.brightness);
    out.U32(mode.direction);
    out.U32(mode.colourMode);
    out.U16(static_cast<uint16_t>(mode.colours.size()));
    for (uint32_t colour : mode.colours)
        out.Colour(colour);
}

void WriteZone(Writer& out, const Zone& zone, uint32_t leds, uint32_t version)
{
    out.String(zone.name);
    out.I32(kZoneTypeMatrix);
    out.U32(leds); // min, max and count: the keyboard's keys do not change
    out.U32(leds);
    out.U32(leds);
    // Byte length of the matrix part: 4 each for height and width plus 4 per cell, so 6 x 22 cells
    // give 8 + 4 * 132 = 536.
    out.U16(static_cast<uint16_t>(8 + 4 * zone.matrix.size()));
    out.U32(zone.height);
    out.U32(zone.width);
    for (uint32_t cell : zone.matrix)
        out.U32(cell);
    if (version >= 4)
        out.U16(0); // no segments
    if (version >= 5)
        out.U32(0); // zone flags
}

} // namespace

std::vector<uint8_t> ControllerData(const Controller& controller, uint32_t version)
{
    version = std::min(version, kProtocolVersion);
    Writer out;
    out.U32(0); // data_size, set at the end
    out.I32(controller.type);
    out.String(controller.name);
    if (version >= 1)
        out.String(controller.vendor);
    out.String(controller.description);
    out.String(controller.version);
    out.String(controller.serial);
    out.String(controller.location);
    out.U16(static_cast<uint16_t>(controller.modes.size()));
    out.I32(controller.activeMode);
    for (const Mode& mode : controller.modes)
        WriteMode(out, mode, version);
    out.U16(1);
    WriteZone(out, controller.zone, static_cast<uint32_t>(controller.leds.size()), version);
    out.U16(static_cast<uint16_t>(controller.leds.size()));
    for (const Led& led : controller.leds) {
        out.String(led.name);
        out.U32(led.value);
    }
    out.U16(static_cast<uint16_t>(controller.colours.size()));
    for (uint32_t colour : controller.colours)
        out.Colour(colour);
    if (version >= 5) {
        out.U16(0); // no alternate LED names
        out.U32(controller.flags);
    }
    // The size is known only now; it replaces the placeholder at offset 0.
    out.PatchU32(0, static_cast<uint32_t>(out.Size()));
    return out.Take();
}

} // namespace tarvelon::openrgb
