// Full-dialog pictures drawn once into surfaces that every dialog of a kind shares.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <QImage>
#include <QRect>
#include <QSize>

namespace tarvelon::skin {

// A drawn picture: read-only once made, shared by the buttons that show it.
using Surface = std::shared_ptr<const QImage>;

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

    // The surface of `picturePath` for dialog kind `dialogKind`: drawn on the first
    // request of that pair with `clientSize`, the same object afterwards.
    Surface Get(int dialogKind, const std::string& picturePath, QSize clientSize);

    // Whether the pair has been drawn already.
    bool Contains(int dialogKind, const std::string& picturePath) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<int, std::string>, Surface> m_surfaces;
};

// Draws `picture` (may be null) into a new transparent surface of `clientSize`
// plus the margin.
QImage DrawSurface(const QImage& picture, QSize clientSize);

// The block of `size` whose top-left corner is at `origin` of `surface`; parts
// that lie outside the surface (or all of it when there is no surface) are
// transparent.
QImage SurfaceBlock(const Surface& surface, QPoint origin, QSize size);

} // namespace tarvelon::skin
