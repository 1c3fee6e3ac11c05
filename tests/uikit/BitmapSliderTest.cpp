/*
 * Sends mouse, key and wheel events to a CBitmapSlider and checks the positions it posts to its
 * owner, then checks which picture it paints. The event tests run from a table: a case gives a
 * start position, a list of steps and the expected posts, and Send turns each step into one Qt
 * event. The owner's callback collects the posts in order, so a missing or extra one fails the
 * case. The two plain tests paint the slider into an image and read the colour of one pixel, which
 * differs for each picture.
 */
#include "uikit/BitmapSlider.h"

#include "SkinTestSupport.h"

#include <string>
#include <vector>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace tarvelon::uikit {
namespace {

constexpr int kSliderId = 1178;

struct Step
{
    enum Kind { Press, Drag, Release, Key, Wheel, RightPress };
    Kind kind;
    int value; // x for mouse steps, key code for Key, angle delta for Wheel
};

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
struct SliderCase
{
    const char* name;
    int start;
    std::vector<Step> steps;
    std::vector<int> posted; // positions posted, in order
};

class SliderMessages : public ::testing::TestWithParam<SliderCase>
{
protected:
    void SetUp() override { tarvelon::testing::TestApp(); }

    void Send(CBitmapSlider& slider, const Step& step)
    {
        const QPointF at(step.value, 5);
        const QPointF global = slider.mapToGlobal(at);
        switch (step.kind) {
        case Step::Press: {
            QMouseEvent e(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(&slider, &e);
            break;
        }
        case Step::RightPress: {
            QMouseEvent e(QEvent::MouseButtonPress, at, global, Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
            QApplication::sendEvent(&slider, &e);
            break;
        }
        case Step::Drag: {
            // The left button is reported as held even when no press came before. A slider that
            // trusted this state instead of remembering its own press would fail
            // MoveWithoutButtonDoesNothing.
            QMouseEvent e(QEvent::MouseMove, at, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&slider, &e);
            break;
        }
        case Step::Release: {
            QMouseEvent e(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(&slider, &e);
            break;
        }
        case Step::Key: {
            QKeyEvent e(QEvent::KeyPress, step.value, Qt::NoModifier);
            QApplication::sendEvent(&slider, &e);
            break;
        }
        case Step::Wheel: {
            // Qt reports 120 for one notch of a common wheel, so -240 is two steps and 60 is half
            // of one, which the slider has to add up.
            QWheelEvent e(QPointF(5, 5), global, QPoint(), QPoint(0, step.value), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&slider, &e);
            break;
        }
        }
    }
};

TEST_P(SliderMessages, PostsPositionToOwner)
{
    CBitmapSlider slider(kSliderId);
    slider.resize(101, 20); // positions 0..4 sit at x = 0, 25, 50, 75, 100
    slider.SetRange(0, 4);
    slider.SetPageSize(2);
    // Set before the owner, so the start position cannot appear among the collected posts.
    slider.SetPos(GetParam().start);
    std::vector<int> posted;
    slider.SetOwner([&](uint32_t message, uintptr_t wParam, intptr_t lParam) {
        EXPECT_EQ(message, UM_SLIDER);
        EXPECT_EQ(wParam, static_cast<uintptr_t>(kSliderId));
        posted.push_back(static_cast<int>(lParam));
    });
    for (const Step& step : GetParam().steps) {
        Send(slider, step);
    }
    EXPECT_EQ(posted, GetParam().posted);
}

// In the drag case x = 30 lies nearest to 25 and posts 1, 33 is still 1 and posts nothing, 100
// posts 4, and 500 is held at 4. The release then posts 4 again, giving 1, 4, 4. Keys post even
// when the position stays: Left at 0 posts 0.
const SliderCase kSliderCases[] = {
    {"PressMovesThenReleasePostsAgain", 0, {{Step::Press, 75}, {Step::Release, 75}}, {3, 3}},
    {"PressOnThumbPostsOnlyOnRelease", 2, {{Step::Press, 50}, {Step::Release, 50}}, {2}},
    {"DragPostsEachChange",
     0,
     {{Step::Press, 0},
      {Step::Drag, 30},
      {Step::Drag, 33},
      {Step::Drag, 100},
      {Step::Drag, 500},
      {Step::Release, 500}},
     {1, 4, 4}},
    {"MoveWithoutButtonDoesNothing", 0, {{Step::Drag, 100}}, {}},
    {"RightButtonDoesNothing", 0, {{Step::RightPress, 100}}, {}},
    {"ArrowKeys",
     2,
     {{Step::Key, Qt::Key_Left},
      {Step::Key, Qt::Key_Up},
      {Step::Key, Qt::Key_Right},
      {Step::Key, Qt::Key_Down}},
     {1, 0, 1, 2}},
    {"KeysStopAtTheEnds",
     0,
     {{Step::Key, Qt::Key_Left}, {Step::Key, Qt::Key_End}, {Step::Key, Qt::Key_Right}},
     {0, 4, 4}},
    {"PageKeysAndHome",
     1,
     {{Step::Key, Qt::Key_PageDown}, {Step::Key, Qt::Key_PageUp}, {Step::Key, Qt::Key_Home}},
     {3, 1, 0}},
    {"OtherKeysPostNothing", 1, {{Step::Key, Qt::Key_A}}, {}},
    {"WheelIgnoredUntilClicked", 2, {{Step::Wheel, 120}, {Step::Wheel, -120}}, {}},
    {"WheelAwayLowersTowardsRaises",
     2,
     {{Step::Press, 50}, {Step::Release, 50}, {Step::Wheel, 120}, {Step::Wheel, -240}},
     {2, 1, 2, 3}},
    {"WheelHalfStepsAddUp",
     2,
     {{Step::Press, 50}, {Step::Release, 50}, {Step::Wheel, 60}, {Step::Wheel, 60}},
     {2, 1}},
};

INSTANTIATE_TEST_SUITE_P(Events, SliderMessages, ::testing::ValuesIn(kSliderCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(BitmapSlider, ShowsTheBitmapOfItsPositionAndClampsSetPos)
{
    tarvelon::testing::TestApp();
    CBitmapSlider slider(1179);
    slider.SetRange(0, 4);
    std::vector<QPixmap> bitmaps;
    for (int i = 0; i < 5; ++i) {
        QPixmap pixmap(40, 10);
        // Red is 50 times the position, so a pixel of 200 means picture 4 and 0 means picture 0.
        pixmap.fill(QColor(i * 50, 0, 0));
        bitmaps.push_back(pixmap);
    }
    slider.SetBitmaps(bitmaps);
    slider.resize(slider.sizeHint());
    EXPECT_EQ(slider.size(), QSize(40, 10));
    slider.SetPos(9);
    EXPECT_EQ(slider.Pos(), 4);
    EXPECT_EQ(QColor(slider.grab().toImage().pixel(5, 5)).red(), 200);
    slider.SetPos(-3);
    EXPECT_EQ(slider.Pos(), 0);
    EXPECT_EQ(QColor(slider.grab().toImage().pixel(5, 5)).red(), 0);
}

// Pictures from a source are read when first shown, each once.
TEST(BitmapSlider, ReadsEachPictureOfASourceWhenFirstShown)
{
    tarvelon::testing::TestApp();
    CBitmapSlider slider(1178);
    slider.SetRange(0, 9);
    std::vector<int> asked;
    // The callback notes each position it is asked for, which shows when a picture is read and how
    // often.
    slider.SetBitmapSource(10, [&asked](int position) {
        asked.push_back(position);
        QPixmap pixmap(40, 10);
        pixmap.fill(QColor(position * 20, 0, 0));
        return pixmap;
    });
    EXPECT_TRUE(asked.empty());
    // The size hint needs a picture to measure, so this is the first read, and it takes the one at
    // the current position, 0.
    slider.resize(slider.sizeHint());
    EXPECT_EQ(slider.size(), QSize(40, 10));
    EXPECT_EQ(asked, std::vector<int>{0});
    slider.SetPos(3);
    EXPECT_EQ(QColor(slider.grab().toImage().pixel(5, 5)).red(), 60);
    slider.SetPos(0);
    EXPECT_EQ(QColor(slider.grab().toImage().pixel(5, 5)).red(), 0);
    slider.SetPos(3);
    EXPECT_EQ(QColor(slider.grab().toImage().pixel(5, 5)).red(), 60);
    // Going back to 0 and 3 painted the right colours without asking again, so pictures once read
    // are kept.
    EXPECT_EQ(asked, (std::vector<int>{0, 3}));
    // A picture set by hand wins over the source's.
    QPixmap blue(40, 10);
    blue.fill(Qt::blue);
    slider.SetBitmap(5, blue);
    slider.SetPos(5);
    EXPECT_EQ(QColor(slider.grab().toImage().pixel(5, 5)), QColor(Qt::blue));
    // Position 5 was never asked for. The source would have given a red of 100 there instead of
    // blue.
    EXPECT_EQ(asked, (std::vector<int>{0, 3}));
}

} // namespace
} // namespace tarvelon::uikit
