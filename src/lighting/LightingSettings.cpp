/*
 * Translates between words and lighting record bytes in both directions. For a change,
 * ParseLightingChange checks the words on their own, PlanLightingChange checks the outcome against
 * the keyboard's mode list and stored record and turns it into offsets and bytes, and
 * WriteLightingPlan sends them; SetLighting runs the last two after a fresh read. Planning is
 * finished before writing starts, so a refused change sends no field. ViewOfRecord goes the other
 * way and decodes through the panel's LoadRecord, so that both interpret the bytes alike.
 */
#include "lighting/LightingSettings.h"

#include "device/LinkResult.h"
#include "lighting/ColourTables.h"
#include "lighting/LightingPanel.h"
#include "lighting/ModeTable.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace tarvelon::lighting {

namespace {

// Indexed by the colour choice byte after LoadRecord has limited it to 0-3, so the order is that
// of the stored values.
constexpr std::array<const char*, 4> kChoiceNames{"red", "yellow", "green", "blue"};

// The whole text has to be the number: from_chars stops at the first character it cannot use, so
// "3x" fails the end check. A leading space or plus sign is refused too, and a number too large
// for int comes back as an error rather than a wrapped value.
std::optional<int> Number(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < low ||
        value > high)
        return std::nullopt;
    return value;
}

std::string Range(std::string_view name, int low, int high)
{
    return std::string(name) + " must be a number from " + std::to_string(low) + " to " +
           std::to_string(high);
}

// Modes whose panel shows the effect colour and the multicolour switch.
bool HasColourControls(int storedMode)
{
    return storedMode == 10 || storedMode == 15 || storedMode == 16;
}

} // namespace

std::string ColourText(uint32_t colour)
{
    // Seven characters and the terminating zero: each component is one byte and prints as exactly
    // two digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", profiles::RedOf(colour), profiles::GreenOf(colour),
                  profiles::BlueOf(colour));
    return text;
}

std::optional<uint32_t> ParseColour(std::string_view text)
{
    if (text.starts_with('#'))
        text.remove_prefix(1);
    unsigned rgb = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rgb, 16);
    // The length check keeps short forms such as "fff" out, and the end check refuses "0x1234",
    // where parsing stops at the x. For "ff8000" the shifts below give red ff, green 80 and blue
    // 00.
    if (text.size() != 6 || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return PackColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                     static_cast<uint8_t>(rgb));
}

// Stops at the first word it refuses. The settings collect in a local change that reaches parsed
// only after the last word, so a result with an error never carries a half-filled change.
ParsedLightingChange ParseLightingChange(std::span<const std::string_view> words)
{
    ParsedLightingChange parsed;
    LightingChange change;
    auto refuse = [&parsed](std::string why) {
        parsed.error = std::move(why);
        return parsed;
    };
    if (words.empty())
        return refuse("nothing to set: give one or more of mode=, brightness=, speed=, direction=, colour=, "
                      "multicolour=, report-rate=");
    for (std::string_view word : words) {
        // Splits at the first equals sign; a further one becomes part of the value and is left for
        // that setting's own check to refuse.
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos)
            return refuse("\"" + std::string(word) + "\" is not of the form name=value");
        std::string_view name = word.substr(0, equals);
        const std::string_view value = word.substr(equals + 1);
        // Both spellings become one name before the checks, so colour= and color= together count
        // as given twice.
        if (name == "color")
            name = "colour";
        // Has to run before the field is assigned, since the assignment would hide an earlier
        // value. It fills in the error itself, which is why callers return parsed directly instead
        // of going through refuse.
        auto once = [&](auto& field) {
            if (field.has_value()) {
                parsed.error = std::string(name) + " is given twice";
                return false;
            }
            return true;
        };
        if (name == "mode") {
            if (!once(change.mode))
                return parsed;
            // Zero is not accepted because it marks an unused entry in the mode list. Whether the
            // keyboard lists the code is left to PlanLightingChange.
            change.mode = Number(value, 1, 255);
            if (!change.mode)
                return refuse(Range(name, 1, 255));
        } else if (name == "brightness" || name == "speed") {
            auto& field = name == "brightness" ? change.brightness : change.speed;
            if (!once(field))
                return parsed;
            field = Number(value, 0, kSliderMax);
            if (!field)
                return refuse(Range(name, 0, kSliderMax));
        } else if (name == "direction") {
            if (!once(change.direction))
                return parsed;
            if (value == "in" || value == "0")
                change.direction = 0;
            else if (value == "out" || value == "255")
                change.direction = 255;
            else
                return refuse("direction must be in, out, 0 or 255");
        } else if (name == "colour") {
            if (!once(change.colour))
                return parsed;
            change.colour = ParseColour(value);
            if (!change.colour)
                return refuse("colour must be #rrggbb (six hex digits)");
        } else if (name == "multicolour" || name == "multicolor") {
            if (!once(change.multicolour))
                return parsed;
            if (value != "on" && value != "off")
                return refuse("multicolour must be on or off");
            change.multicolour = value == "on";
        } else if (name == "report-rate") {
            if (!once(change.reportRate))
                return parsed;
            change.reportRate = Number(value, 0, 3);
            if (!change.reportRate)
                return refuse(Range(name, 0, 3));
        } else {
            return refuse("unknown setting \"" + std::string(name) + "\"");
        }
    }
    parsed.change = change;
    return parsed;
}

