// The key editor's controls apart from its macro page: the page pictures they
// are cut from, and the buttons, fields, boxes and labels the skin places.
#pragma once

#include "skin/PngButton.h"

#include <array>
#include <filesystem>
#include <functional>

#include <QSize>

namespace tarvelon::session {
class CompositeEditor;
}
namespace tarvelon::skin {
class CBaseDialog;
}

namespace tarvelon::ui {

// One set of full-dialog pictures per page.
enum CompositeFaces { KeyFaces, MacroFaces, MacroEditFaces, MediaFaces, FunctionFaces, FaceSetCount };
using CompositeFaceSets = std::array<skin::FaceSurfaces, FaceSetCount>;

CompositeFaceSets LoadCompositeFaces(const std::filesystem::path& programFolder, QSize client);

struct CompositeControlHooks
{
    session::CompositeEditor& model;
    const bool& rendering; // set while the dialog paints the model: clicks are not the user's
    std::function<void()> render;
};

// Creates and places the controls on `dialog`; the mode boxes and the combo
// boxes pass what the user chose to the model.
void CreateCompositeControls(skin::CBaseDialog& dialog, const skin::FaceSurfaces& faces,
                             CompositeControlHooks hooks);

} // namespace tarvelon::ui
