// Full-dialog pictures drawn once into surfaces that every dialog of a kind shares.
#pragma once

#include "skin/SkinPicture.h"

#include <array>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;

namespace tarvelon::skin {

// One full-dialog picture in its surface, shared by the buttons that show it. The file
// of the density the dialog's screen asks for is read when the surface is made;
// decoding and drawing, the costly part, wait for the first use (or a prefetch on
// another thread), so pictures that a dialog shows only on hover or in a later state
// cost nothing at start-up. Each density is drawn only when a screen of that density
// first shows the picture, so a window on one screen keeps one copy.
class SurfaceImage
{
public:
    // An image drawn already; it serves every density.
    explicit SurfaceImage(QImage drawn);
    // The picture's file bytes (null when unreadable), drawn into a surface of
    // clientSize plus the margin on first use. Without a path they serve every
    // screen. With one they serve screens of `devicePixelRatio`, the bytes being
    // those of the `bytesDensity` file, and other screens have the file of their
    // density read from `picturePath` when they first ask.
    SurfaceImage(std::optional<QByteArray> pictureBytes, QSize clientSize, std::string picturePath = {},
                 double devicePixelRatio = 1.0, double bytesDensity = 1.0);

    // The part `keep` (logical pixels) of the picture at `picturePath`, for a
    // picture of which a dialog shows one small block: only that part is decoded
    // and kept, at each density; the rest of the surface is transparent. The
    // file is read on first use.
    static std::shared_ptr<const SurfaceImage> Part(const std::string& picturePath, QSize clientSize,
                                                    QRect keep);

    // The surface for a screen of `devicePixelRatio`, drawn now unless done: its
    // device pixel ratio is the density of the picture it holds and its logical
    // size clientSize plus the margin. Safe from any thread; a caller that comes
    // while another thread draws waits for it.
    const QImage& Image(double devicePixelRatio = 1.0) const;
    // Where the top-left pixel of Image(devicePixelRatio) lies on the surface, in
    // its device pixels: (0, 0) but for a part.
    QPoint Origin(double devicePixelRatio = 1.0) const;

    // A picture that covers the block of logical `size` at logical `origin`, for a
    // screen of `devicePixelRatio`, and where its top-left pixel lies on the
    // surface in device pixels. The whole surface, but for a surface that decodes
    // blocks first (SetBlocksFirst): that one decodes each block asked of it
    // alone, until kMaxBlocks blocks have been, and then the whole picture.
    struct Piece
    {
        QImage image;
        QPoint origin;
    };
    Piece PieceFor(QPoint origin, QSize size, double devicePixelRatio) const;
    static constexpr std::size_t kMaxBlocks = 8;
    // For pictures that show in few places at a time (hover, pressed): only
    // those blocks are decoded until many are asked for. Call before first use.
    void SetBlocksFirst() { m_blocksFirst = true; }

    SurfaceImage(const SurfaceImage&) = delete;
    SurfaceImage& operator=(const SurfaceImage&) = delete;

private:
    // One per entry of kPictureDensities: the surface of that first choice.
    struct Slot
    {
        std::once_flag drawn;
        QImage image;
        std::optional<QByteArray> pictureBytes;
        double bytesDensity = 1.0;
        QPoint origin;
        // Blocks first: the blocks decoded so far, until the whole is.
        std::mutex blocksMutex;
        std::vector<Piece> blocks;
        bool whole = false;
    };
    Slot& SlotFor(double devicePixelRatio) const;
    const QImage& Drawn(Slot& slot, double devicePixelRatio) const;
    mutable std::array<Slot, kPictureDensities.size()> m_slots;
    // The slot that serves every screen, when only one can.
    std::optional<std::size_t> m_onlySlot;
    std::string m_picturePath;
    QSize m_clientSize;
    QRect m_keep; // null: the whole picture
    bool m_blocksFirst = false;
};

using Surface = std::shared_ptr<const SurfaceImage>;

// Each picture lies unscaled at the top-left of a transparent surface as large as
// the dialog's client area plus 100 pixels in each direction: what lies outside the
// picture, or outside that area, is cut as transparent. A picture that is missing or
// does not decode leaves its surface transparent, so the dialog's background shows
// through the button instead of a black hole.
class SurfaceCache
{
public:
    // Margin added to the client size in each direction.
    static constexpr int kMargin = 100;

    // The cache the program shares for its whole run.
    static SurfaceCache& Instance();

    // The surface of `picturePath` for dialog kind `dialogKind`: its file read at the
    // first request of that pair with `clientSize`, at the density a screen of
    // `devicePixelRatio` shows (0: the densest screen of the application), the same
    // object afterwards.
    // With `blocksFirst`, a surface made by this request decodes blocks first
    // (SurfaceImage::SetBlocksFirst).
    Surface Get(int dialogKind, const std::string& picturePath, QSize clientSize, double devicePixelRatio = 0,
                bool blocksFirst = false);

    // Whether the pair has been requested already.
    bool Contains(int dialogKind, const std::string& picturePath) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<int, std::string>, Surface> m_surfaces;
};

// Draws the surfaces, in order, on one other thread, at the density for a screen of
// `devicePixelRatio` (0: the densest screen of the application), so that they are ready when first
// used; one thread leaves the other core to the GUI thread. The future waits for that
// thread when it is destroyed: keep it in the dialog, so the drawing ends before the
// application does.
[[nodiscard]] std::future<void> PrefetchSurfaces(std::vector<Surface> surfaces, double devicePixelRatio = 0);

// The device pixel ratio of the application's densest screen; 1 without a GUI.
double ApplicationPixelRatio();

// The surface of `picture` (may be null) for a dialog of `clientSize`: the picture
// itself, which costs no copy, cut only where it reaches past `clientSize` plus the
// margin (in logical pixels at the picture's device pixel ratio). The rest of the
// surface is transparent, which SurfaceBlock and DrawSurfaceBlock supply.
QImage DrawSurface(const QImage& picture, QSize clientSize);

// The block of logical `size` whose top-left corner is at logical `origin` of the
// surface for `devicePixelRatio`, at that surface's density; parts that lie
// outside the surface (or all of it when there is no surface) are transparent.
QImage SurfaceBlock(const Surface& surface, QPoint origin, QSize size, double devicePixelRatio = 1.0);

// Paints that block at the painter's top-left with the painter's composition mode,
// straight from the surface when the block lies inside its picture (the usual case,
// which copies nothing), else through SurfaceBlock. A surface denser than the screen
// is scaled down smoothly; one of the screen's density lands pixel for pixel.
void DrawSurfaceBlock(QPainter& painter, const Surface& surface, QPoint origin, QSize size,
                      double devicePixelRatio);

} // namespace tarvelon::skin
