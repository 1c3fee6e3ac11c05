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

SurfaceImage::SurfaceImage(QImage drawn) : m_image(std::move(drawn))
{
    std::call_once(m_drawn, [] {});
}

SurfaceImage::SurfaceImage(std::optional<QByteArray> pictureBytes, QSize clientSize)
    : m_pictureBytes(std::move(pictureBytes)), m_clientSize(clientSize)
{}

const QImage& SurfaceImage::Image() const
{
    std::call_once(m_drawn, [this] {
        const std::optional<QImage> picture = m_pictureBytes ? DecodePicture(*m_pictureBytes) : std::nullopt;
        m_image = DrawSurface(picture ? *picture : QImage(), m_clientSize);
        m_pictureBytes.reset(); // only the surface is kept
    });
    return m_image;
}

Surface SurfaceCache::Get(int dialogKind, const std::string& picturePath, QSize clientSize)
{
    const std::lock_guard lock(m_mutex);
    auto& slot = m_surfaces[{dialogKind, picturePath}];
    if (!slot) {
        slot = std::make_shared<const SurfaceImage>(ReadPictureFile(picturePath), clientSize);
    }
    return slot;
}

std::future<void> PrefetchSurfaces(std::vector<Surface> surfaces)
{
    return std::async(std::launch::async, [surfaces = std::move(surfaces)] {
        for (const Surface& surface : surfaces) {
            if (surface) {
                surface->Image();
            }
        }
    });
}

bool SurfaceCache::Contains(int dialogKind, const std::string& picturePath) const
{
    const std::lock_guard lock(m_mutex);
    return m_surfaces.contains({dialogKind, picturePath});
}

QImage SurfaceBlock(const Surface& surface, QPoint origin, QSize size)
{
    if (!surface || surface->Image().isNull()) {
        QImage blank(size, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    // QImage::copy fills whatever lies outside the source with zero: transparent.
    return surface->Image().copy(QRect(origin, size));
}

} // namespace tarvelon::skin
