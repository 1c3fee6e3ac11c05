// The button faces of a skinned dialog, read from its skin's pictures.
#pragma once

#include "skin/PngButton.h"

#include <filesystem>
#include <string_view>

#include <QSize>

namespace tarvelon::skin {

// Which of "<prefix>_down.jpg" and "<prefix>_disable.jpg" a dialog's skin has;
// "_normal.jpg" and "_over.jpg" every skinned dialog has.
enum class FacePictures {
    All,          // normal, over, down, disable
    NoDisable,    // normal, over, down
    NormalAndOver // normal, over
};

// Reads a dialog's button faces "<prefix>_normal.jpg", "_over.jpg", "_down.jpg"
// and "_disable.jpg" from `skinFolder`, drawn for a client area of `client` and
// shared for the run under `dialogId`. A picture the skin lacks is not read:
// pressed then shows the hover face and disabled the normal face. The "on"
// face shows pressed; a dialog that draws it otherwise sets it afterwards.
// The hover and pressed faces decode their blocks first (SurfaceImage::SetBlocksFirst).
// The files read first are those of the density a screen of `devicePixelRatio`
// shows (0: the application's densest screen).
FaceSurfaces LoadDialogFaces(int dialogId, const std::filesystem::path& skinFolder, std::string_view prefix,
                             QSize client, FacePictures pictures = FacePictures::All,
                             double devicePixelRatio = 0);

} // namespace tarvelon::skin
