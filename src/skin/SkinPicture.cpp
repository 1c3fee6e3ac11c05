#include "skin/SkinPicture.h"

#include <vector>

#include <QByteArray>
#include <QFile>
#include <QRect>

namespace tarvelon::skin {

std::optional<QByteArray> ReadPictureFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<QImage> DecodePicture(const QByteArray& bytes)
{
    QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

std::optional<QImage> LoadPicture(const std::string& path)
{
    const auto bytes = ReadPictureFile(path);
    return bytes ? DecodePicture(*bytes) : std::nullopt;
}

namespace {

// The runs of inside pixels of one row as [left, right) pairs.
void RowRuns(const QRgb* row, int width, std::vector<int>& runs)
{
    runs.clear();
    int x = 0;
    while (x < width) {
        while (x < width && (row[x] & 0x00FFFFFFu) == 0x00FFFFFFu) {
            ++x;
        }
        if (x == width) {
            break;
        }
        const int left = x;
        while (x < width && (row[x] & 0x00FFFFFFu) != 0x00FFFFFFu) {
            ++x;
        }
        runs.push_back(left);
        runs.push_back(x);
    }
}

} // namespace

QRegion ShapeFromMask(const QImage& mask)
{
    if (mask.isNull()) {
        return {};
    }
    const QImage pixels = mask.format() == QImage::Format_RGB32 || mask.format() == QImage::Format_ARGB32
                              ? mask
                              : mask.convertToFormat(QImage::Format_RGB32);
    const int width = pixels.width();
    const int height = pixels.height();

    // Rows with the same runs as the row above grow the band above instead of
    // adding rectangles; the result is already in the banded order QRegion keeps,
    // so it is handed over in one call instead of thousands of unions.
    std::vector<QRect> rects;
    std::vector<int> previous;
    std::vector<int> current;
    size_t bandStart = 0;
    for (int y = 0; y < height; ++y) {
        RowRuns(reinterpret_cast<const QRgb*>(pixels.constScanLine(y)), width, current);
        if (y > 0 && current == previous) {
            for (size_t i = bandStart; i < rects.size(); ++i) {
                rects[i].setBottom(y);
            }
            continue;
        }
        bandStart = rects.size();
        for (size_t i = 0; i < current.size(); i += 2) {
            rects.emplace_back(QPoint(current[i], y), QPoint(current[i + 1] - 1, y));
        }
        std::swap(previous, current);
    }
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

} // namespace tarvelon::skin
