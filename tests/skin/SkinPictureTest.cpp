#include "skin/SkinPicture.h"

#include "SkinTestSupport.h"
#include "platform/LargePages.h"
#include "skin/SkinIni.h"
#include "skin/SkinSurfaces.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

namespace tarvelon::skin {
namespace {

using tarvelon::testing::FramedPicture;
using tarvelon::testing::SkinFolder;

constexpr QRgb kWhite = qRgb(255, 255, 255);

// Every pixel of the picture is inside the region exactly when it is not white.
void ExpectShapeMatches(const QImage& mask, const QRegion& region)
{
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            const bool white = (mask.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
            ASSERT_EQ(region.contains(QPoint(x, y)), !white) << x << "," << y;
        }
    }
    EXPECT_FALSE(region.contains(QPoint(mask.width(), 0)));
    EXPECT_FALSE(region.contains(QPoint(0, mask.height())));
}

struct ShapeCase
{
    const char* name;
    QImage mask;
    QRect bounds;
};

QImage Holes()
{
    // Near-white pixels are inside; stripes and holes make uneven runs.
    QImage image = FramedPicture(40, 30, 3, qRgb(10, 20, 30), kWhite);
    for (int y = 5; y < 25; y += 4) {
        for (int x = 2; x < 38; x += 3) {
            image.setPixel(x, y, kWhite);
        }
    }
    image.setPixel(0, 0, qRgb(254, 255, 255));
    return image;
}

QImage AllWhite()
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(kWhite);
    return image;
}

class MaskShape : public ::testing::TestWithParam<ShapeCase>
{};

TEST_P(MaskShape, WhiteIsOutside)
{
    const QRegion region = ShapeFromMask(GetParam().mask);
    ExpectShapeMatches(GetParam().mask, region);
    EXPECT_EQ(region.boundingRect(), GetParam().bounds);
}

const ShapeCase kShapeCases[] = {
    {"WhiteBorderIsCutOff", FramedPicture(50, 40, 2, qRgb(0, 0, 0), kWhite), QRect(2, 2, 46, 36)},
    {"NoWhiteKeepsAll", FramedPicture(30, 20, 4, qRgb(1, 2, 3), qRgb(200, 0, 0)), QRect(0, 0, 30, 20)},
    {"AllWhiteIsEmpty", AllWhite(), QRect()},
    {"HolesAndNearWhite", Holes(), QRect(0, 0, 37, 27)},
};

INSTANTIATE_TEST_SUITE_P(Masks, MaskShape, ::testing::ValuesIn(kShapeCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Masks come as 1-bit BMPs, palette pictures and true colour alike; each is read as it
// is stored, with the colours its palette gives.
TEST(MaskShapeFormats, EveryStorageFormatGivesItsOwnShape)
{
    const QImage source = Holes();
    for (const QImage::Format format :
         {QImage::Format_Mono, QImage::Format_MonoLSB, QImage::Format_Indexed8, QImage::Format_RGB888,
          QImage::Format_ARGB32_Premultiplied, QImage::Format_Grayscale8}) {
        const QImage mask = source.convertToFormat(format, Qt::ThresholdDither);
        ASSERT_EQ(mask.format(), format);
        SCOPED_TRACE(format);
        ExpectShapeMatches(mask, ShapeFromMask(mask));
    }
    // A palette whose first entry is the white one.
    QImage swapped = source.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    swapped.setColorTable({kWhite, qRgb(0, 0, 0)});
    ExpectShapeMatches(swapped, ShapeFromMask(swapped));
}

TEST(MaskShapeAlpha, AlphaDoesNotMakeWhiteInside)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 255, 255, 0));
    image.setPixel(1, 0, qRgba(255, 255, 255, 255));
    image.setPixel(2, 0, qRgba(0, 0, 0, 0));
    image.setPixel(3, 0, qRgba(0, 0, 0, 255));
    EXPECT_EQ(ShapeFromMask(image), QRegion(2, 0, 2, 1));
}

