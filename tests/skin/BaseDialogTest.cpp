/*
 * Checks how a skinned dialog opens, shapes itself, paints, routes button clicks, follows a drag
 * and closes. A test writes an ini and its pictures into a temporary skin folder, builds a dialog
 * on that ini, then opens it with InitDialog or show; the skin has to be on disk or prefetched by
 * then. A skin that cannot be loaded reports through a process-wide hook, which the fixture points
 * at its own list of exit codes. Clicks reach a recording subclass that notes the ids before the
 * dialog acts on them.
 */
#include "skin/BaseDialog.h"

#include "SkinTestSupport.h"
#include "skin/PngButton.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QMouseEvent>

#include <gtest/gtest.h>

namespace tarvelon::skin {
namespace {

using tarvelon::testing::FramedPicture;
using tarvelon::testing::SkinFolder;

constexpr QRgb kWhite = qRgb(255, 255, 255);

class RecordingDialog : public CBaseDialog
{
public:
    using CBaseDialog::CBaseDialog;
    std::vector<int> commands;

protected:
    void OnCommand(int id) override
    {
        // Noted before the base class runs, so an id that closes the dialog is recorded too;
        // without the base call, OK and Cancel would close nothing.
        commands.push_back(id);
        CBaseDialog::OnCommand(id);
    }
};

class BaseDialogSkin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is built.
        tarvelon::testing::TestApp();
        CBaseDialog::SetEndProcessHook([this](int code) { m_exitCodes.push_back(code); });
    }
    // The hook captures the fixture and is held outside it, so it has to go before the fixture
    // does.
    void TearDown() override { CBaseDialog::SetEndProcessHook({}); }

    SkinFolder m_folder;
    // Stays empty as long as the skins load.
    std::vector<int> m_exitCodes;
};

TEST_F(BaseDialogSkin, MaskBorderOfWhiteIsOutsideTheWindow)
{
    m_folder.WritePicture("back.bmp", FramedPicture(80, 60, 0, qRgb(30, 60, 90), 0));
    m_folder.WritePicture("shape.bmp", FramedPicture(80, 60, 5, qRgb(0, 0, 0), kWhite));
    m_folder.WriteText("Dlg.ini", "[SCREEN]\nMain=back.bmp\nMask=shape.bmp\n");
    RecordingDialog dialog(131, m_folder.Path("Dlg.ini"));
    ASSERT_TRUE(dialog.InitDialog());
    EXPECT_TRUE(m_exitCodes.empty());
    EXPECT_EQ(dialog.size(), QSize(80, 60));
    // The 5-pixel white frame of the mask is cut off on each side: 80 - 2 * 5 = 70 wide and 60 - 2
    // * 5 = 50 high, starting at (5, 5).
    EXPECT_EQ(dialog.mask(), QRegion(5, 5, 70, 50));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
}

// The pictures prefetched for a skin are the ones its dialog opens with.
TEST_F(BaseDialogSkin, PrefetchedBackgroundAndMaskAreTheOnesShown)
{
    m_folder.WritePicture("back.bmp", FramedPicture(80, 60, 0, qRgb(30, 60, 90), 0));
    m_folder.WritePicture("shape.bmp", FramedPicture(80, 60, 5, qRgb(0, 0, 0), kWhite));
    m_folder.WriteText("Dlg.ini", "[SCREEN]\nMain=back.bmp\nMask=shape.bmp\n");
    CBaseDialog::PrefetchPictures(m_folder.Path("Dlg.ini"), 1.0);
    // Gone before the dialog opens: only the prefetch can have read them.
    std::filesystem::remove(m_folder.Path("back.bmp"));
    std::filesystem::remove(m_folder.Path("shape.bmp"));
    RecordingDialog dialog(131, m_folder.Path("Dlg.ini"));
    // The ini is still on disk, but a dialog that went back to it for the pictures would fail
    // here, as in the BackgroundFileMissing case.
    ASSERT_TRUE(dialog.InitDialog());
    EXPECT_TRUE(m_exitCodes.empty());
    EXPECT_EQ(dialog.Background().pixel(40, 30), qRgb(30, 60, 90));
    EXPECT_EQ(dialog.mask(), QRegion(5, 5, 70, 50));
}

TEST_F(BaseDialogSkin, WithoutMaskTheBackgroundShapesTheWindow)
{
    m_folder.WritePicture("back.bmp", FramedPicture(40, 30, 3, qRgb(200, 10, 10), kWhite));
    m_folder.WriteText("Dlg.ini", "[SCREEN]\nMain=back.bmp\n");
    RecordingDialog dialog(131, m_folder.Path("Dlg.ini"));
    ASSERT_TRUE(dialog.InitDialog());
    // With no Mask key the background's own white frame is cut: 40 - 2 * 3 = 34 by 30 - 2 * 3 =
    // 24.
    EXPECT_EQ(dialog.mask(), QRegion(3, 3, 34, 24));
}

TEST_F(BaseDialogSkin, BackgroundPaintedUnscaled)
{
    m_folder.WritePicture("back.bmp", tarvelon::testing::PositionPicture(64, 48, 77));
    m_folder.WriteText("Dlg.ini", "[SCREEN]\nMain=back.bmp\n");
    RecordingDialog dialog(131, m_folder.Path("Dlg.ini"));
    ASSERT_TRUE(dialog.InitDialog());
    const QImage shown = dialog.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(64, 48));
    for (const QPoint p : {QPoint(0, 0), QPoint(63, 47), QPoint(20, 31)}) {
        // Each pixel encodes its position, so (20, 31) must read red 20, green 31, blue 77; a
        // shift or a rescale would show as another colour. The AND drops the alpha byte.
        EXPECT_EQ(shown.pixel(p) & 0xFFFFFF, qRgb(p.x(), p.y(), 77) & 0xFFFFFF);
    }
}

