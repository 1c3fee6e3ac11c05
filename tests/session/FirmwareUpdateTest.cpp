// The firmware version check and the update dialog's model: when the shipped
// package is offered and which one starts, and every way Update can fail
// while the dialog stays.
#include "session/FirmwareUpdate.h"

#include "SessionFixture.h"
#include "device/DeviceLink.h"

#include <fstream>

namespace tarvelon::session {
namespace {

namespace fs = std::filesystem;

// Runs the version check and the update dialog's model on a live session whose keyboard is a model
// in the process. The fixture starts the session for every test and holds a shell that records
// launches and file dialogs that answer from a queue, where an empty queue acts as a cancel. A
// test sets up firmware, answers or failures first, then calls Check, Update or Backup and
// compares the prompts, shell calls and boot requests. Answers must be queued before the call that
// uses them. The parameterised suites derive from the fixture to run one body over a table.
class FirmwareUpdateTest : public SessionFixture
{
protected:
    FirmwareUpdateTest()
    {
        StartSession();
        // A sibling of the user folder. It has to exist before a test runs, because MakePackage
        // and the backup test write straight into it.
        packageFolder = paths.userFolder.parent_path() / "Package";
        fs::create_directories(packageFolder);
    }

    void SetFirmware(uint16_t version)
    {
        // Only the two version bytes at offset 8 change. The rest of the block is loaded back as
        // dumped, so other fields, such as the active slot at byte 10, keep their values.
        std::vector<uint8_t> info = keyboard.model.Dump({vkbd::AreaKind::Info});
        testing::PutU16(info, 8, version);
        ASSERT_TRUE(keyboard.model.Load({vkbd::AreaKind::Info}, info));
    }

    VersionOffer Check(int languageIndex = 0)
    {
        return CheckFirmwareVersion({.link = session->Link(),
                                     .prompt = prompt,
                                     .shell = shell,
                                     .texts = texts,
                                     .helpFolder = "/opt/tarvelon/Help",
                                     .languageIndex = languageIndex});
    }

    UpdateModel MakeUpdateModel()
    {
        return UpdateModel({.session = *session,
                            .dialogs = dialogs,
                            .prompt = prompt,
                            .shell = shell,
                            .texts = texts,
                            .packageFolder = packageFolder});
    }

    fs::path MakePackage()
    {
        const fs::path package = packageFolder / "upgrade.exe";
        // The temporary stream closes at the end of this statement, so the package is complete on
        // disk before its path is returned. Its content is never run, as the shell only records
        // the call.
        std::ofstream(package) << "MZ";
        return package;
    }

