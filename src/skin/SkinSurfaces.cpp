#include "skin/SkinSurfaces.h"

#include "skin/SkinPicture.h"

#include <QPainter>

namespace tarvelon::skin {

SurfaceCache& SurfaceCache::Instance()
{
    static SurfaceCache cache;
    return cache;
}

QImage DrawSurface(const QImage& picture, QSize clientSize)
{
    QImage surface(clientSize.width() + SurfaceCache::kMargin, clientSize.height() + SurfaceCache::kMargin,
                   QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    if (!picture.isNull()) {
        QPainter painter(&surface);
        painter.drawImage(QPoint(0, 0), picture);
    }
    return surface;
}

Surface SurfaceCache::Get(int dialogKind, const std::string& picturePath, QSize clientSize)
{
    const std::lock_guard lock(m_mutex);
    auto& slot = m_surfaces[{dialogKind, picturePath}];
    if (!slot) {
        const std::optional<QImage> picture = LoadPicture(picturePath);
        slot = std::make_shared<const QImage>(DrawSurface(picture ? *picture : QImage(), clientSize));
    }
    return slot;
}

bool SurfaceCache::Contains(int dialogKind, const std::string& picturePath) const
{
    const std::lock_guard lock(m_mutex);
    return m_surfaces.contains({dialogKind, picturePath});
}

QImage SurfaceBlock(const Surface& surface, QPoint origin, QSize size)
{
    if (!surface || surface->isNull()) {
        QImage blank(size, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    // QImage::copy fills whatever lies outside the source with zero: transparent.
    return surface->copy(QRect(origin, size));
}

} // namespace tarvelon::skin
