/*
 * Loads skin pictures in the variant that suits the screen's density, and turns mask pictures into
 * regions. A path is tried under its density names, best choice first, and the image that loads is
 * tagged with the density it was found at. Large pictures are decoded into specially allocated
 * blocks that the image itself then owns. A prefetch reads the file at once and decodes it on
 * another thread; a later load with the same path and first-choice density takes that result,
 * once, and otherwise does the work itself.
 */
#include "skin/SkinPicture.h"

#include "platform/LargePages.h"

#include <algorithm>
#include <future>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QRect>

namespace tarvelon::skin {

std::optional<QByteArray> ReadPictureFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll may return only part of the file when reading fails, and only the error state tells
    // that apart from a short file.
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

namespace {

// QImage calls this when the last image sharing the pixels lets go of them, so the block outlives
// every shallow copy. info is the heap copy of the descriptor made in LargeTarget.
void FreeBlock(void* info)
{
    auto* block = static_cast<platform::LargeBlock*>(info);
    platform::FreeLargeBlock(*block);
    delete block;
}

// The picture the reader is about to give, in memory of huge pages when it is
// large; a null image leaves the reader to allocate as it would.
QImage LargeTarget(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.isEmpty() || depth == 0 || format == QImage::Format_Invalid)
        return {};
    // Rows are padded to whole 32-bit words: 101 pixels of 24 bits are 2424 bits, which gives 76
    // words or 304 bytes for 303 bytes of pixels. Widening the width first keeps the product from
    // overflowing int.
    const qsizetype bytesPerLine = (qsizetype{size.width()} * depth + 31) / 32 * 4;
    const auto bytes = static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(size.height());
    if (bytes < platform::kLargeBlockThreshold)
        return {};
    const platform::LargeBlock block = platform::AllocateLargeBlock(bytes);
    if (!block.data)
        return {};
    return QImage(static_cast<uchar*>(block.data), size.width(), size.height(), bytesPerLine, format,
                  FreeBlock, new platform::LargeBlock(block));
}

// The reader keeps a target of the size and format it decodes to, and replaces
// any other with its own.
std::optional<QImage> ReadInto(QImageReader& reader, QSize size)
{
    QImage image = LargeTarget(size, reader.imageFormat());
    if (!reader.read(&image) || image.isNull()) {
        return std::nullopt;
    }
    return image;
}

} // namespace

std::optional<QImage> DecodePicture(const QByteArray& bytes)
{
    QBuffer buffer;
    // setData takes effect only while the buffer is closed; the reader opens it afterwards.
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    return ReadInto(reader, reader.size());
}

std::optional<QImage> DecodePicturePart(const QByteArray& bytes, QRect clip)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Cutting the clip to the picture first makes the target the size the reader will decode. The
    // result can thus be smaller than the clip asked for, and a clip wholly outside gives nothing.
    const QRect part = clip.intersected(QRect(QPoint(0, 0), reader.size()));
    if (part.isEmpty()) {
        return std::nullopt;
    }
    reader.setClipRect(part);
    return ReadInto(reader, part.size());
}

std::optional<QImage> LoadPicture(const std::string& path)
{
    const auto bytes = ReadPictureFile(path);
    return bytes ? DecodePicture(*bytes) : std::nullopt;
}

std::string DensityPath(const std::string& path, double density)
{
    if (density == 1.0) {
        return path;
    }
    const std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "v1.2/main" has no extension, so the suffix
    // goes at the end.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        dot = path.size();
    }
    const std::string suffix =
        density == 1.5 ? "@1.5x" : "@" + std::to_string(static_cast<int>(density)) + "x";
    return path.substr(0, dot) + suffix + path.substr(dot);
}

