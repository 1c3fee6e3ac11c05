// tarvelonctl lighting: a slot's lighting record decoded, and lighting set:
// fields of it written as the lighting panel writes them.
#include "Commands.h"
#include "device/DeviceLink.h"
#include "language/Language.h"
#include "lighting/LightingSettings.h"
#include "lighting/ScreenDim.h"
#include "platform/Paths.h"
#include "platform/RegistryStore.h"
#include "platform/SystemLanguage.h"
#include "session/OutsideChanges.h"

#include <ostream>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarvelon::tools {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Writes one decoded record in either form. JSON keeps the raw numbers, such as direction 255,
// while the text form adds words for a reader, so scripts should rely on the JSON names.
void PrintLighting(int slot, const lighting::LightingView& view, const std::string& modeName, bool json,
                   std::ostream& out)
{
    if (json) {
        QJsonArray lightColours;
        for (const std::string& colour : view.lightColours)
            lightColours.append(Q(colour));
        const QJsonObject object{
            {"slot", slot},
            {"mode", view.mode},
            {"modeName", Q(modeName)},
            {"modeListed", view.listed},
            {"brightness", view.brightness},
            {"speed", view.speed},
            {"direction", view.direction},
            {"multicolour", view.multicolour},
            {"colour", Q(lighting::ColourText(view.colour))},
            {"staticColour", Q(view.staticColour)},
            {"lightColours", lightColours},
            {"colourChoice", Q(view.colourChoice)},
            {"reportRate", view.reportRate},
            {"userLightMode", view.userLightMode},
        };
        out << QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
        return;
    }
    out << "Slot:            " << slot << "\n";
    out << "Mode:            " << view.mode << " (" << modeName << ")"
        << (view.listed ? "" : ", not in the keyboard's list") << "\n";
    out << "Brightness:      " << view.brightness << "\n";
    out << "Speed:           " << view.speed << "\n";
    // Only 255 and 0 have a word; another stored value is shown as its bare number rather than
    // forced into one of the two.
    out << "Direction:       "
        << (view.direction == 255 ? "out (255)"
            : view.direction == 0 ? "in (0)"
                                  : std::to_string(view.direction))
        << "\n";
    out << "Colour:          " << lighting::ColourText(view.colour)
        << (view.multicolour ? ", multicolour" : "") << "\n";
    out << "Static colour:   " << view.staticColour << "\n";
    out << "Light colours:  ";
    for (const std::string& colour : view.lightColours)
        out << " " << colour;
    out << "\n";
    out << "Colour choice:   " << view.colourChoice << "\n";
    out << "Report rate:     " << view.reportRate << "\n";
    out << "User light mode: " << view.userLightMode << "\n";
}

constexpr std::string_view kSetUsage =
    "usage: tarvelonctl lighting set [--slot N] NAME=VALUE...\n"
    "  mode=CODE (a code the keyboard lists)  brightness=0-4  speed=0-4  direction=in|out\n"
    "  colour=#rrggbb  multicolour=on|off  report-rate=0-3";

} // namespace

// Serves both "lighting" and "lighting set". The arguments are fully checked before the keyboard
// is opened; after that the two paths share the slot choice and then part, one writing the change
// and returning, the other reading and printing the record.
int RunLighting(std::span<const std::string_view> args, ToolContext& context)
{
    // The word "set" counts only as the first argument. It is cut off before parsing, so the
    // positional words left are the NAME=VALUE pairs alone, and --json is then not among the
    // allowed options.
    const bool set = !args.empty() && args[0] == "set";
    const std::optional<ToolArgs> parsed = ParseToolArgs(
        set ? args.subspan(1) : args, set ? kOptSlot : kOptSlot | kOptJson, "lighting", context);
    if (!parsed)
        return kExitSetup;
    // Filled only on the set path, which returns early if the words do not parse. That is what
    // makes the dereference at SetLighting valid.
    std::optional<lighting::LightingChange> change;
    if (set) {
        // All pairs are parsed together before anything is sent, so one bad word stops the whole
        // command and no field is changed.
        const lighting::ParsedLightingChange words = lighting::ParseLightingChange(parsed->positional);
        if (!words.change) {
            context.Err() << "tarvelonctl lighting set: " << words.error << "; nothing was written\n"
                          << kSetUsage << "\n";
            return kExitSetup;
        }
        change = words.change;
    } else if (!parsed->positional.empty()) {
        context.Err() << "usage: tarvelonctl lighting [--json] [--slot N]\n" << kSetUsage << "\n";
        return kExitSetup;
    }

    int exitCode = kExitOk;
    device::DeviceLink* link = context.AttachedKeyboard(exitCode);
    if (!link)
        return exitCode;
    const std::optional<int> slot = SlotToUse(parsed->slot, *link, context, exitCode);
    if (!slot)
        return exitCode;
    if (set) {
        // Noted before the write, so the note is made even if the change is then refused or fails.
        context.NoteChange(session::kChangedLighting);
        const lighting::LightingSetResult result = lighting::SetLighting(*link, *slot, *change);
        // This test must come before the next one. A missing reply can also carry a text in
        // `refused`, and the general branch would report it as a bad argument with "nothing was
        // written" and the setup exit code.
        if (result.written == device::LINK_NO_REPLY && !result.refused.empty()) {
            context.Err() << "tarvelonctl: " << result.refused << "\n";
            return kExitDevice;
        }
        if (!result.refused.empty()) {
            context.Err() << "tarvelonctl lighting set: " << result.refused << "; nothing was written\n";
            return kExitSetup;
        }
        // Reached with no refusal text: the values were accepted, but the write itself failed, so
        // the link's result name is the only explanation to give.
        if (result.written != device::LINK_OK) {
            context.Err() << "tarvelonctl: the keyboard did not take the lighting change ("
                          << device::LinkResultName(result.written) << ")\n";
            return kExitDevice;
        }
        context.Out() << "Changed the lighting of slot " << *slot << "\n";
        return kExitOk;
    }
    lighting::LightingRead read;
    if (!lighting::ReadLightingRecords(*link, read)) {
        context.Err() << "tarvelonctl: the keyboard did not answer the information request\n";
        return kExitDevice;
    }
    // The read fetches the records of the slots together; the chosen slot number is the index into
    // them.
    const lighting::Record& record = read.records[static_cast<std::size_t>(*slot)];

    // Mode names in the language the program shows.
    platform::RegistryStore registry(platform::RegistryStore::DefaultFile());
    language::Language language(platform::ProgramFolder(), registry, &platform::SystemDefaultLanguageId);
    lighting::LightingView view = lighting::ViewOfRecord(record, read.modes);
    // While the screen lock holds the keyboard dim, the brightness shown is the user's.
    if (const std::optional<lighting::RestoreRecord> held =
            lighting::ReadRestoreRecord(lighting::DefaultRestoreRecordPath())) {
        // The held entry is optional for each slot, and it is applied only while the keyboard
        // still shows the dimmed value. With dimmedTo 0 and user 3, a brightness of 0 is shown as
        // 3, but a brightness of 2 was set since and is shown as 2.
        const auto& slotHeld = (*held)[static_cast<std::size_t>(*slot)];
        if (slotHeld && view.brightness == slotHeld->dimmedTo)
            view.brightness = slotHeld->user;
    }
    // The mode's name is looked up by its number as decimal text, so mode 5 asks for "5".
    PrintLighting(*slot, view, language.Mode(std::to_string(view.mode)), parsed->json, context.Out());
    return kExitOk;
}

} // namespace tarvelon::tools
