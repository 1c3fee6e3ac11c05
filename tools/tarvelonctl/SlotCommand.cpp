// tarvelonctl slot: the keyboard's active slot, shown or changed as the
// program's profile menu changes it.
#include "Commands.h"
#include "device/DeviceLink.h"
#include "session/OutsideChanges.h"

#include <ostream>

#include <QJsonDocument>
#include <QJsonObject>

namespace tarvelon::tools {

int RunSlot(std::span<const std::string_view> args, ToolContext& context)
{
    const std::optional<ToolArgs> parsed = ParseToolArgs(args, kOptJson, "slot", context);
    if (!parsed)
        return kExitSetup;
    std::optional<int> wanted;
    // The length is tested before the character, so an empty word is refused without reading its
    // first character. "2" passes, while "3", "02" and "-1" get the usage text.
    if (parsed->positional.size() > 1 ||
        (parsed->positional.size() == 1 &&
         (parsed->positional[0].size() != 1 || parsed->positional[0][0] < '0' ||
          parsed->positional[0][0] > '2'))) {
        context.Err() << "usage: tarvelonctl slot [--json] [0|1|2]\n";
        return kExitSetup;
    }
    // The digit's distance from '0' is the slot number, so '2' gives 2. With no word, wanted stays
    // empty and the command just shows the slot.
    if (parsed->positional.size() == 1)
        wanted = parsed->positional[0][0] - '0';
    int exitCode = kExitOk;
    device::DeviceLink* link = context.AttachedKeyboard(exitCode);
    if (!link)
        return exitCode;
    if (wanted) {
        // Noted for a change alone, so showing the slot makes no running program refresh. It comes
        // before the write because a failed call may still have had an effect.
        context.NoteChange(session::kChangedSlot);
        const int result = link->SetActiveProfile(*wanted);
        if (result != device::LINK_OK) {
            context.Err() << "tarvelonctl: the keyboard did not take slot " << *wanted << " ("
                          << device::LinkResultName(result) << ")\n";
            return kExitDevice;
        }
    }
    // Read back from the keyboard, not from the link's cache: what it says is the answer.
    device::DeviceInfo info;
    if (link->CmdReadInfo(info) != device::LINK_OK) {
        context.Err() << "tarvelonctl: the keyboard did not tell its active slot\n";
        return kExitDevice;
    }
    const int active = info.ActiveProfile();
    // An accepted command is not taken as proof. If slot 2 was asked for and the keyboard reports
    // 1, the command fails with the device code.
    if (wanted && active != *wanted) {
        context.Err() << "tarvelonctl: the keyboard stayed on slot " << active << "\n";
        return kExitDevice;
    }
    if (parsed->json)
        context.Out()
            << QJsonDocument(QJsonObject{{"activeSlot", active}}).toJson(QJsonDocument::Compact).toStdString()
            << "\n";
    else
        context.Out() << "Active slot: " << active << "\n";
    return kExitOk;
}

} // namespace tarvelon::tools
