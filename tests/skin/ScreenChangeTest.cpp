// A skinned dialog moved between screens of scale 1 and 2 repaints with the
// pictures of the screen it is on: its background and its buttons' faces.
#include "SkinTestSupport.h"
#include "skin/BaseDialog.h"
#include "skin/PngButton.h"
#include "skin/SkinSurfaces.h"

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace tarvelon::skin {
namespace {

using tarvelon::testing::FramedPicture;
using tarvelon::testing::SkinFolder;

// The offscreen platform's description of the desktop, read when the test
// application starts.
QString DesktopFile()
{
    return QDir::temp().filePath(
        QStringLiteral("tarvelon-two-screens-%1.json").arg(QCoreApplication::applicationPid()));
}

// Before the test application exists: an offscreen desktop of two screens side
// by side, the second at twice the first's logical resolution.
bool TwoScreens()
{
    const QString path = DesktopFile();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    file.write(R"({"screens": [
        {"name": "one", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96},
        {"name": "two", "x": 800, "y": 0, "width": 800, "height": 600, "logicalDpi": 192, "logicalBaseDpi": 96}
    ]})");
    file.close();
    // Gone at the end of the run, the test listing that runs no test included.
    std::atexit([] { QFile::remove(DesktopFile()); });
    return qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
}
const bool kTwoScreens = TwoScreens();

constexpr QRgb kOne = qRgb(10, 20, 30);
constexpr QRgb kTwo = qRgb(200, 100, 50);
constexpr QRgb kFaceOne = qRgb(0, 0, 255);
constexpr QRgb kFaceTwo = qRgb(0, 255, 0);

TEST(ScreenChange, DialogFollowsTheScaleOfItsScreen)
{
    ASSERT_TRUE(kTwoScreens);
    tarvelon::testing::TestApp();
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    ASSERT_EQ(screens[0]->devicePixelRatio(), 1.0);
    ASSERT_EQ(screens[1]->devicePixelRatio(), 2.0);

    SkinFolder folder;
    // Each density in a colour of its own, so the pixels tell which one shows.
    folder.WritePicture("back.bmp", FramedPicture(40, 30, 0, kOne, 0));
    folder.WritePicture("back@2x.bmp", FramedPicture(80, 60, 0, kTwo, 0));
    folder.WritePicture("face.bmp", FramedPicture(40, 30, 0, kFaceOne, 0));
    folder.WritePicture("face@2x.bmp", FramedPicture(80, 60, 0, kFaceTwo, 0));
    folder.WriteText("Dlg.ini", "[SCREEN]\nMain=back.bmp\n[BUTTONINFO]\nB=11,11,10,10\n");

    CBaseDialog dialog(131, folder.Path("Dlg.ini"));
    dialog.move(100, 100);
    dialog.show();
    ASSERT_TRUE(dialog.windowHandle());
    ASSERT_EQ(dialog.screen(), screens[0]);
    SurfaceCache cache;
    auto* button = new CPngButton(&dialog);
    const Surface face = cache.Get(131, folder.Path("face.bmp"), dialog.ClientSize());
    button->Bind(dialog.Skin(), "BUTTONINFO", "B", {face, face, face, face, face});
    button->show();

    // The background's corner and a pixel of the button, in device pixels.
    const auto expectShows = [&](double ratio, QRgb background, QRgb faceColour) {
        const QImage shot = dialog.grab().toImage();
        EXPECT_EQ(shot.devicePixelRatio(), ratio);
        EXPECT_EQ(shot.pixel(1, 1), background) << ratio;
        EXPECT_EQ(shot.pixel(static_cast<int>(13 * ratio), static_cast<int>(13 * ratio)), faceColour)
            << ratio;
    };
    EXPECT_EQ(dialog.ClientSize(), QSize(40, 30));
    expectShows(1.0, kOne, kFaceOne);

    dialog.windowHandle()->setScreen(screens[1]);
    dialog.move(900, 100);
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog.devicePixelRatioF(), 2.0);
    // The size in logical pixels is the window system's to keep (the offscreen
    // one keeps the device pixels instead); the pictures are the dialog's.
    EXPECT_EQ(dialog.Background().devicePixelRatio(), 2.0);
    EXPECT_EQ(dialog.ClientSize(), QSize(40, 30));
    expectShows(2.0, kTwo, kFaceTwo);

    dialog.windowHandle()->setScreen(screens[0]);
    dialog.move(100, 100);
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog.devicePixelRatioF(), 1.0);
    expectShows(1.0, kOne, kFaceOne);
}

} // namespace
} // namespace tarvelon::skin
