// The program as `cmake --install` lays it out under a fresh prefix: every
// file in its place, and the installed links running the installed program
// folder against the virtual keyboard.
#include "ProgramFixture.h"

#include <QImage>

namespace {

namespace fs = std::filesystem;
using namespace tarvelon::testing;

// Desktop entries, metainfo and icons all carry this id in their file names, and the entries give
// it as their Icon value, so the cases build every such path from it.
const std::string kAppId = TARVELON_APP_ID;

// One install for the whole suite: the cases only read it.
fs::path g_prefix;

class InstallE2E : public ProgramFixture
{
protected:
    // Failure is only recorded here; SetUp then fails each case with the install log.
    static void SetUpTestSuite()
    {
        // The pid keeps runs at the same time apart. Clearing the folder first stops leftovers of
        // an earlier run from passing as freshly installed files.
        g_prefix = fs::temp_directory_path() / ("tarvelon-install-" + std::to_string(::getpid()));
        fs::remove_all(g_prefix);
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(TARVELON_CMAKE_COMMAND), {"--install", TARVELON_BINARY_DIR, "--prefix",
                                                               QString::fromStdString(g_prefix.string())});
        const bool finished = install.waitForFinished(120000);
        s_installLog = install.readAll().toStdString();
        // All three conditions count: after a timeout, a failed start or a crash the exit code
        // alone says nothing reliable.
        s_installed = finished && install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
    }

    static void TearDownTestSuite()
    {
        std::error_code ec;
        // With an error code a folder that can't be removed doesn't throw out of the teardown.
        fs::remove_all(g_prefix, ec);
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_installed) << s_installLog;
        ProgramFixture::SetUp();
        // Set after the base SetUp, so that the installed folder replaces whatever that put there.
        m_tools = g_prefix / "lib" / "tarvelon";
    }

    QProcess* StartInstalled(const char* link, const QStringList& arguments)
    {
        return Launch(g_prefix / "bin" / link, arguments);
    }

    // Static because gtest makes a new fixture object for each case, while the install runs once
    // before the first.
    static bool s_installed;
    static std::string s_installLog;
};

bool InstallE2E::s_installed = false;
std::string InstallE2E::s_installLog;

TEST_F(InstallE2E, EveryFileIsInItsPlace)
{
    // Relative to the prefix. A leading slash would make the path join drop the prefix and look at
    // the real system instead.
    const std::vector<std::string> files{
        "lib/tarvelon/Tarvelon",
        "lib/tarvelon/tarvelonctl",
        "lib/tarvelon/tarvelon-vkbd",
        "lib/tarvelon/libUsbBridge.so",
        "lib/tarvelon/Lang0409.ini",
        "lib/tarvelon/Lang0804.ini",
        "lib/tarvelon/Skins/Main.ini",
        "lib/tarvelon/Skins/UserDengColor_3.userd",
        "lib/tarvelon/Help/index.html",
        "lib/udev/rules.d/70-nivora-x1.rules",
        "share/applications/" + kAppId + ".desktop",
        "share/metainfo/" + kAppId + ".metainfo.xml",
        "etc/xdg/autostart/" + kAppId + ".desktop",
        "share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
        "share/doc/tarvelon/copyright",
        "share/doc/tarvelon/changelog.gz",
        "share/man/man1/tarvelon.1.gz",
        "share/man/man1/tarvelonctl.1.gz",
    };
    for (const std::string& file : files)
        EXPECT_TRUE(fs::is_regular_file(g_prefix / file)) << file;
    EXPECT_TRUE(fs::is_directory(g_prefix / "lib/tarvelon/Package"));
    for (const char* program : {"Tarvelon", "tarvelonctl", "tarvelon-vkbd"}) {
        // The bit for other users is what counts: mode 0755 passes, 0700 does not, though its
        // owner could still run it.
        const auto perms = fs::status(g_prefix / "lib/tarvelon" / program).permissions();
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << program;
    }
    // Nothing that only builds or tests belongs in the program folder.
    for (const char* stray : {"skingen", "skinview"})
        EXPECT_FALSE(fs::exists(g_prefix / "lib/tarvelon" / stray)) << stray;
}

