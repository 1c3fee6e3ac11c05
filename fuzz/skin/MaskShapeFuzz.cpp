// ShapeFromMask on arbitrary small pictures: every pixel must be inside exactly
// when it is not white.
#include "skin/SkinPicture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const int width = data[0] % 48 + 1;
    const int height = data[1] % 48 + 1;
    QImage mask(width, height, QImage::Format_RGB32);
    size_t next = 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // One byte per pixel: odd bytes are white, even ones a dark grey of that value.
            const uint8_t byte = next < size ? data[next++] : 1;
            mask.setPixel(x, y, (byte & 1) ? qRgb(255, 255, 255) : qRgb(byte, byte, 255));
        }
    }
    const QRegion region = tarvelon::skin::ShapeFromMask(mask);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool white = (mask.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
            if (region.contains(QPoint(x, y)) == white) {
                std::abort();
            }
        }
    }
    if (!region.isEmpty() && !QRect(0, 0, width, height).contains(region.boundingRect())) {
        std::abort();
    }
    return 0;
}
