/*
 * Runs text commands that steer a simulated keyboard, through a ControlTarget and the firmware
 * model it owns up to callers. ExecuteControl takes the split words, matches the verb together
 * with its word count, and acts on the target or the model. Helpers turn words into areas, numbers
 * and faults. The outcome comes back as a status with text, either output or the reason for a
 * refusal, and bad words are refused before the model is changed.
 */
#include "ControlCommands.h"

#include "HexText.h"

#include <charconv>
#include <span>

namespace tarvelon::vkbd {
namespace {

constexpr std::uint32_t kMaxFaultCount = 1000000;
constexpr std::uint32_t kMaxLatencyMicros = 10000000; // 10 s: slower would only freeze the daemon

struct EventName
{
    std::string_view name;
    std::uint16_t code;
};
constexpr EventName kEvents[] = {
    {"bank", kEventBankToggle},
    {"settings", kEventSettingsChanged},
    {"indicator-on", kEventIndicatorOn},
    {"indicator-off", kEventIndicatorOff},
};

// Adds the line end itself, so messages are passed without one. Ok adds nothing, and its callers
// supply the output exactly as it is to appear.
ControlResult Refuse(std::string message)
{
    return {kControlRefused, std::move(message) + "\n"};
}

ControlResult Ok(std::string output = {})
{
    return {kControlOk, std::move(output)};
}

// "keymap 1", "colours 2", or a plain area name; `next` is left after the area's words.
std::optional<Area> AreaFromWords(std::span<const std::string> words, std::size_t& next)
{
    if (words.empty())
        return std::nullopt;
    const std::string& name = words[0];
    // Set once a first word exists, so callers can find what follows the area: 1 after "macros", 2
    // after "keymap 1". On a failed parse callers must not rely on it.
    next = 1;
    if (name == "keymap" || name == "colours") {
        if (words.size() < 2)
            return std::nullopt;
        // 255 is just the outer bound for the number; whether the area has such an index is left
        // to ParseArea.
        const auto index = ParseNumber(words[1], 255);
        if (!index)
            return std::nullopt;
        next = 2;
        return ParseArea(name, *index);
    }
    return ParseArea(name, std::nullopt);
}

// Turns the words after "fault" into a kind and a count. Each form is matched with its exact word
// count, so a missing or extra word leaves kind empty and gives the usage text.
ControlResult Fault(ControlTarget& target, std::span<const std::string> w)
{
    FirmwareModel& model = target.Model();
    if (w.size() == 1 && w[0] == "clear") {
        model.ClearFaults();
        return Ok();
    }
    std::optional<FaultKind> kind;
    // Index of the word that holds N: 1 in "drop 3", but 2 in "status ff 3", where the status
    // value comes in between.
    std::size_t countWord = 1;
    if (w.size() == 2 && w[0] == "drop")
        kind = FaultKind::Drop;
    else if (w.size() == 2 && w[0] == "code")
        kind = FaultKind::WrongCode;
    else if (w.size() == 2 && w[0] == "late")
        kind = FaultKind::Late;
    else if (w.size() == 2 && w[0] == "swap")
        kind = FaultKind::Swap;
    else if (w.size() == 2 && w[0] == "stall")
        kind = FaultKind::Stall;
    else if (w.size() == 3 && w[0] == "status" && (w[1] == "ff" || w[1] == "fe")) {
        kind = w[1] == "ff" ? FaultKind::StatusFF : FaultKind::StatusFE;
        countWord = 2;
    }
    if (!kind)
        return Refuse("usage: fault drop N | fault code N | fault late N | fault swap N | fault stall N | "
                      "fault status ff|fe N | fault clear");
    const auto count = ParseNumber(w[countWord], kMaxFaultCount);
    if (!count)
        return Refuse("fault: N must be a number from 0 to 1000000");
    model.InjectFault(*kind, *count);
    return Ok();
}

} // namespace

// Accepts decimal, or hex after 0x, up to and including limit. "0x1F" gives 31; a sign, a space or
// trailing characters give nothing.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t limit)
{
    int base = 10;
    // The prefix is removed because from_chars does not accept it. A bare "0x" is too short for
    // this branch, so it is read as decimal, stops at the x and is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Wider than the result, so a value such as 4294967296 is compared with the limit before
    // narrowing and cannot wrap to 0. Larger overflows are reported by from_chars.
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > limit)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

const char* ControlUsage()
{
    return "plug | unplug | event bank|settings|indicator-on|indicator-off | dump info|params|keymap "
           "N|default-keymap|macros|colours BANK|status | load AREA HEXFILE | fault drop N | fault code N | "
           "fault late N | fault swap N | fault stall N | fault status ff|fe N | fault clear | latency-us N "
           "| "
           "log [--clear] | reset";
}

ControlResult ExecuteControl(ControlTarget& target, const std::vector<std::string>& words)
{
    if (words.empty())
        return Refuse(std::string("usage: ") + ControlUsage());
    const std::string& verb = words[0];
    // Taken after the empty check, as begin() + 1 needs at least one word.
    const std::span<const std::string> rest(words.begin() + 1, words.end());
    FirmwareModel& model = target.Model();

    if (verb == "plug" && rest.empty()) {
        target.Plug();
        return Ok();
    }
    if (verb == "unplug" && rest.empty()) {
        target.Unplug();
        return Ok();
    }
    if (verb == "event" && rest.size() == 1) {
        for (const EventName& e : kEvents) {
            if (rest[0] == e.name) {
                // Tested after the name has matched, so an unknown event gets the usage text even
                // while unplugged.
                if (!target.Plugged())
                    return Refuse("event: the keyboard is unplugged");
                target.RaiseEvent(e.code);
                return Ok();
            }
        }
        return Refuse("usage: event bank|settings|indicator-on|indicator-off");
    }
    if (verb == "dump") {
        // Handled ahead of the areas because it shows the last status write, which the model
        // returns through a call of its own.
        if (rest.size() == 1 && rest[0] == "status")
            return Ok(ToHex(model.LastStatusWrite()));
        std::size_t next = 0;
        const auto area = AreaFromWords(rest, next);
        // Requires the area to use up every word: "keymap 1" sets next to 2 and matches two words,
        // while "info 1" sets it to 1 and is refused.
        if (!area || next != rest.size())
            return Refuse("usage: dump info|params|keymap N|default-keymap|macros|colours BANK|status");
        return Ok(ToHex(model.Dump(*area)));
    }
    if (verb == "load") {
        std::size_t next = 0;
        const auto area = AreaFromWords(rest, next);
        // Exactly one word must follow the area. For "keymap 1 HEX" next is 2 and there are three
        // words, so rest[next] is the last.
        if (!area || next + 1 != rest.size())
            return Refuse("usage: load info|params|keymap N|default-keymap|macros|colours BANK HEXFILE");
        // The word is parsed as the hex text itself and no file is opened here, so the caller has
        // to pass the content.
        const auto bytes = ParseHex(rest[next]);
        if (!bytes)
            return Refuse("load: the file is not hex text (pairs of hex digits, whitespace ignored)");
        // The model decides whether the bytes are accepted. The area's size in the message is
        // taken from a dump of it.
        if (!model.Load(*area, *bytes))
            return Refuse("load: " + std::to_string(bytes->size()) + " bytes do not fit the area (" +
                          std::to_string(model.Dump(*area).size()) + " bytes), or they hold an invalid slot");
        return Ok();
    }
    if (verb == "fault")
        return Fault(target, rest);
    if (verb == "latency-us" && rest.size() == 1) {
        const auto micros = ParseNumber(rest[0], kMaxLatencyMicros);
        if (!micros)
            return Refuse("latency-us: N must be a number from 0 to 10000000");
        model.SetLatencyMicros(*micros);
        return Ok();
    }
    if (verb == "log" && (rest.empty() || (rest.size() == 1 && rest[0] == "--clear"))) {
        std::string out;
        for (const LogEntry& e : model.Log())
            out += FormatLogLine(e) + "\n";
        // Cleared after the text is built, so "log --clear" still returns the entries it removes.
        if (!rest.empty())
            model.ClearLog();
        return Ok(out);
    }
    if (verb == "reset" && rest.empty()) {
        model.Reset();
        return Ok();
    }
    // Known verbs with the wrong number of words end up here as well, since their conditions above
    // include the count.
    return Refuse(std::string("usage: ") + ControlUsage());
}

} // namespace tarvelon::vkbd
