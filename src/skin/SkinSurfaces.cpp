/*
 * Decodes dialog pictures on demand, keeps a result per screen density and cuts blocks from it for
 * painting. SurfaceCache::Get hands out one SurfaceImage per dialog kind and path without touching
 * the file; the first Image or PieceFor call for a density reads and decodes it into that
 * density's slot. call_once guards the drawing and blocksMutex the block list, so the GUI and
 * prefetch threads can share a surface. SurfaceBlock and DrawSurfaceBlock work at the density of
 * the file read, which can differ from the screen's ratio.
 */
#include "skin/SkinSurfaces.h"

#include "skin/SkinPicture.h"

#include <algorithm>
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
    // The 1e-9 stops a product a hair above a whole number from gaining a pixel; a real fraction
    // still rounds up: 101 at 1.5 is 151.5 and gives 152.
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

// The block's rectangle in the surface's device pixels.
QRect DeviceBlock(QPoint origin, QSize size, double density)
{
    // Origin and size round separately, so blocks of equal logical size get equal pixel sizes
    // wherever they lie. At 1.5, x 33 and width 21 give left 49 (from 49.5) and width 32 (from
    // 31.5).
    return {static_cast<int>(std::floor(origin.x() * density)),
            static_cast<int>(std::floor(origin.y() * density)), ToDevice(size.width(), density),
            ToDevice(size.height(), density)};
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
    if (picture.isNull()) {
        return {};
    }
    // Every picture would be copied onto a transparent surface as large as the
    // dialog, page faults and all, for nothing: the cut supplies the transparency.
    const double density = picture.devicePixelRatio();
    const QSize extent(ToDevice(clientSize.width() + SurfaceCache::kMargin, density),
                       ToDevice(clientSize.height() + SurfaceCache::kMargin, density));
    if (picture.width() <= extent.width() && picture.height() <= extent.height()) {
        return picture;
    }
    QImage cut = picture.copy(QRect(QPoint(0, 0), picture.size().boundedTo(extent)));
    cut.setDevicePixelRatio(density);
    return cut;
}

