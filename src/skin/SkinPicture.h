// Pictures of a skin: whole files decoded by the image library.
#pragma once

#include <optional>
#include <string>

#include <QImage>
#include <QRegion>

namespace tarvelon::skin {

// Reads the whole file and decodes it (BMP, JPEG, GIF, PNG ...). Returns nullopt
// when the file cannot be opened or read or does not decode.
std::optional<QImage> LoadPicture(const std::string& path);

// The window shape a mask picture gives: every pixel that is exactly white
// (red, green and blue 255, alpha ignored) lies outside, every other pixel
// inside. An empty picture gives an empty region.
QRegion ShapeFromMask(const QImage& mask);

} // namespace tarvelon::skin
