// tarvelonctl info: what the attached keyboard says about itself.
#include "Commands.h"

#include <cstdio>
#include <ostream>
#include <string>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tarvelon::tools {

namespace {

// 0x0102 -> "1.02": the high byte is the major version, the low byte the minor as two hex digits.
std::string VersionText(std::uint16_t version)
{
    // Both halves are printed in hex, and only the minor one is padded: 0x1A0B gives "1A.0B". The
    // longest result, "FF.FF", fits the buffer easily.
    char text[16];
    std::snprintf(text, sizeof text, "%X.%02X", version >> 8, version & 0xFFu);
    return text;
}

} // namespace

// Asks the keyboard once and builds either output from that one answer, so the text and JSON forms
// draw on the same fields.
int RunInfo(std::span<const std::string_view> args, ToolContext& context)
{
    const std::optional<ToolArgs> parsed = ParseToolArgs(args, kOptJson, "info", context);
    if (!parsed)
        return kExitSetup;
    if (!parsed->positional.empty()) {
        context.Err() << "tarvelonctl info: takes no arguments besides --json\n";
        return kExitSetup;
    }
    int exitCode = kExitOk;
    device::DeviceLink* link = context.AttachedKeyboard(exitCode);
    if (!link)
        return exitCode;

    device::DeviceInfo info;
    const int result = link->CmdReadInfo(info);
    // The keyboard can vanish between being found and being asked, so this result gets the same
    // message and exit code as one that was never attached, distinct from a keyboard that fails to
    // answer.
    if (result == device::LINK_NO_DEVICE) {
        context.Err() << "tarvelonctl: no Nivora-X1 keyboard is attached\n";
        return kExitNoKeyboard;
    }
    if (result != device::LINK_OK) {
        context.Err() << "tarvelonctl: the keyboard did not answer the information request ("
                      << device::LinkResultName(result) << ")\n";
        return kExitDevice;
    }

    // "0x" with four hex digits and the terminator takes seven of the eight bytes.
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", info.FirmwareVersion());
    std::ostream& out = context.Out();
    if (parsed->json) {
        QJsonArray modes;
        // Zero entries in the mode list are unused places and are left out: 1, 5, 0 becomes [1,
        // 5].
        for (std::uint8_t mode : info.ModeList())
            if (mode != 0)
                modes.append(int(mode));
        const QJsonObject object{
            {"firmwareVersion", QString::fromStdString(VersionText(info.FirmwareVersion()))},
            {"firmwareVersionCode", int(info.FirmwareVersion())},
            {"activeSlot", info.ActiveProfile()},
            {"macroCapacity", static_cast<qint64>(info.MacroCapacityBytes())},
            {"modes", modes}};
        // Indented JSON already ends with a line break, so none is added.
        out << QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
        return kExitOk;
    }
    out << "Firmware version: " << VersionText(info.FirmwareVersion()) << " (" << hex << ")\n";
    out << "Active slot:      " << info.ActiveProfile() << "\n";
    out << "Macro capacity:   " << info.MacroCapacityBytes() << " bytes\n";
    out << "Lighting modes:  ";
    int count = 0;
    // Zero entries are skipped here as well. The cast to int matters: a uint8_t sent to a stream
    // would print as a character, not a number. The count serves only to print "none" when no
    // entry was left.
    for (std::uint8_t mode : info.ModeList()) {
        if (mode == 0)
            continue;
        out << ' ' << int(mode);
        ++count;
    }
    out << (count == 0 ? " none" : "") << "\n";
    return kExitOk;
}

} // namespace tarvelon::tools