TEST(SkinPictureLoad, DecodesCommonFormatsAndRejectsTheRest)
{
    tarvelon::testing::TestApp();
    SkinFolder folder;
    const QImage picture = FramedPicture(16, 8, 1, qRgb(0, 0, 255), qRgb(255, 0, 0));
    for (const char* name : {"p.bmp", "p.jpg", "p.png"}) {
        folder.WritePicture(name, picture);
        const std::optional<QImage> loaded = LoadPicture(folder.Path(name));
        ASSERT_TRUE(loaded) << name;
        EXPECT_EQ(loaded->size(), QSize(16, 8)) << name;
    }
    // Qt writes no GIF; a one-pixel GIF made elsewhere.
    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
    folder.WriteText("p.gif", gif.toStdString());
    const std::optional<QImage> loadedGif = LoadPicture(folder.Path("p.gif"));
    ASSERT_TRUE(loadedGif);
    EXPECT_EQ(loadedGif->size(), QSize(1, 1));
    // The content decides, not the name.
    folder.WritePicture("jpeg-inside.jpg", picture);
    std::filesystem::rename(folder.Path("jpeg-inside.jpg"), folder.Path("jpeg-inside.bmp"));
    const std::optional<QImage> misnamed = LoadPicture(folder.Path("jpeg-inside.bmp"));
    ASSERT_TRUE(misnamed);
    EXPECT_EQ(misnamed->size(), QSize(16, 8));
    folder.WriteText("broken.jpg", "not a picture");
    folder.WriteText("empty.bmp", "");
    EXPECT_FALSE(LoadPicture(folder.Path("broken.jpg")));
    EXPECT_FALSE(LoadPicture(folder.Path("empty.bmp")));
    EXPECT_FALSE(LoadPicture(folder.Path("missing.bmp")));
}

// Pictures of a huge page and more decode into memory of their own; what comes
// out must be what Qt's own decoding gives, whole and in part, in every format
// the reader may choose for them.
TEST(SkinPictureLoad, LargePicturesDecodeAsQtDecodesThem)
{
    tarvelon::testing::TestApp();
    QImage picture(1100, 700, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        }
    }
    const struct
    {
        const char* format;
        QImage image;
    } cases[] = {
        {"JPG", picture},
        {"BMP", picture},
        {"PNG", picture},
        {"BMP", picture.convertToFormat(QImage::Format_Mono)},
        {"JPG", picture.convertToFormat(QImage::Format_Grayscale8).scaled(2400, 1000)},
    };
    for (const auto& c : cases) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(c.image.save(&buffer, c.format)) << c.format;
        const QImage expected = QImage::fromData(bytes);
        ASSERT_FALSE(expected.isNull()) << c.format;

        const std::optional<QImage> whole = DecodePicture(bytes);
        ASSERT_TRUE(whole) << c.format;
        EXPECT_EQ(whole->format(), expected.format()) << c.format;
        EXPECT_EQ(*whole, expected) << c.format << " " << expected.format();
        // The reader kept the memory given to it rather than allocating its own.
        if (static_cast<std::size_t>(expected.sizeInBytes()) >= platform::kLargeBlockThreshold) {
            constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(whole->constBits()) % kHugePage, 0u)
                << c.format << " " << expected.format();
        }

        const QRect clip(37, 11, 1000, 650);
        const std::optional<QImage> part = DecodePicturePart(bytes, clip);
        ASSERT_TRUE(part) << c.format;
        EXPECT_EQ(*part, expected.copy(clip)) << c.format << " " << expected.format();
    }
}

// The surface is the picture itself, cut where it reaches past the client area
// and its margin; blocks outside the picture, or past that area, are transparent.
TEST(SkinSurface, PictureUnscaledWithinTheMargin)
{
    const QImage picture = tarvelon::testing::PositionPicture(30, 20, 7);
    const QImage surface = DrawSurface(picture, QSize(50, 40));
    EXPECT_EQ(surface.size(), QSize(30, 20));
    EXPECT_EQ(surface.pixel(29, 19), picture.pixel(29, 19));
    EXPECT_TRUE(DrawSurface(QImage(), QSize(5, 5)).isNull());

    const QImage wide = tarvelon::testing::PositionPicture(200, 20, 7);
    const QImage cut = DrawSurface(wide, QSize(50, 10));
    EXPECT_EQ(cut.size(), QSize(150, 20));
    EXPECT_EQ(cut.pixel(149, 19), wide.pixel(149, 19));
}

