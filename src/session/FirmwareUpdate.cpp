/*
 * Compares the keyboard's firmware version with the shipped package's and starts that package on a
 * Yes, and separately carries out the update dialog's actions. The version check keeps no state
 * and reports its result as a VersionOffer. In the model, ChooseFile stores a path that Update
 * consumes: it checks the file, switches the keyboard to boot mode, then starts the package.
 * Backup does not touch that path.
 */
#include "session/FirmwareUpdate.h"

#include "device/DeviceInfo.h"
#include "device/DeviceLink.h"
#include "language/TextLookup.h"
#include "session/BackupFlow.h"
#include "session/KeyboardSession.h"

#include <chrono>
#include <system_error>
#include <thread>

namespace tarvelon::session {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ShippedPackageName(int languageIndex)
{
    switch (languageIndex) {
    case 0:
        return "Upgrade Package-Nivora-X1.exe";
    case 1:
        return "固件升级-Nivora-X1.exe";
    default:
        return {};
    }
}

uint16_t ReadFirmwareVersion(device::DeviceLink* link)
{
    if (link == nullptr)
        return 0;
    device::DeviceInfo info{};
    if (link->CmdReadInfo(info) != device::LINK_OK)
        return 0;
    return info.FirmwareVersion();
}

VersionOffer CheckFirmwareVersion(const VersionCheckServices& services)
{
    const uint16_t version = ReadFirmwareVersion(services.link);
    // Version 0 means the read failed, so an unreadable keyboard is never taken for an old one.
    // 0x0101 goes on to the question; 0x0102 and above stop here.
    if (version == 0 || version >= kPackageFirmwareVersion)
        return VersionOffer::NotOffered;
    std::this_thread::sleep_for(10ms);
    const platform::PromptAnswer answer = services.prompt.Show(services.texts.Text("UPDATE_VISION"), "",
                                                               platform::PromptButtons::YesNoDefaultNo);
    if (answer != platform::PromptAnswer::Yes)
        return VersionOffer::Declined;
    std::this_thread::sleep_for(10ms);
    const std::string package = ShippedPackageName(services.languageIndex);
    if (package.empty())
        return VersionOffer::NothingToStart;
    services.shell.Open(package, kShippedPackageParameters, services.helpFolder.string(), true);
    return VersionOffer::Started;
}

UpdateModel::UpdateModel(Services services) : m_services(std::move(services)) {}

void UpdateModel::ChooseFile()
{
    const std::optional<std::string> chosen = m_services.dialogs.OpenFile({
        .filter = "MyType Files (*.exe)|*.exe||",
        .defaultExtension = "exe",
        .initialFile = "*.exe",
        .initialFolder = m_services.packageFolder.string(),
        .askOverwrite = false,
    });
    m_updateFile = chosen.value_or("");
}

bool UpdateModel::Update()
{
    // With an error code the file check does not throw: a path that cannot be examined counts as
    // no file.
    std::error_code ec;
    // Only a package file is worth putting the keyboard into boot mode for.
    if (m_updateFile.empty() || !fs::is_regular_file(m_updateFile, ec)) {
        Say("UPDATE_NO_FILE");
        return false;
    }
    device::DeviceLink* link = m_services.session.Link();
    // Success is 1 here, not LINK_OK. On failure the chosen file is kept, so Update can be tried
    // again without choosing anew.
    if (link == nullptr || link->CmdEnterBoot() != 1) {
        Say("UPDATE_NO_BOOT");
        return false;
    }
    // Copied first because the member is emptied before the start; once boot mode is entered the
    // choice is used up, whether or not the package runs.
    const std::string package = m_updateFile;
    m_updateFile.clear();
    // The package starts in the Package folder, the folder the dialog worked in.
    if (m_services.shell.Open(package, "", m_services.packageFolder.string(), true) > 32)
        return true;
    // As with ShellExecute, results up to 32 are errors. The keyboard has already accepted the
    // boot command by now, and another attempt needs ChooseFile first.
    Say("UPDATE_CANNOT_RUN");
    return false;
}

void UpdateModel::CancelUpdate()
{
    m_updateFile.clear();
}

void UpdateModel::Backup()
{
    switch (BackupWithDialog(m_services.session, m_services.dialogs)) {
    case BackupOutcome::Cancelled:
        break;
    case BackupOutcome::Written:
        Say("UPDATE_BACKUP_OK");
        break;
    case BackupOutcome::Failed:
        Say("UPDATE_BACKUP_FAILED");
        break;
    }
}

void UpdateModel::Say(const char* key)
{
    m_services.prompt.Show(m_services.texts.Text(key), "", platform::PromptButtons::Ok);
}

} // namespace tarvelon::session
