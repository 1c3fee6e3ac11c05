// What several subcommands share: their options, the default key map, the
// slot to work on and the prompt that writes to the error stream.
#include "Commands.h"
#include "device/DeviceLink.h"

#include <charconv>
#include <ostream>

namespace tarvelon::tools {

namespace {

// Reads a whole decimal number from 0 to high, or gives nothing. With high 2, "2" gives 2; "3" is
// out of range, "2x" leaves a character unread, and "-1" is parsed but refused as negative.
std::optional<int> SmallNumber(std::string_view text, int high)
{
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0 || value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<ToolArgs> ParseToolArgs(std::span<const std::string_view> args, unsigned allowed,
                                      std::string_view command, ToolContext& context)
{
    ToolArgs parsed;
    // Writes the message and returns nullopt, so the loop can report and leave in a single return
    // statement.
    auto refuse = [&](const std::string& why) {
        context.Err() << "tarvelonctl " << command << ": " << why << "\n";
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--json" && (allowed & kOptJson) != 0) {
            parsed.json = true;
            continue;
        }
        // An option outside the allowed set leaves all three flags false and falls through to the
        // unknown option message. This is how each subcommand accepts its own options.
        const bool slot = arg == "--slot" && (allowed & kOptSlot) != 0;
        const bool mode = arg == "--mode" && (allowed & kOptMode) != 0;
        const bool from = arg == "--from" && (allowed & kOptFrom) != 0;
        if (slot || mode || from) {
            if (i + 1 >= args.size())
                return refuse(std::string(arg) + " needs a value");
            // Advancing i consumes the value, so the loop does not see it as a word of its own. A
            // value that begins with "--" is therefore taken as a value.
            const std::string_view value = args[++i];
            if (from) {
                if (parsed.from || value.empty())
                    return refuse("--from is given twice or empty");
                parsed.from = std::string(value);
                continue;
            }
            // One reference serves both options, so the duplicate test and the parsing are written
            // once. The upper limit is 2 for a slot and 3 for a mode.
            std::optional<int>& field = slot ? parsed.slot : parsed.mode;
            if (field)
                return refuse(std::string(arg) + " is given twice");
            field = SmallNumber(value, slot ? 2 : 3);
            if (!field)
                return refuse(slot ? "--slot must be 0, 1 or 2" : "--mode must be 0, 1, 2 or 3");
            continue;
        }
        // The length test lets a bare "--" through as a positional word, and words with one dash,
        // such as "-", pass too.
        if (arg.starts_with("--") && arg.size() > 2)
            return refuse("unknown option " + std::string(arg));
        parsed.positional.push_back(arg);
    }
    return parsed;
}

// Nobody is asked: the text goes to the stream, and a prompt with more than an Ok button is
// answered No. A question thus gets the declining answer and does not block a script.
platform::PromptAnswer StreamPrompt::Show(const std::string& text, const std::string&,
                                          platform::PromptButtons buttons, bool)
{
    m_out << "tarvelonctl: " << text << "\n";
    return buttons == platform::PromptButtons::Ok ? platform::PromptAnswer::Ok : platform::PromptAnswer::No;
}

keys::KeyMapBlock KeyboardDefaultKeyMap(device::DeviceLink& link, ToolContext& context)
{
    keys::KeyMapBlock defaultMap = keys::BuiltInDefaultKeyMap();
    if (link.CmdReadDefaultKeyMap(defaultMap) != device::LINK_OK) {
        // Set again because the failed read was given this same block and may have filled part of
        // it.
        defaultMap = keys::BuiltInDefaultKeyMap();
        context.Err()
            << "tarvelonctl: the keyboard's default key map could not be read; using the built-in one\n";
    }
    return defaultMap;
}

// Construction talks to the keyboard through KeyboardDefaultKeyMap, so the link has to be started
// already. Members are initialised in the order the class declares them, not in the order of this
// list, and m_services is built from m_stores, m_port and m_defaultMap.
KeyboardProfiles::KeyboardProfiles(device::DeviceLink& link, ToolContext& context, platform::Prompt& prompt,
                                   const language::TextLookup& texts)
    : m_defaultMap(KeyboardDefaultKeyMap(link, context)), m_stores{m_profileStore, m_appliedStore,
                                                                   m_workingDataLock, m_appliedDataLock},
      m_port(link), m_services{m_stores,    profiles::UserPaths::FromEnvironment(), m_port, prompt, texts,
                               m_defaultMap}
{}

// A slot given by the user is returned without asking the keyboard. Otherwise the active slot is
// used if it lies in 0 to 2; exitCode is written just on failure, so the caller must set it
// beforehand.
std::optional<int> SlotToUse(std::optional<int> asked, device::DeviceLink& link, ToolContext& context,
                             int& exitCode)
{
    if (asked)
        return asked;
    const int active = link.ReadActiveProfile();
    if (active < 0 || active > 2) {
        context.Err() << "tarvelonctl: the keyboard did not tell its active slot\n";
        exitCode = kExitDevice;
        return std::nullopt;
    }
    return active;
}

} // namespace tarvelon::tools