TEST(SkinSurface, BlockOutsideIsTransparent)
{
    tarvelon::testing::TestApp();
    const QImage picture = tarvelon::testing::PositionPicture(10, 10, 1);
    const Surface surface = std::make_shared<const SurfaceImage>(DrawSurface(picture, QSize(10, 10)));
    struct Case
    {
        QPoint origin;
        QPoint inside;  // a block pixel inside the picture
        QPoint outside; // a block pixel outside it
    };
    const Case cases[] = {
        {{-1, -1}, {1, 1}, {0, 0}}, // over the top-left corner
        {{8, 8}, {1, 1}, {2, 2}},   // over the bottom-right corner
        {{9, 0}, {0, 0}, {1, 0}},   // over the right edge
    };
    for (const Case& c : cases) {
        const QImage block = SurfaceBlock(surface, c.origin, QSize(3, 3));
        EXPECT_EQ(block.pixel(c.inside), picture.pixel(c.origin + c.inside)) << c.origin.x();
        EXPECT_EQ(qAlpha(block.pixel(c.outside)), 0) << c.origin.x();
    }
    const QImage inside = SurfaceBlock(surface, QPoint(2, 3), QSize(3, 3));
    EXPECT_EQ(inside.pixel(2, 2), picture.pixel(4, 5));
    EXPECT_EQ(qAlpha(SurfaceBlock(nullptr, QPoint(0, 0), QSize(2, 2)).pixel(1, 1)), 0);
}

// Painting a block straight from the surface draws what the cut block holds,
// inside the picture and across its edge alike.
TEST(SkinSurface, BlockPaintedAsCut)
{
    tarvelon::testing::TestApp();
    const Surface surface = std::make_shared<const SurfaceImage>(
        DrawSurface(tarvelon::testing::PositionPicture(30, 20, 5), QSize(30, 20)));
    for (const QPoint origin : {QPoint(4, 3), QPoint(25, 15), QPoint(-2, 0)}) {
        QImage painted(QSize(8, 6), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::red);
        {
            QPainter painter(&painted);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            DrawSurfaceBlock(painter, surface, origin, painted.size(), 1.0);
        }
        EXPECT_EQ(painted, SurfaceBlock(surface, origin, painted.size())
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << origin.x();
    }
}

TEST(SkinSurface, CacheDrawsOncePerDialogKind)
{
    tarvelon::testing::TestApp();
    SkinFolder folder;
    folder.WritePicture("face.bmp", tarvelon::testing::PositionPicture(20, 20, 3));
    SurfaceCache cache;
    const Surface first = cache.Get(131, folder.Path("face.bmp"), QSize(20, 20));
    EXPECT_EQ(qBlue(first->Image().pixel(0, 0)), 3);
    // Later dialogs of the kind share the surface even after the file changed.
    folder.WritePicture("face.bmp", tarvelon::testing::PositionPicture(20, 20, 9));
    EXPECT_EQ(cache.Get(131, folder.Path("face.bmp"), QSize(99, 99)), first);
    EXPECT_EQ(qBlue(first->Image().pixel(0, 0)), 3);
    const Surface other = cache.Get(134, folder.Path("face.bmp"), QSize(20, 20));
    EXPECT_NE(other, first);
    EXPECT_EQ(qBlue(other->Image().pixel(0, 0)), 9);
    const Surface missing = cache.Get(134, folder.Path("nothing.jpg"), QSize(20, 20));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->Image().isNull());
    EXPECT_EQ(qAlpha(SurfaceBlock(missing, QPoint(5, 5), QSize(2, 2)).pixel(0, 0)), 0);
}

