// skingen: writes the shipped skin (INI files, pictures, bitmaps, icons) from
// its layout table, checks a skin folder's INI files, or renders previews.
#include "SkinWriter.h"

#include <cstdio>
#include <cstring>

#include <QGuiApplication>

namespace {

int Usage()
{
    std::fputs("usage: skingen --out DIR | --icons DIR | --check DIR | --preview DIR\n"
               "  --out DIR      write the whole skin into DIR\n"
               "  --icons DIR    write the desktop icon theme's sizes of the program icon into DIR\n"
               "  --check DIR    exit 1 when DIR's skin INI files differ from the layout table\n"
               "  --preview DIR  write PNG previews of the skinned dialogs into DIR\n",
               stderr);
    return 2;
}

} // namespace

// Exit codes: 0 for success, 1 when --check finds a difference, and 2 for wrong usage or a failed
// write, so a build script can tell an outdated skin from a tool that could not do its work.
int main(int argc, char** argv)
{
    // One option and one folder make argc 3, since argv[0] counts too.
    if (argc != 3) {
        return Usage();
    }
    // Rendering needs fonts but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Qt chooses its platform plugin while the application object is constructed, so the
        // variable has to be set before that. A value the caller has set is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[2]);
    using namespace tarvelon::skingen;
    WriteResult result;
    if (std::strcmp(argv[1], "--out") == 0) {
        result = WriteSkin(dir);
    } else if (std::strcmp(argv[1], "--icons") == 0) {
        result = WriteThemeIcons(dir, QStringLiteral(TARVELON_APP_ID));
    } else if (std::strcmp(argv[1], "--check") == 0) {
        result = CheckSkinIniFiles(dir);
        if (!result.ok) {
            // No newline is added here, unlike the write failure below, so the check's message has
            // to end its own lines.
            std::fprintf(stderr, "skingen: %s", result.message.c_str());
            std::fputs("skingen: run skingen --out on the skin folder to regenerate it\n", stderr);
            return 1;
        }
        return 0;
    } else if (std::strcmp(argv[1], "--preview") == 0) {
        result = WritePreviews(dir);
    } else {
        return Usage();
    }
    if (!result.ok) {
        std::fprintf(stderr, "skingen: %s\n", result.message.c_str());
        return 2;
    }
    return 0;
}
