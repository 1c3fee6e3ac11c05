// The main window's controls as the control table lists them, and the skin's
// pictures they are cut from: created once, placed and given their faces.
#pragma once

#include "skin/PngButton.h"
#include "skin/SkinSurfaces.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <vector>

#include <QPixmap>

namespace tarvelon::platform {
class ColorDialogs;
}
namespace tarvelon::skin {
class CBaseDialog;
}
namespace tarvelon::language {
class Language;
}

namespace tarvelon::ui {

struct MainSkinPictures
{
    skin::FaceSurfaces faces;
    skin::Surface arrowSprite;
    skin::Surface colour0;
    skin::Surface colour1;
    // The busy mark's frames, read when it first shows.
    std::function<std::vector<QPixmap>()> busyFrames;
    // Its first frame alone, for a skin that gives the mark no place.
    std::function<QPixmap()> firstBusyFrame;
    // The faces of the first paint, drawn on another core while the controls
    // are built and the keyboard is read; waited for when the window goes.
    std::future<void> drawn;
};

// Reads the pictures of the skin folder for a window of `client` size.
// The pictures at the density a screen of `ratio` device pixels per logical pixel shows.
// The bank indicator's two pictures are cut to its place in `ini`.
MainSkinPictures LoadMainSkinPictures(const std::filesystem::path& skinFolder, const skin::SkinIni& ini,
                                      QSize client, double ratio);

// Creates every control of the table on the dialog, registered by id.
// Sliders report their moves through `sliderMoved` (UM_SLIDER).
void CreateMainControls(skin::CBaseDialog& dialog, platform::ColorDialogs* colours,
                        const std::function<void(uint32_t, uintptr_t, intptr_t)>& sliderMoved);

// Places the controls from the skin file and gives the buttons their faces and fonts.
void SkinMainControls(skin::CBaseDialog& dialog, const MainSkinPictures& pictures);

// The captions, tooltips and lighting panel texts in the current language.
void LabelMainControls(skin::CBaseDialog& dialog, const language::Language& language);

} // namespace tarvelon::ui