// A face is read from disk where it is first drawn, not when a dialog takes it
// from the cache: a hover face nobody hovers costs nothing.
TEST(SkinSurface, FileIsReadWhenFirstDrawn)
{
    tarvelon::testing::TestApp();
    SkinFolder folder;
    folder.WritePicture("over.bmp", tarvelon::testing::PositionPicture(20, 20, 3));
    SurfaceCache cache;
    for (const bool blocksFirst : {false, true}) {
        const Surface surface =
            cache.Get(blocksFirst ? 131 : 134, folder.Path("over.bmp"), QSize(20, 20), 1.0, blocksFirst);
        folder.WritePicture("over.bmp", tarvelon::testing::PositionPicture(20, 20, blocksFirst ? 5 : 4));
        EXPECT_EQ(qBlue(SurfaceBlock(surface, QPoint(0, 0), QSize(2, 2)).pixel(0, 0)), blocksFirst ? 5 : 4);
    }
}

// The picture is decoded once, whether a pool thread or the first use gets there first.
TEST(SkinSurface, PrefetchAndFirstUseDrawOnce)
{
    tarvelon::testing::TestApp();
    SkinFolder folder;
    folder.WritePicture("face.bmp", tarvelon::testing::PositionPicture(30, 20, 7));
    for (int round = 0; round < 20; ++round) {
        SurfaceCache cache;
        const Surface surface = cache.Get(131, folder.Path("face.bmp"), QSize(30, 20));
        const std::future<void> drawn = PrefetchSurfaces({surface, nullptr, surface});
        const QImage& image = surface->Image();
        ASSERT_EQ(image.size(), QSize(30, 20)) << round;
        EXPECT_EQ(qBlue(image.pixel(0, 0)), 7) << round;
        EXPECT_EQ(&surface->Image(), &image) << round;
    }
}

// A prefetched picture is read when asked for and decoded once: the next load
// of its path and density takes it, later loads read the file again.
TEST(SkinPicturePrefetch, NextLoadTakesThePrefetchedPictureOnce)
{
    tarvelon::testing::TestApp();
    SkinFolder folder;
    folder.WritePicture("bg.bmp", tarvelon::testing::PositionPicture(20, 10, 5));
    folder.WritePicture("bg@2x.bmp", tarvelon::testing::PositionPicture(40, 20, 6));
    PrefetchPictureFor(folder.Path("bg.bmp"), 1.0);
    PrefetchPictureFor(folder.Path("bg.bmp"), 2.0);
    // Changed after the prefetch: the first loads still show what was read then.
    folder.WritePicture("bg.bmp", tarvelon::testing::PositionPicture(20, 10, 8));
    std::filesystem::remove(folder.Path("bg@2x.bmp"));

    const std::optional<QImage> one = LoadPictureFor(folder.Path("bg.bmp"), 1.0);
    ASSERT_TRUE(one);
    EXPECT_EQ(qBlue(one->pixel(0, 0)), 5);
    EXPECT_EQ(one->devicePixelRatio(), 1.0);
    // A 1.5 screen's first choice is another file: it reads what is there now.
    const std::optional<QImage> between = LoadPictureFor(folder.Path("bg.bmp"), 1.5);
    ASSERT_TRUE(between);
    EXPECT_EQ(qBlue(between->pixel(0, 0)), 8);
    const std::optional<QImage> two = LoadPictureFor(folder.Path("bg.bmp"), 2.0);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->size(), QSize(40, 20));
    EXPECT_EQ(two->devicePixelRatio(), 2.0);
    EXPECT_EQ(qBlue(two->pixel(0, 0)), 6);

    const std::optional<QImage> again = LoadPictureFor(folder.Path("bg.bmp"), 2.0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->devicePixelRatio(), 1.0); // the 2x file is gone now
    EXPECT_EQ(qBlue(again->pixel(0, 0)), 8);
    // Nothing to read, nothing prefetched: the load says so itself.
    PrefetchPictureFor(folder.Path("missing.bmp"), 1.0);
    EXPECT_FALSE(LoadPictureFor(folder.Path("missing.bmp"), 1.0));
}

