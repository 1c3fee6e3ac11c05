// Full-dialog pictures drawn once into surfaces that every dialog of a kind shares.
#pragma once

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

namespace tarvelon::skin {

// One full-dialog picture in its surface, shared by the buttons that show it. The file
// is read when the surface is made; decoding and drawing, the costly part, wait for
// the first use (or a prefetch on another thread), so pictures that a dialog shows
// only on hover or in a later state cost nothing at start-up.
class SurfaceImage
{
public:
    // An image drawn already.
    explicit SurfaceImage(QImage drawn);
    // The picture's file bytes (null when unreadable), drawn into a surface of
    // clientSize plus the margin on first use.
    SurfaceImage(std::optional<QByteArray> pictureBytes, QSize clientSize);

    // The surface, drawn now unless done. Safe from any thread; a caller that comes
    // while another thread draws waits for it.
    const QImage& Image() const;

    SurfaceImage(const SurfaceImage&) = delete;
    SurfaceImage& operator=(const SurfaceImage&) = delete;

private:
    mutable std::once_flag m_drawn;
    mutable QImage m_image;
    mutable std::optional<QByteArray> m_pictureBytes;
    QSize m_clientSize;
};

using Surface = std::shared_ptr<const SurfaceImage>;

// Each picture is drawn unscaled at the top-left of a transparent surface as large
// as the dialog's client area plus 100 pixels in each direction. A picture that is
// missing or does not decode leaves its surface transparent, so the dialog's
// background shows through the button instead of a black hole.
class SurfaceCache
{
public:
    // Margin added to the client size in each direction.
    static constexpr int kMargin = 100;

    // The cache the program shares for its whole run.
    static SurfaceCache& Instance();

    // The surface of `picturePath` for dialog kind `dialogKind`: its file read at the
    // first request of that pair with `clientSize`, the same object afterwards.
    Surface Get(int dialogKind, const std::string& picturePath, QSize clientSize);

    // Whether the pair has been requested already.
    bool Contains(int dialogKind, const std::string& picturePath) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<int, std::string>, Surface> m_surfaces;
};

// Draws the surfaces, in order, on one other thread, so that they are ready when first
// used; one thread leaves the other core to the GUI thread. The future waits for that
// thread when it is destroyed: keep it in the dialog, so the drawing ends before the
// application does.
[[nodiscard]] std::future<void> PrefetchSurfaces(std::vector<Surface> surfaces);

// Draws `picture` (may be null) into a new transparent surface of `clientSize`
// plus the margin.
QImage DrawSurface(const QImage& picture, QSize clientSize);

// The block of `size` whose top-left corner is at `origin` of `surface`; parts
// that lie outside the surface (or all of it when there is no surface) are
// transparent.
QImage SurfaceBlock(const Surface& surface, QPoint origin, QSize size);

} // namespace tarvelon::skin
