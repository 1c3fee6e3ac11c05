// tarvelonctl colour: one key painted in a user light mode, as a click on the
// key grid paints it: the keyboard's colour bank and the slot's .userd file.
#include "Commands.h"
#include "device/DeviceLink.h"
#include "keys/KeyIds.h"
#include "lighting/LightingModel.h"
#include "lighting/LightingSettings.h"
#include "session/GridButtons.h"
#include "session/OutsideChanges.h"

#include <algorithm>
#include <ostream>

#include <QJsonDocument>
#include <QJsonObject>

namespace tarvelon::tools {

namespace {

constexpr std::string_view kUsage = "usage: tarvelonctl colour [--json] KEY #rrggbb [--slot N] [--mode 0-3]";

// The grid button of a key name: the 104 keys, G1-G9 and Fn.
std::optional<int> ButtonOfKey(std::string_view name)
{
    // The upper-cased copy serves only the Fn test, so "fn", "Fn" and "FN" all match here.
    // KeyFromId below still gets the name as typed and applies its own rules to it.
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (upper == "FN")
        return ids::ID_FN;
    const std::optional<uint16_t> key = keys::KeyFromId(name);
    if (!key)
        return std::nullopt;
    // The grid table is searched first; a key index it lacks falls through to the G-key table,
    // which has no index field and is addressed by position.
    for (const session::GridButton& button : session::kGridButtons) {
        if (button.keyIndex == *key)
            return button.id;
    }
    // The offset is signed on purpose: a key below the first G key gives a negative number, which
    // the range test rejects. An index equal to kGKeyFirstIndex gives 0, the first G button, and
    // one at or past the end of the table gives nullopt.
    const int gSlot = *key - keys::kGKeyFirstIndex;
    if (gSlot >= 0 && gSlot < static_cast<int>(session::kGKeyButtons.size()))
        return session::kGKeyButtons[static_cast<std::size_t>(gSlot)];
    return std::nullopt;
}

} // namespace

// Checks run from cheap to costly: the arguments, key name, colour position and colour text are
// all settled before the keyboard is opened, so a typing error is reported as such even with no
// keyboard attached. Only then are the slot and its light modes read, the bank chosen and the key
// painted.
int RunColour(std::span<const std::string_view> args, ToolContext& context)
{
    const std::optional<ToolArgs> parsed =
        ParseToolArgs(args, kOptJson | kOptSlot | kOptMode, "colour", context);
    if (!parsed)
        return kExitSetup;
    if (parsed->positional.size() != 2) {
        context.Err() << kUsage << "\n";
        return kExitSetup;
    }
    const std::string_view keyName = parsed->positional[0];
    const std::optional<int> button = ButtonOfKey(keyName);
    if (!button) {
        context.Err() << "tarvelonctl colour: \"" << keyName
                      << "\" is not a key of the keyboard (see tarvelonctl keys); nothing was written\n";
        return kExitSetup;
    }
    // A position at or beyond kColourPositions marks a button that exists on the grid but has no
    // light of its own to paint.
    if (lighting::ColourPositionOf(*button) >= lighting::kColourPositions) {
        context.Err()
            << "tarvelonctl colour: " << keyName
            << " has no colour position: the keyboard cannot light it on its own; nothing was written\n";
        return kExitSetup;
    }
    const std::optional<uint32_t> colour = lighting::ParseColour(parsed->positional[1]);
    if (!colour) {
        context.Err() << "tarvelonctl colour: the colour must be #rrggbb; nothing was written\n";
        return kExitSetup;
    }

    // AttachedKeyboard and SlotToUse both report through this variable: when either returns
    // nothing, the code it left here is the command's result.
    int exitCode = kExitOk;
    device::DeviceLink* link = context.AttachedKeyboard(exitCode);
    if (!link)
        return exitCode;
    // The active slot is read even when --slot is given, because the comparison further down
    // decides whether the paint goes to the keyboard or to the file alone.
    const int active = link->ReadActiveProfile();
    const std::optional<int> slot = SlotToUse(parsed->slot, *link, context, exitCode);
    if (!slot)
        return exitCode;
    const profiles::UserPaths paths = profiles::UserPaths::FromEnvironment();
    lighting::LightingModel model(paths);
    // The link has to be set before ReadLighting, which asks the keyboard. It may be taken away
    // again below, once nothing more needs reading.
    model.SetLink(link);
    if (model.ReadLighting(*slot) != 0) {
        context.Err() << "tarvelonctl: the keyboard did not answer the information request\n";
        return kExitDevice;
    }
    if (!model.HasUserLightModes()) {
        context.Err()
            << "tarvelonctl colour: the keyboard lists no user light modes (mode 5); nothing was written\n";
        return kExitDevice;
    }
    // The change is noted after the last early refusal but before the paint, so it stands even if
    // the keyboard then fails, when the slot's file already holds the new colour.
    context.NoteChange(session::kChangedLighting);
    // The user light mode in use is the slot file's, as the window takes it.
    int bank = profiles::UserLightFile(paths.UserLightFile(*slot)).PresentMode();
    // An explicit --mode wins. Without it the file's value is forced into range, so a negative one
    // becomes bank 0 and one that is too large becomes the last bank.
    bank = parsed->mode.value_or(std::clamp(bank, 0, lighting::kUserLightModes - 1));
    // The keyboard paints into the banks of its active slot only; another
    // slot's colours reach it from the file when that slot is next selected.
    const bool toKeyboard = *slot == active;
    // Without a link the model has no keyboard to paint on, so only the slot's file changes.
    if (!toKeyboard)
        model.SetLink(nullptr);
    const lighting::PaintResult result = model.PaintKeyInMode(*button, bank, *colour);
    // The two failures differ in what is left behind: NotPainted means neither place changed,
    // while KeyboardFailed means the file was written and only the keyboard lacks the colour.
    if (result == lighting::PaintResult::NotPainted) {
        context.Err() << "tarvelonctl colour: the key could not be painted; nothing was written\n";
        return kExitSetup;
    }
    if (result == lighting::PaintResult::KeyboardFailed) {
        context.Err() << "tarvelonctl: the keyboard did not take the colour (the slot's file has it)\n";
        return kExitDevice;
    }
    const std::string colourText = lighting::ColourText(*colour);
    if (parsed->json) {
        // "key" repeats the name as typed, whereas "colour" is rebuilt from the parsed number.
        // "keyboard" is false when only the file was painted.
        const QJsonObject object{{"key", QString::fromStdString(std::string(keyName))},
                                 {"colour", QString::fromStdString(colourText)},
                                 {"slot", *slot},
                                 {"userLightMode", bank},
                                 {"position", lighting::ColourPositionOf(*button)},
                                 {"keyboard", toKeyboard}};
        // Compact JSON ends without a line break, so one is added.
        context.Out() << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
    } else {
        context.Out() << "Painted " << keyName << " " << colourText << " in user light mode " << bank
                      << " of slot " << *slot
                      << (toKeyboard ? "\n"
                                     : " (saved in the slot's file; the keyboard takes it when the slot is "
                                       "next selected)\n");
    }
    return kExitOk;
}

} // namespace tarvelon::tools
