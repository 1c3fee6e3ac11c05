// Pictures of a skin: whole files decoded by the image library.
#pragma once

#include <optional>
#include <string>

#include <QByteArray>
#include <QImage>
#include <QRegion>

namespace tarvelon::skin {

// Reads the whole file and decodes it (BMP, JPEG, GIF, PNG ...). Returns nullopt
// when the file cannot be opened or read or does not decode.
std::optional<QImage> LoadPicture(const std::string& path);

// The whole file, unread when it cannot be opened or read.
std::optional<QByteArray> ReadPictureFile(const std::string& path);

// Decodes a picture read whole, by its content; nullopt when it does not decode.
std::optional<QImage> DecodePicture(const QByteArray& bytes);

// The window shape a mask picture gives: every pixel that is exactly white
// (red, green and blue 255, alpha ignored) lies outside, every other pixel
// inside. An empty picture gives an empty region.
QRegion ShapeFromMask(const QImage& mask);

} // namespace tarvelon::skin
