/*
 * Describes the keyboard to OpenRGB clients and translates a client's mode request back into a
 * lighting change. A fixed table gives each LED its name, grid cell and button, and the button
 * leads to its colour position. DescribeKeyboard builds the controller from a state snapshot, with
 * Direct first and then the effects in the mode slots, whose settings EffectMode reads from the
 * lighting record. KeyboardModeChange has to mirror EffectMode's encodings, since clients send
 * back values in the form they were shown.
 */
#include "openrgb/KeyboardController.h"

#include "ids/MainWindowIds.h"
#include "lighting/ColourTables.h"
#include "lighting/LightingPanel.h"
#include "lighting/ModeTable.h"

#include <algorithm>
#include <array>

namespace tarvelon::openrgb {

namespace {

// Grid buttons by the key they show; G keys and Fn have buttons of their own.
constexpr int Key(uint16_t keyIndex)
{
    // Evaluated at compile time for the constexpr table below, so GridButtonOfKey must stay
    // constexpr.
    return ids::GridButtonOfKey(keyIndex);
}

// Six rows of 22 columns: the main block, a gap, the navigation block (with
// the G keys in the free places around the up arrow, where they sit), and the
// number pad. The right Windows key has no colour position and so no LED.
// clang-format off
constexpr std::array kLeds = std::to_array<KeyLed>({
    {Key(0x001), "Key: Escape", 0, 0},
    {Key(0x03B), "Key: F1", 0, 2},  {Key(0x03C), "Key: F2", 0, 3},   {Key(0x03D), "Key: F3", 0, 4},
    {Key(0x03E), "Key: F4", 0, 5},  {Key(0x03F), "Key: F5", 0, 6},   {Key(0x040), "Key: F6", 0, 7},
    {Key(0x041), "Key: F7", 0, 8},  {Key(0x042), "Key: F8", 0, 9},   {Key(0x043), "Key: F9", 0, 10},
    {Key(0x044), "Key: F10", 0, 11}, {Key(0x057), "Key: F11", 0, 12}, {Key(0x058), "Key: F12", 0, 13},
    {Key(0x137), "Key: Print Screen", 0, 15}, {Key(0x046), "Key: Scroll Lock", 0, 16},
    {Key(0x045), "Key: Pause/Break", 0, 17},

    {Key(0x029), "Key: `", 1, 0},
    {Key(0x002), "Key: 1", 1, 1},  {Key(0x003), "Key: 2", 1, 2},  {Key(0x004), "Key: 3", 1, 3},
    {Key(0x005), "Key: 4", 1, 4},  {Key(0x006), "Key: 5", 1, 5},  {Key(0x007), "Key: 6", 1, 6},
    {Key(0x008), "Key: 7", 1, 7},  {Key(0x009), "Key: 8", 1, 8},  {Key(0x00A), "Key: 9", 1, 9},
    {Key(0x00B), "Key: 0", 1, 10}, {Key(0x00C), "Key: -", 1, 11}, {Key(0x00D), "Key: =", 1, 12},
    {Key(0x00E), "Key: Backspace", 1, 13},
    {Key(0x152), "Key: Insert", 1, 15}, {Key(0x147), "Key: Home", 1, 16}, {Key(0x149), "Key: Page Up", 1, 17},
    {Key(0x145), "Key: Num Lock", 1, 18}, {Key(0x135), "Key: Number Pad /", 1, 19},
    {Key(0x037), "Key: Number Pad *", 1, 20}, {Key(0x04A), "Key: Number Pad -", 1, 21},

    {Key(0x00F), "Key: Tab", 2, 0},
    {Key(0x010), "Key: Q", 2, 1},  {Key(0x011), "Key: W", 2, 2},  {Key(0x012), "Key: E", 2, 3},
    {Key(0x013), "Key: R", 2, 4},  {Key(0x014), "Key: T", 2, 5},  {Key(0x015), "Key: Y", 2, 6},
    {Key(0x016), "Key: U", 2, 7},  {Key(0x017), "Key: I", 2, 8},  {Key(0x018), "Key: O", 2, 9},
    {Key(0x019), "Key: P", 2, 10}, {Key(0x01A), "Key: [", 2, 11}, {Key(0x01B), "Key: ]", 2, 12},
    {Key(0x02B), "Key: \\ (ANSI)", 2, 13},
    {Key(0x153), "Key: Delete", 2, 15}, {Key(0x14F), "Key: End", 2, 16}, {Key(0x151), "Key: Page Down", 2, 17},
    {Key(0x047), "Key: Number Pad 7", 2, 18}, {Key(0x048), "Key: Number Pad 8", 2, 19},
    {Key(0x049), "Key: Number Pad 9", 2, 20}, {Key(0x04E), "Key: Number Pad +", 2, 21},

    {Key(0x03A), "Key: Caps Lock", 3, 0},
    {Key(0x01E), "Key: A", 3, 1},  {Key(0x01F), "Key: S", 3, 2},  {Key(0x020), "Key: D", 3, 3},
    {Key(0x021), "Key: F", 3, 4},  {Key(0x022), "Key: G", 3, 5},  {Key(0x023), "Key: H", 3, 6},
    {Key(0x024), "Key: J", 3, 7},  {Key(0x025), "Key: K", 3, 8},  {Key(0x026), "Key: L", 3, 9},
    {Key(0x027), "Key: ;", 3, 10}, {Key(0x028), "Key: '", 3, 11}, {Key(0x01C), "Key: Enter", 3, 13},
    {ids::ID_G1, "Key: G1", 3, 15}, {ids::ID_G3, "Key: G3", 3, 16}, {ids::ID_G5, "Key: G5", 3, 17},
    {Key(0x04B), "Key: Number Pad 4", 3, 18}, {Key(0x04C), "Key: Number Pad 5", 3, 19},
    {Key(0x04D), "Key: Number Pad 6", 3, 20},

    {Key(0x02A), "Key: Left Shift", 4, 0},
    {Key(0x02C), "Key: Z", 4, 2},  {Key(0x02D), "Key: X", 4, 3},  {Key(0x02E), "Key: C", 4, 4},
    {Key(0x02F), "Key: V", 4, 5},  {Key(0x030), "Key: B", 4, 6},  {Key(0x031), "Key: N", 4, 7},
    {Key(0x032), "Key: M", 4, 8},  {Key(0x033), "Key: ,", 4, 9},  {Key(0x034), "Key: .", 4, 10},
    {Key(0x035), "Key: /", 4, 11}, {Key(0x036), "Key: Right Shift", 4, 13},
    {ids::ID_G2, "Key: G2", 4, 15}, {Key(0x148), "Key: Up Arrow", 4, 16}, {ids::ID_G4, "Key: G4", 4, 17},
    {Key(0x04F), "Key: Number Pad 1", 4, 18}, {Key(0x050), "Key: Number Pad 2", 4, 19},
    {Key(0x051), "Key: Number Pad 3", 4, 20}, {Key(0x11C), "Key: Number Pad Enter", 4, 21},

    {Key(0x01D), "Key: Left Control", 5, 0}, {Key(0x15B), "Key: Left Windows", 5, 1},
    {Key(0x038), "Key: Left Alt", 5, 2},     {Key(0x039), "Key: Space", 5, 6},
    {Key(0x138), "Key: Right Alt", 5, 10},   {ids::ID_FN, "Key: Right Fn", 5, 11},
    {Key(0x15D), "Key: Menu", 5, 12},        {Key(0x11D), "Key: Right Control", 5, 13},
    {Key(0x14B), "Key: Left Arrow", 5, 15},  {Key(0x150), "Key: Down Arrow", 5, 16},
    {Key(0x14D), "Key: Right Arrow", 5, 17},
    {Key(0x052), "Key: Number Pad 0", 5, 18}, {Key(0x053), "Key: Number Pad .", 5, 20},
});
// clang-format on

// The mode names OpenRGB users see; English whatever the window's language,
// since scripts pick modes by name.
constexpr std::string_view ModeName(int code)
{
    // A code without a case, such as 8, yields an empty name, so a mode added to the mode table
    // needs its name here before clients can pick it by name.
    switch (code) {
    case 1:
        return "Breathing";
    case 2:
        return "Wave";
    case 3:
        return "Static";
    case 4:
        return "Spectrum Flow";
    case 5:
        return "Custom";
    case 6:
        return "Wave (Reverse)";
    case 7:
        return "Spectrum Flow (Reverse)";
    case 9:
        return "Ripple";
    case 10:
        return "Reactive";
    case 11:
        return "Starlight";
    case 12:
        return "Raindrops";
    case 13:
        return "Neon";
    case 14:
        return "Spectrum Cycle";
    case 15:
        return "Laser";
    case 16:
        return "Key Glow";
    case 17:
        return "Gaming Zone";
    case 18:
        return "Pulse";
    case 32:
        return "Aurora";
    default:
        return {};
    }
}

// The modes whose colour the panel sets with the effect colour and multicolour.
constexpr bool HasEffectColour(int code)
{
    // EffectMode grants the colour flags and the colour itself by this test; a code left out is
    // offered without colour settings.
    return code == 10 || code == 15 || code == 16;
}

// The direction byte that means out in the lighting record. EffectMode and KeyboardModeChange
// share it so that reading and writing a direction stay inverse.
constexpr uint32_t kDirectionOutByte = 255;

// Builds the client's view of one effect. The mode table entry decides which settings are offered,
// and the record supplies their current values, so effects listed together all show the same
// stored brightness.
Mode EffectMode(const lighting::ModeSpec& entry, const lighting::Record& record)
{
    using namespace lighting;
    Mode mode;
    mode.name = std::string(ModeName(entry.code));
    mode.value = entry.code;
    // The record is written at once and kept by the keyboard: nothing to save.
    mode.flags = kHasBrightness | kAutomaticSave;
    mode.brightnessMin = 0;
    mode.brightnessMax = kSliderMax;
    // Clamped so that the value reported fits the limits given just above, whatever byte the
    // record holds.
    mode.brightness = static_cast<uint32_t>(ClampSlider(record[kBrightness]));
    if (entry.speedSlider) {
        // The record keeps 0 as the fastest: the range runs from slow (4) to fast (0).
        mode.flags |= kHasSpeed;
        mode.speedMin = kSliderMax;
        mode.speedMax = 0;
        // Passed on without inverting, because the range itself is reversed: a stored 1 goes out
        // as 1, one step from the fastest.
        mode.speed = static_cast<uint32_t>(ClampSlider(record[kSpeed]));
    }
    if (entry.group == ModeGroup::Direction) {
        // In and out, as left and right.
        mode.flags |= kHasDirectionLR;
        // The byte 255 is out and shows as right; any other byte shows as left.
        mode.direction = record[kDirection] == kDirectionOutByte ? kDirectionRight : kDirectionLeft;
    }
    if (HasEffectColour(entry.code)) {
        mode.flags |= kHasModeSpecificColour | kHasRandomColour;
        // The record has room for a single effect colour, so the minimum and maximum number of
        // colours are both 1.
        mode.coloursMin = 1;
        mode.coloursMax = 1;
        mode.colourMode = record[kColourful] != 0 ? kColourModeRandom : kColourModeSpecific;
        // The colour is read whatever the multicolour byte says, so the mode always carries the
        // one colour its limits call for.
        mode.colours = {
            PackColor(record[kEffectColour], record[kEffectColour + 1], record[kEffectColour + 2])};
    }
    return mode;
}

} // namespace

std::span<const KeyLed> KeyboardLeds()
{
    // The order of the table is the LED numbering: the zone matrix, the LED list, the colours and
    // FrameTable all count by it. Moving an entry renumbers LEDs for clients.
    return kLeds;
}

int LedColourPosition(std::size_t led)
{
    // Goes from the LED index through its grid button to the colour position. An index past the
    // table gives kNoKeyPosition, so a result needs a range test before it serves as a table
    // offset, as in FrameTable.
    return led < kLeds.size() ? lighting::ColourPositionOf(kLeds[led].button) : lighting::kNoKeyPosition;
}

Controller DescribeKeyboard(const KeyboardState& state)
{
    Controller controller;
    controller.type = kDeviceTypeKeyboard;
    controller.name = "Nivora-X1";
    controller.vendor = "Nivora";
    controller.description = "Nivora-X1 RGB keyboard, served by Tarvelon";
    controller.version = state.firmware;
    controller.serial = state.serial;
    controller.location = state.location;

    // Direct goes in first, which fixes it at index 0; the search for the active mode below
    // depends on that.
    Mode direct;
    direct.name = "Direct";
    direct.value = kDirectValue;
    // Saving Direct stores the colours in the user light mode in use.
    direct.flags = kHasPerLedColour | kManualSave;
    direct.colourMode = kColourModePerLed;
    controller.modes.push_back(direct);
    // Effects follow in slot order, so a mode's index changes with the slots while its value stays
    // the mode code. KeyboardModeChange therefore goes by the value.
    for (uint8_t code : lighting::ModeSlots(state.modes)) {
        const std::optional<lighting::ModeSpec> entry = lighting::FindMode(code);
        // A slot whose code has no entry in the mode table is left out, so a slot's number does
        // not give its mode index.
        if (entry)
            controller.modes.push_back(EffectMode(*entry, state.record));
    }
    controller.activeMode = 0;
    if (!state.direct) {
        // The listed code depends on the direction as well as the mode byte, because reversed
        // effects have codes of their own, such as 6 beside 2 for Wave.
        const int listed =
            lighting::ListedCodeOf(state.record[lighting::kMode], state.record[lighting::kDirection]);
        // Starts at 1 to pass over Direct. Without a match the index stays 0.
        for (std::size_t i = 1; i < controller.modes.size(); ++i) {
            if (controller.modes[i].value == listed)
                controller.activeMode = static_cast<int32_t>(i);
        }
    }

    controller.zone.name = "Keyboard";
    controller.zone.height = kKeyboardRows;
    controller.zone.width = kKeyboardColumns;
    // Cells start empty because there are fewer LEDs than places: the gap at column 14 and the
    // places beside wide keys keep this marker.
    controller.zone.matrix.assign(kKeyboardRows * kKeyboardColumns, kEmptyCell);
    for (std::size_t i = 0; i < kLeds.size(); ++i) {
        const KeyLed& led = kLeds[i];
        // Row-major place of the key: Up Arrow at row 4, column 16 lands in cell 4 * 22 + 16 =
        // 104.
        controller.zone.matrix[led.row * kKeyboardColumns + led.column] = static_cast<uint32_t>(i);
        // The LED's value carries its position in the keyboard's colour table, while the matrix
        // and the colour list go by the index i.
        controller.leds.push_back({std::string(led.name), static_cast<uint32_t>(LedColourPosition(i))});
    }
    // Sized by the LED table, not by the state: with fewer colours than LEDs the rest stay black,
    // and surplus ones are dropped.
    controller.colours.assign(kLeds.size(), 0);
    std::copy_n(state.colours.begin(), std::min(state.colours.size(), kLeds.size()),
                controller.colours.begin());
    return controller;
}

std::optional<lighting::LightingChange> KeyboardModeChange(const Mode& mode, const ModeUpdate& update)
{
    // Direct is an entry DescribeKeyboard adds, not an effect from the mode slots, so there is no
    // lighting change to build for it.
    if (mode.value == kDirectValue)
        return std::nullopt;
    // Takes the mode and whatever the update carries; the other fields keep their defaults.
    lighting::LightingChange change;
    change.mode = mode.value;
    if (update.speed)
        change.speed = static_cast<int>(*update.speed);
    if (update.brightness)
        change.brightness = static_cast<int>(*update.brightness);
    // Right becomes 255 and any other direction 0, so left, up and vertical all mean in.
    if (update.direction)
        change.direction = *update.direction == kDirectionRight ? static_cast<int>(kDirectionOutByte) : 0;
    // Random and specific are the two states of the multicolour setting. A specific request
    // without colours sets neither field, as it brings no colour to apply.
    if (update.colourMode == kColourModeRandom) {
        change.multicolour = true;
    } else if (update.colourMode == kColourModeSpecific && !update.colours.empty()) {
        // Effects advertise one colour, so the first is taken and further ones are ignored.
        // Multicolour is switched off along with it, so that the change asks for this colour
        // alone.
        change.colour = update.colours.front();
        change.multicolour = false;
    }
    return change;
}

} // namespace tarvelon::openrgb