// Densities that are at least the screen's come first, so that a picture is scaled down rather
// than up, then the lower ones in reverse table order. If the table were 1, 1.5, 2, a ratio of
// 1.25 would give 1.5, 2, 1. Both loops use the same limit with opposite tests, so each density
// appears exactly once; the small tolerance lets a ratio a hair above 1.5 still match 1.5.
std::vector<double> DensitiesFor(double devicePixelRatio)
{
    std::vector<double> order;
    for (const double d : kPictureDensities) {
        if (d >= devicePixelRatio - 1e-6) {
            order.push_back(d);
        }
    }
    for (auto it = kPictureDensities.rbegin(); it != kPictureDensities.rend(); ++it) {
        if (*it < devicePixelRatio - 1e-6) {
            order.push_back(*it);
        }
    }
    return order;
}

double DensityFor(double devicePixelRatio)
{
    return DensitiesFor(devicePixelRatio).front();
}

// The first file that can be read decides, whether or not it will decode. density is written only
// on success.
std::optional<QByteArray> ReadPictureFileFor(const std::string& path, double devicePixelRatio,
                                             double& density)
{
    for (const double d : DensitiesFor(devicePixelRatio)) {
        if (std::optional<QByteArray> bytes = ReadPictureFile(DensityPath(path, d))) {
            density = d;
            return bytes;
        }
    }
    return std::nullopt;
}

namespace {

// Pictures being decoded ahead of their first load, by path and first-choice density.
class Prefetched
{
public:
    static Prefetched& Instance()
    {
        static Prefetched prefetched;
        return prefetched;
    }

    void Start(const std::string& path, double devicePixelRatio)
    {
        double density = 1.0;
        std::optional<QByteArray> bytes = ReadPictureFileFor(path, devicePixelRatio, density);
        if (!bytes)
            return; // LoadPictureFor finds nothing either, and says so itself
        // The task owns its bytes and its density, so it needs nothing from this call once it has
        // started.
        std::future<std::optional<QImage>> picture =
            std::async(std::launch::async, [bytes = std::move(*bytes), density] {
                std::optional<QImage> decoded = DecodePicture(bytes);
                if (decoded)
                    decoded->setDevicePixelRatio(density);
                return decoded;
            });
        const std::lock_guard lock(m_mutex);
        // An entry not yet taken is replaced, and letting go of a std::async future waits for its
        // task to finish.
        m_pictures[{path, DensityFor(devicePixelRatio)}] = std::move(picture);
    }

    std::optional<std::future<std::optional<QImage>>> Take(const std::string& path, double devicePixelRatio)
    {
        const std::lock_guard lock(m_mutex);
        // Comparing doubles for equality works here because both sides of the key come from the
        // same density table, not from the raw screen ratio.
        const auto it = m_pictures.find({path, DensityFor(devicePixelRatio)});
        if (it == m_pictures.end())
            return std::nullopt;
        std::future<std::optional<QImage>> picture = std::move(it->second);
        // The entry is removed and handed out under the lock, but the caller waits for the decode
        // after the lock is released.
        m_pictures.erase(it);
        return picture;
    }

private:
    std::mutex m_mutex;
    std::map<std::pair<std::string, double>, std::future<std::optional<QImage>>> m_pictures;
};

} // namespace

void PrefetchPictureFor(const std::string& path, double devicePixelRatio)
{
    Prefetched::Instance().Start(path, devicePixelRatio);
}

std::optional<QImage> LoadPictureFor(const std::string& path, double devicePixelRatio)
{
    if (auto prefetched = Prefetched::Instance().Take(path, devicePixelRatio)) {
        // get() waits if the decode is still running. A prefetched file that did not decode falls
        // through to the loop, which can go on to another density.
        if (std::optional<QImage> picture = prefetched->get())
            return picture;
    }
    for (const double d : DensitiesFor(devicePixelRatio)) {
        if (std::optional<QImage> picture = LoadPicture(DensityPath(path, d))) {
            picture->setDevicePixelRatio(d);
            return picture;
        }
    }
    return std::nullopt;
}

