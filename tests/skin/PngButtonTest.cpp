/*
 * Exercises a skinned picture button from its ini entry to its painted pixels: placement, choice
 * of face, frame and text drawing, tooltip, clicks and keyboard focus. The test pictures encode
 * their own coordinates in red and green and a tag in blue, so one grab of the button reveals both
 * which surface was drawn and from which offset. The fixture supplies a small ini file, a parent
 * widget and an unbound button. Tests usually bind the button first and change its state
 * afterwards, because binding resets hover and pressed.
 */
#include "skin/PngButton.h"

#include "QtWaitFor.h"
#include "SkinTestSupport.h"
#include "skin/SkinPlacement.h"
#include "skin/SkinSurfaces.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QEnterEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

namespace tarvelon::skin {
namespace {

using tarvelon::testing::PositionPicture;
using tarvelon::testing::SkinFolder;

// Both sides stay below 256, so that an x or y position fits in one 8-bit colour channel. The
// FUNC_ADD rectangle, which ends at x 159 and y 59, lies inside this area.
constexpr QSize kClient(220, 120);

Surface MakeSurface(int tag)
{
    return std::make_shared<const SurfaceImage>(
        DrawSurface(PositionPicture(kClient.width(), kClient.height(), tag), kClient));
}

// Tags of the pictures: the blue channel tells which surface a pixel came from.
constexpr int kNormalTag = 10;
constexpr int kHoverTag = 20;
constexpr int kPressedTag = 30;
constexpr int kDisabledTag = 40;
constexpr int kOnTag = 50;
constexpr int kPairFirstTag = 60;
constexpr int kPairSecondTag = 70;

// The order is positional: normal, hover, pressed, disabled, on. FaceColours in the text tests
// follows the same order, with the on colour last.
FaceSurfaces StateSurfaces()
{
    return {MakeSurface(kNormalTag), MakeSurface(kHoverTag), MakeSurface(kPressedTag),
            MakeSurface(kDisabledTag), MakeSurface(kOnTag)};
}

// Delivers the enter event directly and synchronously, so hover does not depend on where the real
// pointer is. The button stays hovered until a Leave event or a new Bind.
void Hover(CPngButton& button)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&button, &enter);
}

class PngButtonFaces : public ::testing::Test
{
protected:
    // The application object has to exist before the first widget, and the ini text has to be
    // written before SkinIni is given its path.
    void SetUp() override
    {
        tarvelon::testing::TestApp();
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(kClient);
        m_folder.WriteText("Dlg.ini",
                           "[BUTTONINFO]\nFUNC_ADD=100,40,60,20\n[BUTTONINFO2]\nFRAME1=30,5,1,1\n");
        m_ini = std::make_unique<SkinIni>(m_folder.Path("Dlg.ini"));
        m_button = new CPngButton(m_parent.get());
    }

    // The blue tag of the surface the button shows, after checking that the whole
    // block is the one that starts one pixel up and left of the rectangle.
    int ShownTag(QPoint imageOrigin)
    {
        // grab renders the widget into a pixmap even if it was never shown. The size check expects
        // one image pixel per widget unit, which the coordinate comparison below relies on.
        const QImage shown = m_button->grab().toImage();
        EXPECT_EQ(shown.size(), m_button->size());
        // The first pixel supplies the tag, and the sampled pixels must then agree with it as well
        // as with their position. A step of 3 on a 60 by 20 button compares 20 by 7 pixels. The
        // mask drops the alpha byte. A mismatch returns -1, which equals none of the tags, so the
        // caller's comparison fails too.
        const int tag = qBlue(shown.pixel(0, 0));
        for (int y = 0; y < shown.height(); y += 3) {
            for (int x = 0; x < shown.width(); x += 3) {
                const QRgb expected = qRgb(imageOrigin.x() + x, imageOrigin.y() + y, tag);
                if ((shown.pixel(x, y) & 0xFFFFFF) != (expected & 0xFFFFFF)) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                    return -1;
                }
            }
        }
        return tag;
    }

    std::unique_ptr<QWidget> m_parent;
    SkinFolder m_folder;
    std::unique_ptr<SkinIni> m_ini;
    // Owned by m_parent through Qt's parent and child relation, so it must not be deleted here.
    CPngButton* m_button = nullptr;
};

struct FaceCase
{
    const char* name;
    // Runs on a button that is already bound and has pair mode off.
    std::function<void(CPngButton&)> arrange;
    int expectedTag;
};

class PngButtonStateFaces : public PngButtonFaces, public ::testing::WithParamInterface<FaceCase>
{};

