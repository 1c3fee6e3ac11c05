// skinview: screenshots of every skinned dialog, drawn by the skin engine from
// the shipped skin, for reviewing the skin and for the documentation.
#include "DialogShots.h"
#include "skin/BaseDialog.h"

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QString outDir;
    QString skinDir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Skins"));
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--out") == 0) {
            outDir = QString::fromLocal8Bit(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--skin") == 0) {
            skinDir = QString::fromLocal8Bit(argv[i + 1]);
        }
    }
    if (outDir.isEmpty() || argc % 2 == 0) {
        std::fputs("usage: skinview --out DIR [--skin SKIN_DIR]\n"
                   "  writes PNG screenshots of the skinned dialogs into DIR\n"
                   "  (the skin defaults to the Skins folder beside skinview)\n",
                   stderr);
        return 2;
    }
    // A missing skin picture must not end this tool silently: report and go on.
    tarvelon::skin::CBaseDialog::SetEndProcessHook([](int) {});
    return tarvelon::skinview::SaveDialogShots(skinDir, outDir) ? 0 : 1;
}