// A part keeps only its block of the picture, at each density, and paints that
// block as the whole picture's surface would; the rest is transparent.
TEST(SkinSurface, PartKeepsOnlyItsBlock)
{
    tarvelon::testing::TestApp();
    SkinFolder folder;
    folder.WritePicture("colour.bmp", tarvelon::testing::PositionPicture(60, 40, 3));
    folder.WritePicture("colour@2x.bmp", tarvelon::testing::PositionPicture(120, 80, 4));
    SurfaceCache cache;
    const Surface whole = cache.Get(131, folder.Path("colour.bmp"), QSize(60, 40), 1.0);
    const QRect keep(45, 7, 12, 9);
    const Surface part = SurfaceImage::Part(folder.Path("colour.bmp"), QSize(60, 40), keep);
    for (const double ratio : {1.0, 2.0}) {
        EXPECT_EQ(part->Image(ratio).size(), keep.size() * ratio) << ratio;
        EXPECT_EQ(part->Origin(ratio), keep.topLeft() * ratio) << ratio;
        const QImage expected = SurfaceBlock(whole, keep.topLeft(), keep.size(), ratio);
        EXPECT_EQ(SurfaceBlock(part, keep.topLeft(), keep.size(), ratio), expected) << ratio;
        QImage painted(expected.size(), QImage::Format_ARGB32_Premultiplied);
        painted.setDevicePixelRatio(ratio);
        painted.fill(Qt::transparent);
        {
            QPainter painter(&painted);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            DrawSurfaceBlock(painter, part, keep.topLeft(), keep.size(), ratio);
        }
        EXPECT_EQ(painted.convertToFormat(QImage::Format_RGB32),
                  expected.convertToFormat(QImage::Format_RGB32))
            << ratio;
    }
    // Outside the part the surface is transparent.
    EXPECT_EQ(qAlpha(SurfaceBlock(part, QPoint(2, 2), QSize(4, 4), 1.0).pixel(1, 1)), 0);
    const QImage edge = SurfaceBlock(part, QPoint(43, 7), QSize(4, 2), 1.0);
    EXPECT_EQ(qAlpha(edge.pixel(0, 0)), 0);
    EXPECT_EQ(edge.pixel(2, 0), whole->Image(1.0).pixel(45, 7));
}

// A surface that decodes blocks first paints each block of the shipped JPEG
// faces exactly as the whole surface does, at each density, and decodes the
// whole picture once many blocks have been asked for.
TEST(SkinSurface, BlocksFirstPaintsAsTheWholeSurface)
{
    tarvelon::testing::TestApp();
    const std::string skins = std::string(TARVELON_SOURCE_DIR) + "/resources/Skins/";
    const SkinIni ini(skins + "Main.ini");
    std::vector<QRect> blocks;
    for (const char* key : {"FUNC_PROFILE1", "FUNC_REPORT2", "CONTROL2_APPLY", "KEY_FN", "CONTROL_CLOSE",
                            "LOCK_AB", "FUNC_PROFILES", "CONTROL_OK", "FLIP_1", "FUNC_DEFAULT"}) {
        const SkinRect r = ini.Rect(kButtonSection, key);
        blocks.emplace_back(r.left - 1, r.top - 1, r.width, r.height);
    }
    ASSERT_GT(blocks.size(), SurfaceImage::kMaxBlocks);
    for (const double ratio : {1.0, 1.5, 2.0}) {
        SurfaceCache cache;
        const Surface whole = cache.Get(102, skins + "main_over.jpg", QSize(1280, 512), ratio);
        const Surface firstBlocks = cache.Get(131, skins + "main_over.jpg", QSize(1280, 512), ratio, true);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const QRect& b = blocks[i];
            const SurfaceImage::Piece piece = firstBlocks->PieceFor(b.topLeft(), b.size(), ratio);
            // Blocks alone up to the limit, then the whole picture.
            EXPECT_EQ(piece.image.size() == QSize(b.size() * ratio), i < SurfaceImage::kMaxBlocks) << i;
            EXPECT_EQ(piece.image.size() == whole->Image(ratio).size(), i >= SurfaceImage::kMaxBlocks) << i;
            EXPECT_EQ(SurfaceBlock(firstBlocks, b.topLeft(), b.size(), ratio),
                      SurfaceBlock(whole, b.topLeft(), b.size(), ratio))
                << ratio << " block " << i;
        }
        // A block asked again is served from what is there.
        const QRect& first = blocks.front();
        EXPECT_EQ(firstBlocks->PieceFor(first.topLeft(), first.size(), ratio).image.size(),
                  whole->Image(ratio).size());
    }
}

