#include "skin/DialogFaces.h"

#include "skin/SkinSurfaces.h"

#include <string>

namespace tarvelon::skin {

FaceSurfaces LoadDialogFaces(int dialogId, const std::filesystem::path& skinFolder, std::string_view prefix,
                             QSize client, FacePictures pictures, double devicePixelRatio)
{
    auto& cache = SurfaceCache::Instance();
    const std::string stem = (skinFolder / prefix).string();
    const auto read = [&](const char* suffix, bool blocksFirst = false) {
        return cache.Get(dialogId, stem + suffix, client, devicePixelRatio, blocksFirst);
    };
    FaceSurfaces faces;
    faces.normal = read("_normal.jpg");
    // The hover and pressed faces show on a few buttons at a time: each of those
    // blocks is decoded alone, the whole picture only once many are asked for.
    faces.hover = read("_over.jpg", true);
    faces.pressed = pictures == FacePictures::NormalAndOver ? faces.hover : read("_down.jpg", true);
    faces.disabled = pictures == FacePictures::All ? read("_disable.jpg") : faces.normal;
    faces.on = faces.pressed;
    return faces;
}

} // namespace tarvelon::skin
