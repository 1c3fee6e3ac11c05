#include "skin/SkinSurfaces.h"

#include "skin/SkinPicture.h"

#include <cmath>

#include <QGuiApplication>
#include <QPainter>

namespace tarvelon::skin {

SurfaceCache& SurfaceCache::Instance()
{
    static SurfaceCache cache;
    return cache;
}

namespace {

int ToDevice(int logical, double density)
{
    return static_cast<int>(std::ceil(logical * density - 1e-9));
}

std::size_t SlotOf(double density)
{
    for (std::size_t i = 0; i < kPictureDensities.size(); ++i) {
        if (kPictureDensities[i] == density) {
            return i;
        }
    }
    return 0;
}

double Ratio(double devicePixelRatio)
{
    return devicePixelRatio > 0 ? devicePixelRatio : ApplicationPixelRatio();
}

} // namespace

double ApplicationPixelRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QImage DrawSurface(const QImage& picture, QSize clientSize)
{
    const double density = picture.isNull() ? 1.0 : picture.devicePixelRatio();
    QImage surface(ToDevice(clientSize.width() + SurfaceCache::kMargin, density),
                   ToDevice(clientSize.height() + SurfaceCache::kMargin, density),
                   QImage::Format_ARGB32_Premultiplied);
    surface.setDevicePixelRatio(density);
    surface.fill(Qt::transparent);
    if (!picture.isNull()) {
        QPainter painter(&surface);
        painter.drawImage(QPoint(0, 0), picture);
    }
    return surface;
}

SurfaceImage::SurfaceImage(QImage drawn) : m_onlySlot(0)
{
    m_slots[0].image = std::move(drawn);
    std::call_once(m_slots[0].drawn, [] {});
}

SurfaceImage::SurfaceImage(std::optional<QByteArray> pictureBytes, QSize clientSize, std::string picturePath,
                           double devicePixelRatio, double bytesDensity)
    : m_picturePath(std::move(picturePath)), m_clientSize(clientSize)
{
    const std::size_t index = SlotOf(DensityFor(devicePixelRatio));
    m_slots[index].pictureBytes = std::move(pictureBytes);
    m_slots[index].bytesDensity = bytesDensity;
    if (m_picturePath.empty()) {
        m_onlySlot = index;
    }
}

const QImage& SurfaceImage::Image(double devicePixelRatio) const
{
    Slot& slot = m_slots[m_onlySlot.value_or(SlotOf(DensityFor(devicePixelRatio)))];
    std::call_once(slot.drawn, [this, &slot, devicePixelRatio] {
        if (!slot.pictureBytes && !m_picturePath.empty()) {
            slot.pictureBytes = ReadPictureFileFor(m_picturePath, devicePixelRatio, slot.bytesDensity);
        }
        std::optional<QImage> picture = slot.pictureBytes ? DecodePicture(*slot.pictureBytes) : std::nullopt;
        if (picture) {
            picture->setDevicePixelRatio(slot.bytesDensity);
        }
        slot.image = DrawSurface(picture ? *picture : QImage(), m_clientSize);
        slot.pictureBytes.reset(); // only the surface is kept
    });
    return slot.image;
}

Surface SurfaceCache::Get(int dialogKind, const std::string& picturePath, QSize clientSize,
                          double devicePixelRatio)
{
    devicePixelRatio = Ratio(devicePixelRatio);
    const std::lock_guard lock(m_mutex);
    auto& slot = m_surfaces[{dialogKind, picturePath}];
    if (!slot) {
        double density = 1.0;
        std::optional<QByteArray> bytes = ReadPictureFileFor(picturePath, devicePixelRatio, density);
        slot = std::make_shared<const SurfaceImage>(std::move(bytes), clientSize, picturePath,
                                                    devicePixelRatio, density);
    }
    return slot;
}

std::future<void> PrefetchSurfaces(std::vector<Surface> surfaces, double devicePixelRatio)
{
    return std::async(std::launch::async,
                      [surfaces = std::move(surfaces), devicePixelRatio = Ratio(devicePixelRatio)] {
                          for (const Surface& surface : surfaces) {
                              if (surface) {
                                  surface->Image(devicePixelRatio);
                              }
                          }
                      });
}

bool SurfaceCache::Contains(int dialogKind, const std::string& picturePath) const
{
    const std::lock_guard lock(m_mutex);
    return m_surfaces.contains({dialogKind, picturePath});
}

QImage SurfaceBlock(const Surface& surface, QPoint origin, QSize size, double devicePixelRatio)
{
    if (!surface || surface->Image(devicePixelRatio).isNull()) {
        QImage blank(size, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    const QImage& image = surface->Image(devicePixelRatio);
    const double density = image.devicePixelRatio();
    // QImage::copy fills whatever lies outside the source with zero: transparent.
    QImage block = image.copy(QRect(static_cast<int>(std::floor(origin.x() * density)),
                                    static_cast<int>(std::floor(origin.y() * density)),
                                    ToDevice(size.width(), density), ToDevice(size.height(), density)));
    block.setDevicePixelRatio(density);
    return block;
}

} // namespace tarvelon::skin