// Densities: the least dense picture at least as dense as the screen first (so a
// picture is scaled down, never up), then the denser, then the less dense ones.
TEST(SkinDensity, ScreensTakeTheNextDenserPictureFirst)
{
    const std::vector<std::pair<double, std::vector<double>>> cases{
        {1.0, {1.0, 1.5, 2.0}}, {1.25, {1.5, 2.0, 1.0}}, {1.5, {1.5, 2.0, 1.0}},
        {2.0, {2.0, 1.5, 1.0}}, {3.0, {2.0, 1.5, 1.0}},
    };
    for (const auto& [ratio, order] : cases) {
        EXPECT_EQ(DensitiesFor(ratio), order) << ratio;
    }
    EXPECT_EQ(DensityPath("/s/main_bg.jpg", 1.0), "/s/main_bg.jpg");
    EXPECT_EQ(DensityPath("/s/main_bg.jpg", 1.5), "/s/main_bg@1.5x.jpg");
    EXPECT_EQ(DensityPath("/s/main_bg.jpg", 2.0), "/s/main_bg@2x.jpg");
    EXPECT_EQ(DensityPath("/s.d/face", 2.0), "/s.d/face@2x");
}

// A surface holds the picture of the screen's density, its pixels at that density
// and its logical size the 1x one; each density is read when a screen first asks.
TEST(SkinDensity, SurfaceServesEachScreenItsOwnPicture)
{
    tarvelon::testing::TestApp();
    SkinFolder folder;
    folder.WritePicture("face.bmp", tarvelon::testing::PositionPicture(20, 10, 1));
    SurfaceCache cache;
    const Surface surface = cache.Get(131, folder.Path("face.bmp"), QSize(20, 10), 1.0);
    // Written after the surface was made: the 2x screen still finds it.
    folder.WritePicture("face@2x.bmp", tarvelon::testing::PositionPicture(40, 20, 2));

    const QImage& one = surface->Image(1.0);
    EXPECT_EQ(one.devicePixelRatio(), 1.0);
    EXPECT_EQ(qBlue(one.pixel(0, 0)), 1);
    const QImage& two = surface->Image(2.0);
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    EXPECT_EQ(two.size(), QSize(40, 20));
    EXPECT_EQ(qBlue(two.pixel(39, 19)), 2);
    EXPECT_EQ(qRed(two.pixel(39, 19)), 39);

    // A block is cut at the surface's density and covers the same logical size.
    const QImage block = SurfaceBlock(surface, QPoint(5, 2), QSize(4, 3), 2.0);
    EXPECT_EQ(block.size(), QSize(8, 6));
    EXPECT_EQ(block.devicePixelRatio(), 2.0);
    EXPECT_EQ(block.pixel(0, 0), two.pixel(10, 4));

    // No 1.5x picture: a 1.5 screen takes the 2x one, scaled down when drawn.
    EXPECT_EQ(surface->Image(1.5).devicePixelRatio(), 2.0);
}

TEST(SkinDensity, SkinWithoutDensePicturesServesItsOneX)
{
    tarvelon::testing::TestApp();
    SkinFolder folder;
    folder.WritePicture("bg.bmp", tarvelon::testing::PositionPicture(20, 10, 4));
    const std::optional<QImage> background = LoadPictureFor(folder.Path("bg.bmp"), 2.0);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->devicePixelRatio(), 1.0);
    EXPECT_EQ(background->size(), QSize(20, 10));
    SurfaceCache cache;
    const QImage& surface = cache.Get(131, folder.Path("bg.bmp"), QSize(20, 10), 2.0)->Image(2.0);
    EXPECT_EQ(surface.devicePixelRatio(), 1.0);
    EXPECT_EQ(qBlue(surface.pixel(0, 0)), 4);
    EXPECT_FALSE(LoadPictureFor(folder.Path("missing.bmp"), 2.0));
}

} // namespace
} // namespace tarvelon::skin