LightingPlan PlanLightingChange(const LightingChange& change, const ModeList& modes, const Record& record)
{
    LightingPlan plan;
    auto refuse = [&plan](std::string why) {
        // Drops fields that were already planned: the colour check below can refuse after mode,
        // brightness or speed have been added.
        plan.fields.clear();
        plan.error = std::move(why);
        return plan;
    };
    auto add = [&plan](uint16_t offset, std::vector<uint8_t> bytes) {
        plan.fields.push_back({offset, std::move(bytes)});
    };
    int storedMode = record[kMode];
    if (change.mode) {
        const std::optional<ModeSpec> mode = FindMode(*change.mode);
        if (!ListsCode(modes, *change.mode))
            return refuse("the keyboard does not list mode " + std::to_string(*change.mode));
        if (!mode)
            return refuse("mode " + std::to_string(*change.mode) + " is not one this program can drive");
        // From here on storedMode is the mode the slot will run, so the colour check judges the
        // requested mode and not the one being replaced.
        storedMode = mode->byte0;
        add(kMode, {mode->byte0});
        // The table's direction gives way to an explicit one, which is added further down, so byte
        // 3 is planned at most once.
        if (mode->byte3 != kNotWritten && !change.direction)
            add(kDirection, {static_cast<uint8_t>(mode->byte3)});
    }
    if (change.brightness)
        add(kBrightness, {static_cast<uint8_t>(*change.brightness)});
    if (change.speed)
        add(kSpeed, {static_cast<uint8_t>(*change.speed)});
    if (change.direction)
        add(kDirection, {static_cast<uint8_t>(*change.direction)});
    if ((change.colour || change.multicolour) && !HasColourControls(storedMode))
        return refuse("colour and multicolour apply to modes 10, 15 and 16 only; the slot runs mode " +
                      std::to_string(storedMode));
    if (change.colour || change.multicolour) {
        // As the colour button: a chosen colour turns multicolour off, unless asked for too.
        const bool multicolour = change.multicolour.value_or(change.colour ? false : record[kColourful] != 0);
        // The flag goes with every colour change, but the colour bytes only with a given colour.
        // For #ff8000 alone, byte 4 becomes 0 and bytes 5-7 become ff, 80, 00; multicolour=on
        // alone writes 1 to byte 4 and keeps the stored colour.
        add(kColourful, {static_cast<uint8_t>(multicolour ? 1 : 0)});
        if (change.colour)
            add(kEffectColour, {profiles::RedOf(*change.colour), profiles::GreenOf(*change.colour),
                                profiles::BlueOf(*change.colour)});
    }
    if (change.reportRate)
        add(kReportRate, {static_cast<uint8_t>(*change.reportRate)});
    return plan;
}

int WriteLightingPlan(device::DeviceLink& link, int slot, const LightingPlan& plan)
{
    // These fields only view the bytes owned by plan, so plan must stay alive and unchanged until
    // the write returns.
    std::vector<Field> fields;
    fields.reserve(plan.fields.size());
    for (const PlannedField& field : plan.fields)
        fields.push_back({field.offset, field.bytes});
    // A vector selects the span overload, which writes before it returns and reports a result. The
    // initializer_list overload would hand the work to the write-behind and return nothing.
    return WriteLightingFields(link, slot, fields);
}

// The slot indexes the records directly and must be 0-2. When planning refuses, written keeps its
// default 0, so callers have to look at refused before they read written as a result.
LightingSetResult SetLighting(device::DeviceLink& link, int slot, const LightingChange& change)
{
    LightingSetResult result;
    LightingRead read;
    if (!ReadLightingRecords(link, read)) {
        result.refused = "the keyboard did not answer the information request";
        result.written = device::LINK_NO_REPLY;
        return result;
    }
    // A record that could not be read is still all zeros here, because read starts out empty. Its
    // mode is then 0, so a colour without a mode is refused.
    const LightingPlan plan =
        PlanLightingChange(change, read.modes, read.records[static_cast<std::size_t>(slot)]);
    if (!plan.error.empty()) {
        result.refused = plan.error;
        return result;
    }
    result.written = WriteLightingPlan(link, slot, plan);
    return result;
}

LightingView ViewOfRecord(const Record& record, const ModeList& modes)
{
    PanelVars vars;
    // Limits the report rate, colour choice and user mode, but passes brightness and speed on as
    // stored. vars.modes stays empty, which is why the list is checked through the modes
    // parameter.
    LoadRecord(vars, record);
    LightingView view;
    view.storedMode = vars.modeCode;
    view.mode = ListedCodeOf(vars.modeCode, vars.direction);
    view.listed = ListsCode(modes, view.mode);
    view.brightness = vars.brightness;
    view.speed = vars.speed;
    view.direction = vars.direction;
    view.multicolour = vars.colourful;
    view.colour = vars.effectColour;
    // An index beyond the list is shown as its number, so an unexpected byte stays visible instead
    // of reading past the end.
    auto nameIn = [](const auto& list, int index) {
        return index >= 0 && index < static_cast<int>(list.size())
                   ? std::string(list[static_cast<std::size_t>(index)].name)
                   : std::to_string(index);
    };
    view.staticColour = nameIn(kColourListA, vars.StaticColourIndex());
    // Filled in whatever the mode is. These bytes overlap the multicolour flag and the effect
    // colour, so under mode 10 the names are just another reading of its colour bytes.
    for (int group = 0; group < 6; ++group)
        view.lightColours.push_back(nameIn(kColourListB, vars.LightColour(group)));
    view.colourChoice = kChoiceNames[static_cast<std::size_t>(vars.colourChoice)];
    view.reportRate = vars.reportRate;
    view.userLightMode = vars.userModeIndex;
    return view;
}

} // namespace tarvelon::lighting