TEST_P(PngButtonStateFaces, ShowsTheBlockUnderItsRectangle)
{
    const SkinRect rect = m_button->Bind(*m_ini, kButtonSection, "FUNC_ADD", StateSurfaces());
    EXPECT_EQ(rect, (SkinRect{100, 40, 60, 20}));
    EXPECT_EQ(m_button->geometry(), QRect(100, 40, 60, 20));
    // The pair pictures are handed over with the mode off, so the cases that leave it off also
    // prove that having these pictures is not enough to show them.
    m_button->SetPairMode(false, MakeSurface(kPairFirstTag), MakeSurface(kPairSecondTag));
    GetParam().arrange(*m_button);
    // The button sits at 100,40 and its picture block starts one pixel up and left, so its first
    // pixel must carry red 99 and green 39.
    EXPECT_EQ(ShownTag(QPoint(99, 39)), GetParam().expectedTag);
}

// Each case sets several states at once: the first rule that applies wins, in the
// order disabled, pair, pressed, hover, on, normal.
const FaceCase kFaceCases[] = {
    {"Normal", [](CPngButton&) {}, kNormalTag},
    {"On", [](CPngButton& b) { b.SetOnState(true); }, kOnTag},
    {"HoverBeatsOn",
     [](CPngButton& b) {
         b.SetOnState(true);
         Hover(b);
     },
     kHoverTag},
    {"PressedBeatsHover",
     [](CPngButton& b) {
         // On, hover and pressed are all set, so a wrong order would show tag 50 or 20 instead of
         // 30.
         b.SetOnState(true);
         Hover(b);
         b.setDown(true);
     },
     kPressedTag},
    {"PairFirstBeatsPressed",
     [](CPngButton& b) {
         b.SetPairMode(true, MakeSurface(kPairFirstTag), MakeSurface(kPairSecondTag));
         b.setDown(true);
     },
     kPairFirstTag},
    {"PairSecondWhenSelected",
     [](CPngButton& b) {
         // Pair mode alone shows the first picture, as the case above proves; the selection is
         // what switches to the second.
         b.SetPairMode(true, MakeSurface(kPairFirstTag), MakeSurface(kPairSecondTag));
         b.SetPairSelected(true);
     },
     kPairSecondTag},
    {"DisabledBeatsAll",
     [](CPngButton& b) {
         b.SetPairMode(true, MakeSurface(kPairFirstTag), MakeSurface(kPairSecondTag));
         b.SetOnState(true);
         b.setDown(true);
         b.setEnabled(false);
     },
     kDisabledTag},
};

