// Whole-dialog pictures: backgrounds and the full-dialog button pictures.
#pragma once

#include "SkinLayout.h"
#include "Theme.h"

#include <QImage>

namespace tarvelon::skingen {

// Page shown in the page area of the key assignment editor.
enum class Page { None, Key, Macro, MacroEdit, Media, Function };

// Each picture is drawn in the skin's logical pixels at `scale` device pixels
// per logical pixel (1 for the skin files' own rectangles).

// The dialog as it looks at rest: the [SCREEN] Main picture.
QImage RenderBackground(Dialog dialog, qreal scale = 1);

// A full-dialog button picture. A button copies its face from one pixel up and
// left of its rectangle, so the scene is drawn one pixel up and left here and
// each face lands exactly over the background.
QImage RenderButtonPicture(Dialog dialog, Face face, Page page = Page::None, qreal scale = 1);

// The scene without that shift (previews, the lighting bitmaps' backdrop).
QImage RenderScene(Dialog dialog, Face face, Page page = Page::None, qreal scale = 1);

} // namespace tarvelon::skingen