struct MissingCase
{
    const char* name;
    const char* ini;
    // True for the mask cases: the background has to load for the failure to come from the mask.
    bool writeBackground;
};

class BaseDialogMissing : public BaseDialogSkin, public ::testing::WithParamInterface<MissingCase>
{};

TEST_P(BaseDialogMissing, EndsThroughTheHookWithOneLine)
{
    if (GetParam().writeBackground) {
        m_folder.WritePicture("back.bmp", FramedPicture(10, 10, 0, 0, 0));
    }
    // Has the first two letters of a bitmap file but no valid header after them, so the file is
    // found and the decoding fails.
    m_folder.WriteText("broken.bmp", "BM but not really a bitmap");
    m_folder.WriteText("Dlg.ini", GetParam().ini);
    RecordingDialog dialog(131, m_folder.Path("Dlg.ini"));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(dialog.InitDialog());
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The hook ran exactly once, with code 0.
    EXPECT_EQ(m_exitCodes, std::vector<int>{0});
    ASSERT_FALSE(err.empty());
    // The first line break is also the last character, so exactly one line was written.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    // Holds for the mask cases as well: a background that did load is not kept when the mask
    // fails.
    EXPECT_TRUE(dialog.Background().isNull());
}

const MissingCase kMissingCases[] = {
    {"NoMainKey", "[SCREEN]\n", false},
    {"BackgroundFileMissing", "[SCREEN]\nMain=back.bmp\n", false},
    {"BackgroundUndecodable", "[SCREEN]\nMain=broken.bmp\n", false},
    {"MaskFileMissing", "[SCREEN]\nMain=back.bmp\nMask=gone.bmp\n", true},
    {"MaskUndecodable", "[SCREEN]\nMain=back.bmp\nMask=broken.bmp\n", true},
};

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Skins, BaseDialogMissing, ::testing::ValuesIn(kMissingCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(BaseDialogSkin, RegisteredButtonsRouteCommandsById)
{
    m_folder.WritePicture("back.bmp", FramedPicture(100, 100, 0, 0, 0));
    m_folder.WriteText("Dlg.ini", "[SCREEN]\nMain=back.bmp\n");
    RecordingDialog dialog(131, m_folder.Path("Dlg.ini"));
    ASSERT_TRUE(dialog.InitDialog());
    auto* add = new CPngButton(&dialog);
    auto* replaced = new CPngButton(&dialog);
    auto* replacement = new CPngButton(&dialog);
    dialog.AddControl(1010, add);
    dialog.AddControl(1011, replaced);
    // Registering an id a second time replaces the button behind it; the first button still exists
    // and can be clicked.
    dialog.AddControl(1011, replacement);
    EXPECT_EQ(dialog.Control(1010), add);
    EXPECT_EQ(dialog.Control(1011), replacement);
    EXPECT_EQ(dialog.Control(4242), nullptr);

    add->click();
    replaced->click(); // no longer registered: no command
    replacement->click();
    // Three clicks give two commands; had the replaced button kept its route, 1011 would appear
    // twice.
    EXPECT_EQ(dialog.commands, (std::vector<int>{1010, 1011}));
}

TEST_F(BaseDialogSkin, DraggingTheBackgroundMovesTheWindow)
{
    m_folder.WritePicture("back.bmp", FramedPicture(120, 80, 0, 0, 0));
    m_folder.WriteText("Dlg.ini", "[SCREEN]\nMain=back.bmp\n");
    RecordingDialog dialog(131, m_folder.Path("Dlg.ini"));
    dialog.move(200, 150);
    dialog.show();
    // Read back after show, since the window system may place the window elsewhere than asked.
    const QPoint start = dialog.pos();
    const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // The global position is worked out from where the window is at this moment, so the same
        // local point maps elsewhere once the window has moved.
        QMouseEvent event(type, QPointF(local), QPointF(dialog.mapToGlobal(local)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&dialog, &event);
    };
    // The window system moves the window where it can; elsewhere the dialog follows the mouse.
    send(QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    // After a move by (30, 20) the mouse is over local (10, 10) again, the point where the drag
    // took hold.
    send(QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 20));
    // A right-button drag moves nothing.
    send(QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, QPoint(60, 60), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 20));
}

TEST_F(BaseDialogSkin, OkAndCancelReleaseTheSkinAndCloseWithTheirResult)
{
    m_folder.WritePicture("back.bmp", FramedPicture(50, 50, 0, 0, 0));
    m_folder.WriteText("Dlg.ini", "[SCREEN]\nMain=back.bmp\n");
    for (const int id : {1, 2}) {
        RecordingDialog dialog(131, m_folder.Path("Dlg.ini"));
        auto* button = new CPngButton(&dialog);
        dialog.AddControl(id, button);
        // Opens the skin without a call to InitDialog from the test.
        dialog.show();
        ASSERT_FALSE(dialog.Background().isNull());
        button->click();
        EXPECT_TRUE(dialog.Background().isNull());
        EXPECT_TRUE(dialog.MaskPicture().isNull());
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), id == 1 ? QDialog::Accepted : QDialog::Rejected);
        // The next opening reads the skin again.
        dialog.show();
        EXPECT_FALSE(dialog.Background().isNull());
    }
}

} // namespace
} // namespace tarvelon::skin