INSTANTIATE_TEST_SUITE_P(States, PngButtonStateFaces, ::testing::ValuesIn(kFaceCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The six flags of a row read: enabled, pair mode, pair selected, pressed, hover, on. The rows
// test the rule by itself, without a widget or any painting.
struct ChoiceCase
{
    ButtonState state;
    FaceChoice expected;
};

TEST(ButtonFaceChoice, FirstRuleThatAppliesWins)
{
    using S = FaceChoice::Source;
    const ChoiceCase cases[] = {
        {{true, false, false, false, false, false}, {S::Face, Face::Normal, Face::Normal}},
        {{true, false, false, false, false, true}, {S::Face, Face::On, Face::On}},
        {{true, false, false, false, true, true}, {S::Face, Face::Hover, Face::Hover}},
        {{true, false, false, true, true, true}, {S::Face, Face::Pressed, Face::Pressed}},
        {{true, true, false, true, true, true}, {S::PairFirst, Face::Normal, Face::Normal}},
        {{true, true, true, false, false, false}, {S::PairSecond, Face::Normal, Face::Normal}},
        {{false, true, true, true, true, true}, {S::Face, Face::Disabled, Face::Disabled}},
    };
    for (const ChoiceCase& c : cases) {
        EXPECT_EQ(ChooseFace(c.state), c.expected);
    }
    // A default state must count as enabled, since a disabled one would choose Face::Disabled.
    EXPECT_TRUE(ChooseFace({}).IsNormalFace());
    // A pair choice also carries Face::Normal in its face fields, as the table shows, so
    // IsNormalFace has to look at the source as well.
    EXPECT_FALSE(ChooseFace({.pairMode = true}).IsNormalFace());
}

// The ini has no FUNC_DELETE. Bind still gives the button a valid geometry, one pixel at 1,1, and
// disables it so that this pixel cannot be clicked.
TEST_F(PngButtonFaces, MissingKeyGivesDisabledOnePixelButton)
{
    const SkinRect rect = m_button->Bind(*m_ini, kButtonSection, "FUNC_DELETE", StateSurfaces());
    EXPECT_TRUE(rect.IsHidden());
    EXPECT_EQ(m_button->geometry(), QRect(1, 1, 1, 1));
    EXPECT_FALSE(m_button->isEnabled());
}

// Bind may disable a button but must not enable one: a key that is found leaves the caller's
// earlier choice alone.
TEST_F(PngButtonFaces, BindingKeepsADisabledButtonDisabled)
{
    m_button->setEnabled(false);
    m_button->Bind(*m_ini, kButtonSection, "FUNC_ADD", StateSurfaces());
    EXPECT_FALSE(m_button->isEnabled());
}

TEST_F(PngButtonFaces, BindClearsHoverAndPressed)
{
    Hover(*m_button);
    m_button->setDown(true);
    m_button->Bind(*m_ini, kButtonSection, "FUNC_ADD", StateSurfaces());
    EXPECT_FALSE(m_button->IsHover());
    EXPECT_FALSE(m_button->isDown());
}

// Two ini entries work together: FUNC_ADD places the button, while FRAME1=30,5 says where its
// picture starts on the surface. With the one-pixel shift that is 29,4. A sprite has one surface
// for its states, so disabling the button keeps the same picture.
TEST_F(PngButtonFaces, SpriteTakesItsOffsetFromTheFrame)
{
    m_button->BindSprite(*m_ini, kButtonSection, "FUNC_ADD", kFrameSection, "FRAME1", MakeSurface(kOnTag));
    EXPECT_EQ(m_button->geometry(), QRect(100, 40, 60, 20));
    EXPECT_EQ(ShownTag(QPoint(29, 4)), kOnTag);
    m_button->setEnabled(false);
    EXPECT_EQ(ShownTag(QPoint(29, 4)), kOnTag);
}

TEST_F(PngButtonFaces, FrameModeDrawsTwoPixelFrameInsteadOfPicture)
{
    m_button->Bind(*m_ini, kButtonSection, "FUNC_ADD", StateSurfaces());
    m_button->SetFrameMode(0x00FF8000, 250, true); // blue 0xFF, green 0x80, red 0
    // The 250 passed above is capped at 100 while frame mode is on. With the mode off, further
    // down, the same 250 is reported unchanged.
    EXPECT_EQ(m_button->FramePercent(), 100);
    const QImage shown = m_button->grab().toImage();
    const QRgb frame = qRgb(0, 0x80, 0xFF);
    // QRgb is an unsigned type, hence the casts to int where these go into points.
    const QRgb w = shown.width();
    const QRgb h = shown.height();
    // The frame covers the second and third pixel from each edge. At 60 by 20 that is columns 1,
    // 2, 57 and 58, and rows 1, 2, 17 and 18, so 0 and 3 in the next list fall just outside it.
    for (const QPoint p : {QPoint(1, 1), QPoint(2, 2), QPoint(int(w) - 2, 1), QPoint(1, int(h) - 2),
                           QPoint(int(w) - 3, int(h) - 3), QPoint(30, 1), QPoint(1, 10)}) {
        EXPECT_EQ(shown.pixel(p) & 0xFFFFFF, frame & 0xFFFFFF) << p.x() << "," << p.y();
    }
    // Outside the frame and the hollow inside keep nothing of the picture.
    for (const QPoint p : {QPoint(0, 0), QPoint(3, 3), QPoint(30, 10), QPoint(int(w) - 1, int(h) - 1)}) {
        EXPECT_NE(qBlue(shown.pixel(p)), kNormalTag) << p.x() << "," << p.y();
        EXPECT_NE(shown.pixel(p) & 0xFFFFFF, frame & 0xFFFFFF) << p.x() << "," << p.y();
    }
    m_button->SetFrameMode(0, 250, false);
    EXPECT_EQ(m_button->FramePercent(), 250);
    // Leaving frame mode brings the picture back without another Bind.
    EXPECT_EQ(ShownTag(QPoint(99, 39)), kNormalTag);
}

TEST_F(PngButtonFaces, PaintCallbackTellsWhetherTheNormalFaceWasDrawn)
{
    m_button->Bind(*m_ini, kButtonSection, "FUNC_ADD", StateSurfaces());
    std::vector<bool> calls;
    m_button->SetPaintCallback([&](CPngButton* b, bool normal) {
        EXPECT_EQ(b, m_button);
        calls.push_back(normal);
    });
    m_button->grab();
    m_button->SetOnState(true);
    m_button->grab();
    // Only the first and last calls are compared, so extra paints in between would not break the
    // test.
    EXPECT_EQ(calls.back(), false);
    EXPECT_EQ(calls.front(), true);
}

TEST_F(PngButtonFaces, TextUsesTheColourOfTheChosenFace)
{
    // Empty surfaces leave no picture, so the pixels counted below come from the text.
    m_button->Bind(*m_ini, kButtonSection, "FUNC_ADD", {});
    m_button->resize(120, 40);
    m_button->setText(QStringLiteral("WWWW"));
    // Colours are written with blue in the high byte, so 0xFF6400 means blue 0xFF, green 0x64, red
    // 0. That is the last entry, the on face, and it must appear because SetOnState is called
    // below.
    const FaceColours colours{0x0000FF, 0x00FF00, 0xFF0000, 0x7F7F7F, 0xFF6400};
    m_button->SetFontAndColours(true, 14, QStringLiteral("DejaVu Sans"), colours, 37);
    m_button->SetOnState(true);
    const QImage shown = m_button->grab().toImage();
    int onColoured = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // Adds 1 for each exact match. Smoothed glyph edges blend with the background and are
            // not counted, so the test asks for more than none rather than a fixed number.
            onColoured += (shown.pixel(x, y) & 0xFFFFFF) == (qRgb(0x00, 0x64, 0xFF) & 0xFFFFFF);
        }
    }
    EXPECT_GT(onColoured, 0);
    EXPECT_EQ(m_button->TextColour(Face::On), QColor(0x00, 0x64, 0xFF));
    m_button->SetBoldAndEscapement(268, true);
    EXPECT_GE(m_button->TextFont().weight(), QFont::Black);
    EXPECT_FALSE(m_button->grab().toImage().isNull());
}

