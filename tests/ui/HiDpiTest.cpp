// The main window and the key editor on a screen of scale 2: the skin shows the
// generator's own 2x pictures pixel for pixel, not the 1x pictures enlarged.
#include "MainWindowFixture.h"
#include "skin/PngButton.h"
#include "skin/SkinPicture.h"
#include "ui/composite/CompositeDialog.h"
#include "ui/main/MainControls.h"

#include <functional>
#include <utility>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QRegion>
#include <QTimer>

#include <gtest/gtest.h>

namespace tarvelon::ui {
namespace {

// Set before the test application exists, so every screen of this program has
// two device pixels to the logical pixel.
const bool kScaleTwo = qputenv("QT_SCALE_FACTOR", "2");

constexpr int kScale = 2;

QImage SkinPicture(const char* name)
{
    const QString path = QStringLiteral(TARVELON_PROGRAM_DIR "/Skins/") + QLatin1String(name);
    QImage image(path);
    EXPECT_FALSE(image.isNull()) << path.toStdString();
    return image.convertToFormat(QImage::Format_RGB32);
}

// What the window shows over `logical` (in its logical pixels), at device pixels.
QImage Shown(const QImage& shot, const QRect& logical)
{
    return shot.copy(QRect(logical.topLeft() * kScale, logical.size() * kScale))
        .convertToFormat(QImage::Format_RGB32);
}

// Buttons that show their normal face alone, nothing drawn over them and no
// other control on top: their pixels must be the picture's.
std::vector<std::pair<int, const skin::CPngButton*>> PlainButtons(const skin::CBaseDialog& dialog)
{
    std::vector<std::pair<int, const skin::CPngButton*>> plain;
    for (const int id : dialog.ControlIds()) {
        const auto* b = qobject_cast<const skin::CPngButton*>(dialog.Control(id));
        if (!b || b->parentWidget() != &dialog)
            continue;
        const QRect r = b->geometry();
        // Children later in the list lie above the earlier ones.
        const QObjectList& siblings = dialog.children();
        bool onTop = true;
        for (qsizetype i = siblings.indexOf(b) + 1; i < siblings.size(); ++i) {
            const auto* above = qobject_cast<const QWidget*>(siblings[i]);
            onTop = onTop && !(above && above->isVisible() && above->geometry().intersects(r));
        }
        if (b->isVisible() && onTop && r.width() > 4 && r.height() > 4 && b->text().isEmpty() &&
            b->State().enabled && !b->IsHover() && !b->isDown() && !b->IsOn() && !b->IsPairMode() &&
            !b->IsFrameMode() && !b->Marker().isValid())
            plain.emplace_back(id, b);
    }
    return plain;
}

// Each plain button's face is the block of its picture one logical pixel up and
// left of its image offset: compared pixel for pixel at the device scale.
void ExpectButtonsShowPictures(const skin::CBaseDialog& dialog, const QImage& shot,
                               const std::function<QImage(int id)>& pictureOf, size_t atLeast)
{
    const auto buttons = PlainButtons(dialog);
    ASSERT_GE(buttons.size(), atLeast);
    for (const auto& [id, b] : buttons) {
        const QRect face(b->ImageOffset() - QPoint(1, 1), b->size());
        EXPECT_TRUE(Shown(shot, b->geometry()) == Shown(pictureOf(id), face))
            << "control " << id << " at " << b->x() << "," << b->y();
    }
}

// Wherever no control lies, inside the window's shape, the background picture
// shows: sampled every few logical pixels, each at its device pixels.
void ExpectBackgroundShows(const QWidget& dialog, const QImage& shot, const QImage& background)
{
    QRegion covered;
    for (const QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            covered += child->geometry();
    }
    const QRegion outside = QRegion(dialog.rect()) - dialog.mask() + covered;
    const QImage shown = shot.convertToFormat(QImage::Format_RGB32);
    int compared = 0;
    int differing = 0;
    for (int y = 0; y < dialog.height(); y += 3) {
        for (int x = 0; x < dialog.width(); x += 3) {
            if (outside.contains(QPoint(x, y)))
                continue;
            ++compared;
            for (const QPoint device : {QPoint(x, y) * kScale, QPoint(x, y) * kScale + QPoint(1, 1)})
                differing += shown.pixel(device) != background.pixel(device);
        }
    }
    EXPECT_GT(compared, 500);
    EXPECT_EQ(differing, 0) << "of " << compared;
}

// A true 2x drawing has detail a 1x bitmap lacks: halving it and doubling it
// again changes it. A 1x bitmap doubled by repeating pixels comes back the
// same. The number of pixels that change.
int FinerThanOnePixel(const QImage& crop)
{
    const QImage halved = crop.scaled(crop.size() / kScale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QImage doubled = halved.scaled(crop.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    int differing = 0;
    for (int y = 0; y < crop.height(); ++y) {
        for (int x = 0; x < crop.width(); ++x) {
            differing += crop.pixel(x, y) != doubled.pixel(x, y);
        }
    }
    return differing;
}

void ExpectDetailFinerThanOnePixel(const QImage& crop)
{
    EXPECT_GT(FinerThanOnePixel(crop), crop.width() * crop.height() / 10);
}

class HiDpiTest : public MainWindowFixture
{};

TEST_F(HiDpiTest, MainWindowShowsTheTwoTimesPictures)
{
    ASSERT_TRUE(kScaleTwo);
    window->show();
    ASSERT_EQ(window->devicePixelRatioF(), 2.0);
    const QImage shot = window->grab().toImage();
    ASSERT_EQ(shot.size(), window->size() * kScale);

    // The window's shape is in logical pixels, as the window system scales it.
    EXPECT_EQ(window->mask().boundingRect(), window->rect());
    EXPECT_EQ(window->mask(), skin::ShapeFromMask(SkinPicture("main_mask.bmp")));

    ExpectBackgroundShows(*window, shot, SkinPicture("main_bg@2x.jpg"));
    // The background under the brand mark, where no control lies.
    const QRect brand(20, 13, 28, 28);
    ASSERT_EQ(window->childAt(brand.center()), nullptr);
    EXPECT_TRUE(Shown(shot, brand) == Shown(SkinPicture("main_bg@2x.jpg"), brand));

    // Keys of the grid and the buttons around them; the bank arrows show
    // frames of the arrow sprite.
    const QImage faces = SkinPicture("main_normal@2x.jpg");
    const QImage arrows = SkinPicture("Arrow@2x.jpg");
    ExpectButtonsShowPictures(
        *window, shot,
        [&](int id) { return id == ids::ID_LEFT_ARROW || id == ids::ID_RIGHT_ARROW ? arrows : faces; }, 20);

    // The legend of the A key is drawn at 2x, not a 1x legend enlarged.
    const QWidget* keyA = window->Control(ids::GridButtonOfKey(0x01E));
    ASSERT_NE(keyA, nullptr);
    ExpectDetailFinerThanOnePixel(Shown(shot, keyA->geometry()));
    // The same key from the 1x picture, doubled as Qt enlarges a bitmap, has none.
    const QImage oneX = SkinPicture("main_normal.jpg").copy(keyA->geometry().translated(-1, -1));
    EXPECT_EQ(FinerThanOnePixel(oneX.scaled(oneX.size() * kScale)), 0);
}

TEST_F(HiDpiTest, KeyEditorShowsTheTwoTimesPictures)
{
    const bool opened = ClickAndEdit(ids::GridButtonOfKey(0x01E), [&](CTarvelon_DlgComposite& editor) {
        EXPECT_EQ(editor.devicePixelRatioF(), 2.0);
        const QImage shot = editor.grab().toImage();
        EXPECT_EQ(shot.size(), editor.size() * kScale);
        ExpectBackgroundShows(editor, shot, SkinPicture("composite_bg@2x.jpg"));
        // The key page's pictures.
        const QImage faces = SkinPicture("key_normal@2x.jpg");
        ExpectButtonsShowPictures(
            editor, shot, [&](int) { return faces; }, 2);
        // The OK caption is text the painter draws at the device scale.
        if (const QWidget* ok = editor.Control(session::composite::kOk))
            ExpectDetailFinerThanOnePixel(Shown(shot, ok->geometry()));
        editor.reject();
    });
    EXPECT_TRUE(opened);
}

} // namespace
} // namespace tarvelon::ui
