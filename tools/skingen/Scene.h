// Whole-dialog pictures: backgrounds and the full-dialog button pictures.
#pragma once

#include "SkinLayout.h"
#include "Theme.h"

#include <QImage>

namespace tarvelon::skingen {

// Page shown in the page area of the key assignment editor.
enum class Page { None, Key, Macro, MacroEdit, Media, Function };

// The dialog as it looks at rest: the [SCREEN] Main picture.
QImage RenderBackground(Dialog dialog);

// A full-dialog button picture. A button copies its face from one pixel up and
// left of its rectangle, so the scene is drawn one pixel up and left here and
// each face lands exactly over the background.
QImage RenderButtonPicture(Dialog dialog, Face face, Page page = Page::None);

// The scene without that shift (previews, the lighting bitmaps' backdrop).
QImage RenderScene(Dialog dialog, Face face, Page page = Page::None);

} // namespace tarvelon::skingen
