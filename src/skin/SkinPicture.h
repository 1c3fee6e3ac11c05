// Pictures of a skin: whole files decoded by the image library.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QRegion>

namespace tarvelon::skin {

// Decodes only the part `clip` (device pixels) of a picture read whole, as a
// picture of clip's size (cut to the picture); nullopt when it does not decode
// or the part lies outside it. JPEG decoding stops below the part.
std::optional<QImage> DecodePicturePart(const QByteArray& bytes, QRect clip);

// Reads the whole file and decodes it (BMP, JPEG, GIF, PNG ...). Returns nullopt
// when the file cannot be opened or read or does not decode.
std::optional<QImage> LoadPicture(const std::string& path);

// The whole file, unread when it cannot be opened or read.
std::optional<QByteArray> ReadPictureFile(const std::string& path);

// Decodes a picture read whole, by its content; nullopt when it does not decode.
std::optional<QImage> DecodePicture(const QByteArray& bytes);

// The pixel densities a skin draws its pictures at. The 1x file carries the
// skin file's name; the denser ones put "@1.5x" or "@2x" before the extension
// and cover the same logical rectangle with more pixels.
inline constexpr std::array<double, 3> kPictureDensities{1.0, 1.5, 2.0};

// The file of `path` at `density`: "bg.jpg" at 2 is "bg@2x.jpg".
std::string DensityPath(const std::string& path, double density);

// The densities to try for a device pixel ratio, best first: the least dense
// one that is at least as dense as the screen (shown scaled down, never up),
// the denser ones after it, then the less dense ones from the densest down.
std::vector<double> DensitiesFor(double devicePixelRatio);

// The density the first choice for a device pixel ratio would be.
double DensityFor(double devicePixelRatio);

// Reads the file of the first density in DensitiesFor(devicePixelRatio) that
// can be read; nullopt when none can. `density` receives the density read.
std::optional<QByteArray> ReadPictureFileFor(const std::string& path, double devicePixelRatio,
                                             double& density);

// The picture of `path` for a device pixel ratio, decoded, its device pixel
// ratio set to the density of the file it came from, so that it covers the
// 1x picture's logical size. Falls through the densities to any that decodes.
std::optional<QImage> LoadPictureFor(const std::string& path, double devicePixelRatio);

// Starts decoding, on another thread, the picture LoadPictureFor(path,
// devicePixelRatio) would give; the file is read now. The next LoadPictureFor
// of the same path and density takes that picture, waiting for it if need be,
// instead of reading and decoding the file again; later calls read the file as
// usual. For the large pictures a window needs before it can show (background,
// mask), decoded while the GUI thread does other work.
void PrefetchPictureFor(const std::string& path, double devicePixelRatio);

// The same as a pixmap through the application's pixmap cache, for pictures
// shown again and again (lighting panel states, busy frames); null when no
// density loads. Needs a GUI application.
QPixmap LoadPixmapFor(const std::string& path, double devicePixelRatio);

// The window shape a mask picture gives: every pixel that is exactly white
// (red, green and blue 255, alpha ignored) lies outside, every other pixel
// inside. An empty picture gives an empty region.
QRegion ShapeFromMask(const QImage& mask);

} // namespace tarvelon::skin
