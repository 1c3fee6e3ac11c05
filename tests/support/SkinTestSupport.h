// Test support for skinned widgets: an application in isolated folders and
// small fixture skins written into a temporary folder.
#pragma once

#include "TestApp.h"

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace tarvelon::testing {

// A folder for one test's skin files.
class SkinFolder
{
public:
    std::string Path(const std::string& name) const { return (m_dir.path() + "/").toStdString() + name; }

    void WriteText(const std::string& name, const std::string& text) const
    {
        QFile file(QString::fromStdString(Path(name)));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(text.data(), static_cast<qint64>(text.size()));
        }
    }

    // Saves in the format the name's extension gives (BMP keeps pixels exact).
    void WritePicture(const std::string& name, const QImage& image) const
    {
        image.save(QString::fromStdString(Path(name)));
    }

private:
    QTemporaryDir m_dir;
};

// A picture whose every pixel tells where it is: red = x, green = y (both modulo
// 256) and blue = `tag`, so a copied block shows which offset it came from.
inline QImage PositionPicture(int width, int height, int tag)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgb(x % 256, y % 256, tag));
        }
    }
    return image;
}

// A picture of one colour with a border of `border` pixels in another.
inline QImage FramedPicture(int width, int height, int border, QRgb inside, QRgb frame)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(frame);
    for (int y = border; y < height - border; ++y) {
        for (int x = border; x < width - border; ++x) {
            image.setPixel(x, y, inside);
        }
    }
    return image;
}

} // namespace tarvelon::testing
