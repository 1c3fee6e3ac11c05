// The controller-data block for protocol versions 0 to 5 against a fixture
// written field by field from the SDK's documentation: vendor from 1, mode
// brightness from 3, zone segments from 4, zone flags, alternate LED names and
// controller flags from 5. Every field of the small controller has a value of
// its own, so a field out of order shows.
#include "Hex.h"
#include "openrgb/Controller.h"
#include "openrgb/Wire.h"

#include <gtest/gtest.h>

namespace tarvelon::openrgb {
namespace {

using testing::Cat;
using testing::Hex;

Controller SmallController()
{
    Controller c;
    c.name = "K";
    c.vendor = "V";
    c.description = "D";
    c.version = "1";
    c.serial = "";
    c.location = "L";
    Mode mode;
    mode.name = "Direct";
    mode.value = 9;
    mode.flags = kHasSpeed | kHasBrightness | kHasPerLedColour;
    mode.speedMin = 1;
    mode.speedMax = 2;
    mode.brightnessMin = 3;
    mode.brightnessMax = 4;
    mode.coloursMin = 5;
    mode.coloursMax = 6;
    mode.speed = 7;
    mode.brightness = 8;
    mode.direction = 3;
    mode.colourMode = kColourModePerLed;
    mode.colours = {0x00CCBBAA};
    c.modes = {mode};
    c.activeMode = 0;
    c.zone = {.name = "Z", .height = 1, .width = 3, .matrix = {0, kEmptyCell, 1}};
    c.leds = {{"A", 7}, {"B", 9}};
    c.colours = {0x00030201, 0x000000FF};
    return c;
}

std::vector<uint8_t> Expected(uint32_t version)
{
    const bool v1 = version >= 1, v3 = version >= 3, v4 = version >= 4, v5 = version >= 5;
    const std::vector<uint8_t> none;
    std::vector<uint8_t> block = Cat({
        Hex("05000000"),  // type: keyboard
        Hex("0200 4b00"), // name
        v1 ? Hex("0200 5600") : none,
        Hex("0200 4400  0200 3100  0100 00  0200 4c00"), // description, version, serial, location
        Hex("0100 00000000"),                            // one mode, the active one is 0
        Hex("0700 44697265637400 09000000 31000000 01000000 02000000"), v3 ? Hex("03000000 04000000") : none,
        Hex("05000000 06000000 07000000"), v3 ? Hex("08000000") : none,
        Hex("03000000 01000000 0100 aabbcc00"),
        Hex("0100 0200 5a00 02000000 02000000 02000000 02000000"), // one matrix zone of two LEDs
        Hex("1400 01000000 03000000 00000000 ffffffff 01000000"),
        v4 ? Hex("0000") : none,     // no segments
        v5 ? Hex("00000000") : none, // zone flags
        Hex("0200 0200 4100 07000000 0200 4200 09000000"), Hex("0200 01020300 ff000000"),
        v5 ? Hex("0000 01000000") : none, // no alternate names; a local controller
    });
    const auto size = static_cast<uint32_t>(block.size() + 4);
    return Cat({Hex(""), {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0, 0}, block});
}

TEST(OpenRgbControllerData, EachVersionLaysOutItsFields)
{
    const Controller controller = SmallController();
    for (uint32_t version = 0; version <= kProtocolVersion; ++version)
        EXPECT_EQ(ControllerData(controller, version), Expected(version)) << "version " << version;
}

TEST(OpenRgbControllerData, AVersionBeyondOursIsLaidOutAsOurs)
{
    EXPECT_EQ(ControllerData(SmallController(), 6), Expected(kProtocolVersion));
}

} // namespace
} // namespace tarvelon::openrgb