QPixmap LoadPixmapFor(const std::string& path, double devicePixelRatio)
{
    // This path does not look at prefetched pictures, so a prefetch for a pixmap would stay
    // untaken.
    for (const double d : DensitiesFor(devicePixelRatio)) {
        QPixmap pixmap;
        if (pixmap.load(QString::fromStdString(DensityPath(path, d)))) {
            pixmap.setDevicePixelRatio(d);
            return pixmap;
        }
    }
    return {};
}

namespace {

// The runs of inside pixels of one row as [left, right) pairs.
void RowRuns(const QRgb* row, int width, std::vector<int>& runs)
{
    runs.clear();
    int x = 0;
    while (x < width) {
        // The AND drops alpha, so only pure white counts as outside. For two white pixels, three
        // dark and one white, the pair is 2, 5.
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
    const int width = mask.width();
    const int height = mask.height();
    // Rows are read one at a time into a small buffer: converting a whole 1-bit mask to
    // 32 bits first would fault in megabytes of fresh memory for nothing.
    const QList<QRgb> table = mask.colorTable();
    // An index past the colour table gives 0, which is not white and so counts as inside.
    const auto colourAt = [&table](int index) { return index < table.size() ? table[index] : QRgb{0}; };
    // One buffer serves all rows, so a pointer from rowPixels is good only until the next call.
    // The loop below turns each row into runs before asking for another.
    std::vector<QRgb> row(static_cast<std::size_t>(width));
    const auto rowPixels = [&](int y) -> const QRgb* {
        const uchar* line = mask.constScanLine(y);
        switch (mask.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
            return reinterpret_cast<const QRgb*>(line);
        case QImage::Format_Mono:
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. The MonoLSB
                // case counts from the lowest bit instead.
                row[static_cast<std::size_t>(x)] = colourAt((line[x >> 3] >> (7 - (x & 7))) & 1);
            }
            return row.data();
        case QImage::Format_MonoLSB:
            for (int x = 0; x < width; ++x) {
                row[static_cast<std::size_t>(x)] = colourAt((line[x >> 3] >> (x & 7)) & 1);
            }
            return row.data();
        case QImage::Format_Indexed8:
            for (int x = 0; x < width; ++x) {
                row[static_cast<std::size_t>(x)] = colourAt(line[x]);
            }
            return row.data();
        default: {
            const QImage converted = mask.copy(0, y, width, 1).convertToFormat(QImage::Format_RGB32);
            std::copy_n(reinterpret_cast<const QRgb*>(converted.constScanLine(0)), width, row.begin());
            return row.data();
        }
        }
    };

    // Rows with the same runs as the row above grow the band above instead of
    // adding rectangles; the result is already in the banded order QRegion keeps,
    // so it is handed over in one call instead of thousands of unions.
    std::vector<QRect> rects;
    std::vector<int> previous;
    std::vector<int> current;
    size_t bandStart = 0;
    for (int y = 0; y < height; ++y) {
        RowRuns(rowPixels(y), width, current);
        if (y > 0 && current == previous) {
            // The rectangles from bandStart on are those of the latest band. If rows 0 to 2 all
            // have the run 2, 5, one rectangle grows from bottom 0 to bottom 2. After an empty row
            // bandStart equals the size, so further empty rows grow nothing.
            for (size_t i = bandStart; i < rects.size(); ++i) {
                rects[i].setBottom(y);
            }
            continue;
        }
        bandStart = rects.size();
        for (size_t i = 0; i < current.size(); i += 2) {
            // QRect's corner points are inclusive while a run's end is not, hence the - 1.
            rects.emplace_back(QPoint(current[i], y), QPoint(current[i + 1] - 1, y));
        }
        // The runs just used become the ones to compare with; RowRuns clears the other vector
        // before filling it, so both keep their memory.
        std::swap(previous, current);
    }
    QRegion region;
    // A mask that is white all over yields no rectangles and so an empty region, the same as a
    // null mask.
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

} // namespace tarvelon::skin