    platform::RecordingShell shell;
    platform::ScriptedFileDialogs dialogs;
    fs::path packageFolder;
};

struct VersionCase
{
    const char* name;
    uint16_t version;
    bool offered;
};

class VersionCheckTest : public FirmwareUpdateTest, public ::testing::WithParamInterface<VersionCase>
{};

TEST_P(VersionCheckTest, OffersThePackageOnlyToOlderFirmware)
{
    // No answer is queued, so an offered package ends as Declined. The count of shown prompts then
    // proves that the question was asked, and the empty shell log that nothing started without a
    // Yes.
    SetFirmware(GetParam().version);
    EXPECT_EQ(Check(), GetParam().offered ? VersionOffer::Declined : VersionOffer::NotOffered);
    EXPECT_EQ(Shown().size(), GetParam().offered ? 1u : 0u);
    EXPECT_TRUE(shell.Calls().empty());
}

// The limit lies between 0x0101, which gets the offer, and 0x0102, which does not. Version 0 is
// numerically older still but counts as unknown, so a plain less-than comparison would fail the
// last row.
INSTANTIATE_TEST_SUITE_P(Versions, VersionCheckTest,
                         ::testing::Values(VersionCase{"Older", 0x0101, true},
                                           VersionCase{"Current", 0x0102, false},
                                           VersionCase{"Newer", 0x0200, false},
                                           VersionCase{"Unknown", 0x0000, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(FirmwareUpdateTest, UnreadableDeviceInformationOffersNothing)
{
    // An old version would normally bring the offer, so only the failed read below can explain its
    // absence.
    SetFirmware(0x0101);
    keyboard.refuse = static_cast<int>(device::CommandCode::ReadInfo);
    EXPECT_EQ(Check(), VersionOffer::NotOffered);
    // Accept all commands again, so that the second half tests the unplugged keyboard and not the
    // refusal.
    keyboard.refuse = -1;
    keyboard.Unplug();
    // The session learns of the removal through its event loop. Checking before the count reaches
    // 0 could still find the keyboard attached.
    ASSERT_TRUE(testing::PumpUntil([&] { return session->DeviceCount() == 0; }));
    EXPECT_EQ(Check(), VersionOffer::NotOffered);
    EXPECT_TRUE(Shown().empty());
}

struct PackageCase
{
    const char* name;
    int languageIndex;
    const char* package; // empty: nothing starts
};

class ShippedPackageTest : public FirmwareUpdateTest, public ::testing::WithParamInterface<PackageCase>
{};

TEST_P(ShippedPackageTest, YesStartsThePackageOfTheLanguageFromTheHelpFolder)
{
    SetFirmware(0x0101);
    prompt.QueueAnswer(platform::PromptAnswer::Yes);
    const VersionOffer offer = Check(GetParam().languageIndex);
    EXPECT_EQ(prompt.ShownBoxes().at(0).text, "text:UPDATE_VISION");
    EXPECT_EQ(prompt.ShownBoxes().at(0).buttons, platform::PromptButtons::YesNoDefaultNo);
    const std::vector<platform::RecordingShell::Call> calls = shell.Calls();
    // The question is asked and answered Yes for this language too, but with no package for it the
    // shell must not be called.
    if (std::string(GetParam().package).empty()) {
        EXPECT_EQ(offer, VersionOffer::NothingToStart);
        EXPECT_TRUE(calls.empty());
        return;
    }
    EXPECT_EQ(offer, VersionOffer::Started);
    // Fatal on purpose, as the lines below index the first call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, GetParam().package);
    EXPECT_EQ(calls[0].parameters, "In the upgrade");
    EXPECT_EQ(calls[0].workingFolder, "/opt/tarvelon/Help");
    EXPECT_TRUE(calls[0].show);
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedPackageTest,
                         ::testing::Values(PackageCase{"English", 0, "Upgrade Package-Nivora-X1.exe"},
                                           PackageCase{"Chinese", 1, "固件升级-Nivora-X1.exe"},
                                           PackageCase{"Other", 2, ""}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(FirmwareUpdateTest, OpenPicksAPackageInThePackageFolderAndCancelEmptiesIt)
{
    UpdateModel model = MakeUpdateModel();
    dialogs.QueueOpenAnswer("/somewhere/pkg.exe");
    model.ChooseFile();
    EXPECT_EQ(model.UpdateFile(), "/somewhere/pkg.exe");
    const platform::FileDialogs::Options options = dialogs.ShownDialogs().at(0).options;
    EXPECT_EQ(options.filter, "MyType Files (*.exe)|*.exe||");
    EXPECT_EQ(options.defaultExtension, "exe");
    EXPECT_EQ(options.initialFile, "*.exe");
    EXPECT_EQ(options.initialFolder, packageFolder.string());
    // Nothing is queued for this second dialog, so it is cancelled, and the path picked before
    // must not survive.
    model.ChooseFile();
    EXPECT_EQ(model.UpdateFile(), "");
}

TEST_F(FirmwareUpdateTest, UpdateEntersBootModeStartsThePackageAndCloses)
{
    UpdateModel model = MakeUpdateModel();
    const fs::path package = MakePackage();
    dialogs.QueueOpenAnswer(package.string());
    model.ChooseFile();
    EXPECT_TRUE(model.Update());
    EXPECT_EQ(keyboard.model.BootRequests(), 1u);
    ASSERT_EQ(shell.Calls().size(), 1u);
    EXPECT_EQ(shell.Calls()[0].file, package.string());
    EXPECT_EQ(shell.Calls()[0].parameters, "");
    // A successful start also clears the choice, so another Update would need a new pick.
    EXPECT_EQ(model.UpdateFile(), "");
    EXPECT_TRUE(Shown().empty());
}

struct UpdateFailure
{
    const char* name;
    bool choosePackage;
    bool unplug;
    int shellResult;
    const char* message;
    // Tells how far Update got: 0 means it stopped before the boot command, 1 that the keyboard
    // had already been sent to boot mode when the failure came.
    unsigned bootRequests;
};

class UpdateFailureTest : public FirmwareUpdateTest, public ::testing::WithParamInterface<UpdateFailure>
{};

TEST_P(UpdateFailureTest, ShowsWhyAndStays)
{
    const UpdateFailure& c = GetParam();
    UpdateModel model = MakeUpdateModel();
    if (c.choosePackage) {
        dialogs.QueueOpenAnswer(MakePackage().string());
        model.ChooseFile();
    }
    if (c.unplug) {
        keyboard.Unplug();
        // Without this wait Update could run while the session still counts the keyboard.
        ASSERT_TRUE(testing::PumpUntil([&] { return session->DeviceCount() == 0; }));
    }
    shell.SetResult(c.shellResult);
    EXPECT_FALSE(model.Update());
    EXPECT_EQ(Shown(), (std::vector<std::string>{c.message}));
    EXPECT_EQ(keyboard.model.BootRequests(), c.bootRequests);
}

// Each row breaks one step and leaves the earlier ones working, which fixes the order: file, boot
// mode, shell. In the last row the keyboard has accepted the boot request before the shell fails,
// hence the count of 1.
INSTANTIATE_TEST_SUITE_P(
    Failures, UpdateFailureTest,
    ::testing::Values(UpdateFailure{"NoFile", false, false, platform::kShellOk, "text:UPDATE_NO_FILE", 0},
                      UpdateFailure{"KeyboardUnplugged", true, true, platform::kShellOk,
                                    "text:UPDATE_NO_BOOT", 0},
                      UpdateFailure{"ShellCannotStart", true, false, platform::kShellNoAssociation,
                                    "text:UPDATE_CANNOT_RUN", 1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FirmwareUpdateTest, AFolderIsNoPackage)
{
    UpdateModel model = MakeUpdateModel();
    // The folder exists, so a check for mere existence would accept it and send the keyboard to
    // boot mode for nothing.
    dialogs.QueueOpenAnswer(packageFolder.string());
    model.ChooseFile();
    EXPECT_FALSE(model.Update());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"text:UPDATE_NO_FILE"}));
    EXPECT_EQ(keyboard.model.BootRequests(), 0u);
}

TEST_F(FirmwareUpdateTest, BackupReportsItsResultButNotACancel)
{
    UpdateModel model = MakeUpdateModel();
    // Cancelled, as no answer is queued yet. It adds no message, which is why three backups leave
    // only two below.
    model.Backup();
    dialogs.QueueSaveAnswer((packageFolder / "b.fwc").string());
    model.Backup();
    // The parent folder is never created, so the backup file cannot be written there.
    dialogs.QueueSaveAnswer((packageFolder / "missing" / "b.fwc").string());
    model.Backup();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"text:UPDATE_BACKUP_OK", "text:UPDATE_BACKUP_FAILED"}));
    EXPECT_TRUE(fs::exists(packageFolder / "b.fwc"));
}

} // namespace
} // namespace tarvelon::session