SurfaceImage::SurfaceImage(QImage drawn) : m_onlySlot(0)
{
    m_slots[0].image = std::move(drawn);
    // Spends the once_flag with an empty call, so Drawn returns this image instead of replacing it
    // with a decoded one.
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

std::shared_ptr<const SurfaceImage> SurfaceImage::Part(const std::string& picturePath, QSize clientSize,
                                                       QRect keep)
{
    auto part = std::make_shared<SurfaceImage>(std::nullopt, clientSize, picturePath);
    part->m_keep = keep;
    return part;
}

SurfaceImage::Slot& SurfaceImage::SlotFor(double devicePixelRatio) const
{
    return m_slots[m_onlySlot.value_or(SlotOf(DensityFor(devicePixelRatio)))];
}

const QImage& SurfaceImage::Image(double devicePixelRatio) const
{
    Slot& slot = SlotFor(devicePixelRatio);
    if (m_blocksFirst) {
        // Drawn runs with blocksMutex held because PieceFor reads and fills pictureBytes under it,
        // and Drawn resets them. Once whole is set the blocks are surplus; pieces already handed
        // out keep their own reference to the pixels.
        const std::lock_guard lock(slot.blocksMutex);
        slot.whole = true;
        slot.blocks.clear();
        return Drawn(slot, devicePixelRatio);
    }
    return Drawn(slot, devicePixelRatio);
}

SurfaceImage::Piece SurfaceImage::PieceFor(QPoint origin, QSize size, double devicePixelRatio) const
{
    Slot& slot = SlotFor(devicePixelRatio);
    if (!m_blocksFirst) {
        return {Image(devicePixelRatio), Origin(devicePixelRatio)};
    }
    const std::lock_guard lock(slot.blocksMutex);
    if (!slot.whole) {
        if (!slot.pictureBytes && !m_picturePath.empty()) {
            slot.pictureBytes = ReadPictureFileFor(m_picturePath, devicePixelRatio, slot.bytesDensity);
        }
        // Computed after the read above, since ReadPictureFileFor may have fallen back to another
        // density and changed bytesDensity.
        const QRect block = DeviceBlock(origin, size, slot.bytesDensity);
        for (const Piece& piece : slot.blocks) {
            if (QRect(piece.origin, piece.image.size()).contains(block)) {
                return piece;
            }
        }
        std::optional<QImage> part = slot.blocks.size() < kMaxBlocks && slot.pictureBytes
                                         ? DecodePicturePart(*slot.pictureBytes, block)
                                         : std::nullopt;
        // DecodePicturePart cuts its result to the picture, so a smaller size shows that the block
        // reaches past the edge.
        if (part && part->size() == block.size()) {
            part->setDevicePixelRatio(slot.bytesDensity);
            slot.blocks.push_back({std::move(*part), block.topLeft()});
            return slot.blocks.back();
        }
        // Many blocks, or one reaching past the picture: the whole surface, which
        // also supplies the transparency outside the picture.
        slot.whole = true;
        slot.blocks.clear();
    }
    // Drawn is called directly because Image would lock blocksMutex a second time. The braces
    // evaluate left to right, so origin is read after Drawn has set it.
    return {Drawn(slot, devicePixelRatio), slot.origin};
}

const QImage& SurfaceImage::Drawn(Slot& slot, double devicePixelRatio) const
{
    // Callers that arrive during the drawing wait here. A picture that fails to load counts as
    // drawn too: image stays null and the file is not tried again.
    std::call_once(slot.drawn, [this, &slot, devicePixelRatio] {
        if (!slot.pictureBytes && !m_picturePath.empty()) {
            slot.pictureBytes = ReadPictureFileFor(m_picturePath, devicePixelRatio, slot.bytesDensity);
        }
        if (!m_keep.isNull()) {
            // Only the part is decoded: the whole picture would cost its full size in memory.
            const QRect clip = DeviceBlock(m_keep.topLeft(), m_keep.size(), slot.bytesDensity);
            std::optional<QImage> part =
                slot.pictureBytes ? DecodePicturePart(*slot.pictureBytes, clip) : std::nullopt;
            if (part) {
                part->setDevicePixelRatio(slot.bytesDensity);
                slot.image = std::move(*part);
                // The part is cut to the picture, so for a clip starting at -6 its first pixel is
                // the picture's column 0, not -6.
                slot.origin = QPoint(std::max(clip.left(), 0), std::max(clip.top(), 0));
            }
        } else {
            std::optional<QImage> picture =
                slot.pictureBytes ? DecodePicture(*slot.pictureBytes) : std::nullopt;
            if (picture) {
                // Must precede DrawSurface, which takes the density for its size limit from the
                // picture.
                picture->setDevicePixelRatio(slot.bytesDensity);
            }
            slot.image = DrawSurface(picture ? *picture : QImage(), m_clientSize);
        }
        slot.pictureBytes.reset(); // only the surface is kept
    });
    return slot.image;
}

QPoint SurfaceImage::Origin(double devicePixelRatio) const
{
    // Called for its effect: origin is set only while drawing.
    Image(devicePixelRatio);
    return SlotFor(devicePixelRatio).origin;
}

Surface SurfaceCache::Get(int dialogKind, const std::string& picturePath, QSize clientSize,
                          double devicePixelRatio, bool blocksFirst)
{
    devicePixelRatio = Ratio(devicePixelRatio);
    const std::lock_guard lock(m_mutex);
    // Only kind and path form the key: a later request gets the first surface even when its
    // clientSize or blocksFirst differs.
    auto& slot = m_surfaces[{dialogKind, picturePath}];
    if (!slot) {
        // The file is read where the surface is first drawn (a hover or pressed
        // face perhaps never, the others on the prefetch thread), not here.
        auto surface =
            std::make_shared<SurfaceImage>(std::nullopt, clientSize, picturePath, devicePixelRatio);
        if (blocksFirst) {
            surface->SetBlocksFirst();
        }
        slot = std::move(surface);
    }
    return slot;
}

std::future<void> PrefetchSurfaces(std::vector<Surface> surfaces, double devicePixelRatio)
{
    // The ratio is resolved on the calling thread, and the captured pointers keep the surfaces
    // alive while the other thread runs. Image draws whole pictures, so a prefetched blocks-first
    // surface no longer decodes single blocks at that density.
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
    const SurfaceImage::Piece piece =
        surface ? surface->PieceFor(origin, size, devicePixelRatio) : SurfaceImage::Piece{};
    const QImage* image = &piece.image;
    if (image->isNull()) {
        QImage blank(size, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    const double density = image->devicePixelRatio();
    const QRect rect = DeviceBlock(origin, size, density).translated(-piece.origin);
    QImage block;
    if (image->rect().contains(rect)) {
        block = image->copy(rect);
    } else {
        // Outside the picture the surface is transparent, which an opaque
        // picture's own format cannot hold.
        block = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
        block.fill(Qt::transparent);
        QPainter painter(&block);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), *image, rect);
    }
    block.setDevicePixelRatio(density);
    return block;
}

void DrawSurfaceBlock(QPainter& painter, const Surface& surface, QPoint origin, QSize size,
                      double devicePixelRatio)
{
    const SurfaceImage::Piece piece =
        surface ? surface->PieceFor(origin, size, devicePixelRatio) : SurfaceImage::Piece{};
    const QImage* image = &piece.image;
    const double density = !image->isNull() ? image->devicePixelRatio() : 1.0;
    const QRect rect = DeviceBlock(origin, size, density).translated(-piece.origin);
    painter.save();
    // Smoothing is needed only when the image is scaled; save and restore keep the hint from
    // leaking into the caller's painter.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, density != devicePixelRatio);
    if (!image->isNull() && image->rect().contains(rect)) {
        // The target is the pixel size divided by the density, not `size`: 21 logical units at 1.5
        // are 32 source pixels and 21.33 units, so no pixel is stretched on a 1.5 screen.
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(rect.size()) / density), *image, QRectF(rect));
    } else {
        painter.drawImage(QPoint(0, 0), SurfaceBlock(surface, origin, size, devicePixelRatio));
    }
    painter.restore();
}

} // namespace tarvelon::skin
