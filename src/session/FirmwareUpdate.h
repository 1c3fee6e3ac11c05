// Handing the keyboard over to a firmware upgrade package, without a widget:
// the version check that offers the package shipped beside the program, and
// the update dialog's model (pick a package, back up, enter boot mode, start
// the package). The packages themselves write the firmware.
#pragma once

#include "platform/Prompts.h"
#include "platform/ShellOpen.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tarvelon::device {
class DeviceLink;
}
namespace tarvelon::language {
class TextLookup;
}

namespace tarvelon::session {

class KeyboardSession;

// The firmware the shipped package installs: older keyboards are offered it.
inline constexpr uint16_t kPackageFirmwareVersion = 0x0102;
// Given to the shipped package so that it knows who started it.
inline constexpr const char* kShippedPackageParameters = "In the upgrade";

// The shipped package's file name for a language index (0 English, 1
// Chinese); empty for any other index.
std::string ShippedPackageName(int languageIndex);

// The keyboard's firmware version from its device information block; 0 when
// it cannot be read (or no link exists).
uint16_t ReadFirmwareVersion(device::DeviceLink* link);

enum class VersionOffer { NotOffered, Declined, Started, NothingToStart };

struct VersionCheckServices
{
    device::DeviceLink* link;
    platform::Prompt& prompt;
    platform::Shell& shell;
    const language::TextLookup& texts;
    std::filesystem::path helpFolder;
    int languageIndex = 0;
};

// After the window's Open action: a keyboard older than the shipped package
// is offered it ("UPDATE_VISION", Yes/No). Yes starts the package from the
// Help folder; the caller ends the program on Declined.
VersionOffer CheckFirmwareVersion(const VersionCheckServices& services);

// The update dialog's model. It lives as long as the main window: the chosen
// package survives closing the dialog by its frame or Escape.
class UpdateModel
{
public:
    struct Services
    {
        KeyboardSession& session;
        platform::FileDialogs& dialogs;
        platform::Prompt& prompt;
        platform::Shell& shell;
        const language::TextLookup& texts;
        std::filesystem::path packageFolder;
    };

    explicit UpdateModel(Services services);

    // Open: an open dialog in the Package folder; the update file becomes the
    // chosen path, or empty when cancelled.
    void ChooseFile();
    // Update: true when the package started and the dialog closes; otherwise
    // the reason was shown and the dialog stays.
    bool Update();
    // Cancel update: forgets the chosen package.
    void CancelUpdate();
    // Backup with its result box (a cancelled save dialog shows nothing).
    void Backup();

    const std::string& UpdateFile() const { return m_updateFile; }

private:
    void Say(const char* key);

    Services m_services;
    std::string m_updateFile;
};

} // namespace tarvelon::session