TEST_F(InstallE2E, LinksOnThePathLeadIntoTheProgramFolder)
{
    const std::pair<const char*, const char*> links[] = {{"tarvelon", "Tarvelon"},
                                                         {"tarvelonctl", "tarvelonctl"}};
    for (const auto& [link, target] : links) {
        const fs::path path = g_prefix / "bin" / link;
        // Must stop the case here, since read_symlink throws on anything but a link.
        ASSERT_TRUE(fs::is_symlink(path)) << link;
        // Relative, so the prefix can move (a package's staging folder, DESTDIR).
        EXPECT_TRUE(fs::read_symlink(path).is_relative()) << link;
        // Both sides are resolved, so a temporary folder that is itself reached through a link
        // makes no difference.
        EXPECT_EQ(fs::canonical(path), fs::canonical(g_prefix / "lib/tarvelon" / target)) << link;
    }
}

TEST_F(InstallE2E, IconThemeHasEachSizeDrawnAtThatSize)
{
    for (const int size : {48, 64, 128, 256}) {
        // For 48 this is share/icons/hicolor/48x48/apps/ plus the id and .png.
        const fs::path icon = g_prefix / "share/icons/hicolor" /
                              (std::to_string(size) + "x" + std::to_string(size)) / "apps" /
                              (kAppId + ".png");
        const QImage image(QString::fromStdString(icon.string()));
        ASSERT_FALSE(image.isNull()) << icon;
        EXPECT_EQ(image.size(), QSize(size, size)) << icon;
        EXPECT_TRUE(image.hasAlphaChannel()) << icon;
    }
}

// Both desktop entries start the program through the installed link; the
// login entry keeps it in the notification area.
TEST_F(InstallE2E, DesktopEntriesRunTheInstalledLink)
{
    const std::pair<std::string, std::string> entries[] = {
        {"share/applications/" + kAppId + ".desktop", "Exec=tarvelon\n"},
        {"etc/xdg/autostart/" + kAppId + ".desktop", "Exec=tarvelon /Start\n"},
    };
    for (const auto& [entry, exec] : entries) {
        const std::string text = ReadWholeFile(g_prefix / entry);
        // The line breaks at both ends make this a whole-line match: "TryExec=tarvelon" does not
        // count, nor does "Exec=tarvelon /Start" for the menu entry.
        EXPECT_NE(text.find("\n" + exec), std::string::npos) << entry;
        // A bare name without folder or extension is looked up in the icon theme, where the
        // installed icons bear the same name.
        EXPECT_NE(text.find("\nIcon=" + kAppId + "\n"), std::string::npos) << entry;
    }
}

TEST_F(InstallE2E, InstalledToolReadsTheVirtualKeyboard)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* info = StartInstalled("tarvelonctl", {"info"});
    ASSERT_EQ(Finish(info), 0);
    const std::string out = info->readAllStandardOutput().toStdString();
    EXPECT_NE(out.find("Firmware version: "), std::string::npos) << out;
    EXPECT_NE(out.find("Active slot:"), std::string::npos) << out;
}

TEST_F(InstallE2E, InstalledProgramComesUpOnTheKeyboardAndKillEndsIt)
{
    ASSERT_TRUE(StartKeyboard());
    QProcess* program = StartInstalled("tarvelon", {});
    // Queries are answered by the running instance, so it has to listen before the first one.
    ASSERT_TRUE(WaitFor([&] { return Listening(program); })) << "the installed program never listened";
    EXPECT_TRUE(WaitFor([&] { return Query(program, kQueryShown) == 1; })) << "the window never came up";
    EXPECT_EQ(Query(program, kQueryKeyboardCount), 1);
    // A start that finds no keyboard could show a box; none may appear here.
    EXPECT_TRUE(Prompts().empty()) << Prompts();

    // The killer is a second process that must end well itself; only then is the first one, told
    // to quit by it, waited for.
    EXPECT_EQ(Finish(StartInstalled("tarvelon", {"/Kill"})), 0);
    EXPECT_EQ(Finish(program), 0);
}

} // namespace