// The centre of the pixels drawn in `colour`, or (-1, -1) when there are none.
QPointF InkCentre(const QImage& image, QRgb colour)
{
    double sumX = 0;
    double sumY = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    // With no ink, the result -1,-1 also fails the position checks of the caller, so text that was
    // not drawn cannot pass as centred.
    return count == 0 ? QPointF(-1, -1) : QPointF(sumX / count, sumY / count);
}

TEST_F(PngButtonFaces, BoldTurnedTextStaysCentred)
{
    m_button->Bind(*m_ini, kButtonSection, "FUNC_ADD", {});
    m_button->resize(160, 120);
    m_button->setText(QStringLiteral("PROFILES"));
    // The same white for all five faces makes the ink search independent of the button's state.
    const FaceColours white{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    m_button->SetFontAndColours(true, 12, QStringLiteral("DejaVu Sans"), white, 40);
    for (const int escapement : {0, 268, 900, -450}) {
        m_button->SetBoldAndEscapement(escapement, true);
        const QPointF centre = InkCentre(m_button->grab().toImage(), qRgb(255, 255, 255));
        // Format 40 puts unturned text at the bottom; bold turned text is centred.
        if (escapement == 0) {
            // The button is 120 high, so unturned text must have its centre in the lowest quarter.
            // The turned cases expect the middle of the 160 by 120 area, 80,60, within 8 pixels to
            // allow for uneven letter shapes.
            EXPECT_GT(centre.y(), 90) << escapement;
            continue;
        }
        EXPECT_NEAR(centre.x(), 80, 8) << escapement;
        EXPECT_NEAR(centre.y(), 60, 8) << escapement;
    }
}

TEST_F(PngButtonFaces, DoubleClickCountsAsOneMoreClick)
{
    m_button->Bind(*m_ini, kButtonSection, "FUNC_ADD", StateSurfaces());
    int clicks = 0;
    QObject::connect(m_button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    const QPointF at(5, 5);
    // The buttons argument is the state after the event: the left button is held after a press and
    // nothing is held after a release. The button that caused the event is the left one both
    // times.
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, m_button->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(m_button, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(clicks, 1);
    // Qt reports the second press of a double click as MouseButtonDblClick instead of another
    // press. The button must treat it as a press, or the release after it would not click.
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(clicks, 2);
}

TEST_F(PngButtonFaces, PlacingPlainControls)
{
    QWidget list(m_parent.get());
    list.setGeometry(5, 5, 33, 44);
    // Takes just the position 100,40 from the ini and keeps the size 33 by 44; PlaceControl below
    // applies the size as well.
    PlaceAtPosition(list, *m_ini, kButtonSection, "FUNC_ADD");
    EXPECT_EQ(list.geometry(), QRect(100, 40, 33, 44));
    PlaceControl(list, *m_ini, kButtonSection, "FUNC_ADD");
    EXPECT_EQ(list.geometry(), QRect(100, 40, 60, 20));
    PlaceControl(list, *m_ini, kButtonSection, "PROGRAM_LIST");
    EXPECT_EQ(list.geometry(), QRect(1, 1, 1, 1));
    EXPECT_TRUE(list.isEnabled()); // only buttons are disabled by a missing key
}

TEST_F(PngButtonFaces, ToolTipShowsAfterItsDelayWhileHovered)
{
    m_button->Bind(*m_ini, kButtonSection, "FUNC_ADD", StateSurfaces());
    m_parent->show();
    m_button->SetToolTipText(QStringLiteral("Help"), true);
    EXPECT_EQ(m_button->ToolTipText(), QStringLiteral("Help"));
    Hover(*m_button);
    EXPECT_FALSE(QToolTip::isVisible());
    // The tooltip depends on timers, which fire only while events are processed. The wait runs 150
    // ms past the delay as slack.
    QEventLoop loop;
    QTimer::singleShot(CPngButton::kToolTipDelayMs + 150, &loop, &QEventLoop::quit);
    loop.exec();
    // QToolTip is shared by the whole application, so the text is checked too, to tell this
    // button's tip from another.
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Help"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_button, &leave);
    // The tooltip fades out on its own short timer.
    QTimer::singleShot(600, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(PngButtonFaces, LeaveClearsHover)
{
    Hover(*m_button);
    EXPECT_TRUE(m_button->IsHover());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_button, &leave);
    EXPECT_FALSE(m_button->IsHover());
}

} // namespace
} // namespace tarvelon::skin

namespace tarvelon::skin {
namespace {

// The keyboard reaches the button by Tab only and clicks it with Enter or
// Space; the pointer clicks without moving the focus; the focus mark shows
// only for a focus that came from the keyboard.
TEST_F(PngButtonFaces, KeyboardFocusMarksAndClicksWhileThePointerChangesNothing)
{
    m_button->Bind(*m_ini, kButtonSection, "FUNC_ADD", StateSurfaces());
    m_parent->show();
    m_parent->activateWindow();
    // Activation arrives asynchronously from the window system. The focus checks below need an
    // active window, so the test stops here if it does not come.
    ASSERT_TRUE(tarvelon::testing::PumpUntil([&] { return m_parent->isActiveWindow(); }));
    std::vector<bool> byKeyboard;
    // The flag is read inside the clicked handler, while the click is being delivered.
    QObject::connect(m_button, &QAbstractButton::clicked,
                     [&] { byKeyboard.push_back(m_button->ClickedByKeyboard()); });
    const auto corner = [&] { return m_button->grab().toImage().pixel(1, 1) & 0xFFFFFF; };
    // The window gave its only control the focus as it came up: no mark for that.
    EXPECT_FALSE(m_button->ShowsFocusMark());
    // Baseline without a mark; later grabs are compared with this pixel.
    const QRgb plain = corner();
    // Drops the focus first, so that the hasFocus check after the click tells only what the click
    // did.
    m_button->clearFocus();

    const QPointF at(5, 5);
    for (const auto& [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                        std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
        QMouseEvent event(type, at, m_button->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(m_button, &event);
    }
    EXPECT_FALSE(m_button->hasFocus()) << "a click leaves the focus where it was";
    EXPECT_EQ(corner(), plain);

    m_button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(m_button->hasFocus());
    EXPECT_TRUE(m_button->ShowsFocusMark());
    EXPECT_NE(corner(), plain) << "the focus mark shows in the corner";
    // Return clicks on its press, while Space only holds the button down until its release. The
    // three events therefore make two clicks, which follow the pointer's one as false, true, true.
    for (const auto& [type, key] :
         {std::pair{QEvent::KeyPress, Qt::Key_Return}, std::pair{QEvent::KeyPress, Qt::Key_Space},
          std::pair{QEvent::KeyRelease, Qt::Key_Space}}) {
        QKeyEvent event(type, key, Qt::NoModifier);
        QApplication::sendEvent(m_button, &event);
    }
    EXPECT_EQ(byKeyboard, (std::vector<bool>{false, true, true}));

    // Needed because setFocus does nothing on a widget that already has the focus, and the new
    // reason would then go unseen.
    m_button->clearFocus();
    m_button->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(m_button->ShowsFocusMark()) << "a focus the program gives shows no mark";
    EXPECT_EQ(corner(), plain);
}

} // namespace
} // namespace tarvelon::skin
