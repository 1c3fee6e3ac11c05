// The skinned buttons of a small dialog, made from a table of ids and skin keys.
#pragma once

#include "skin/BaseDialog.h"
#include "skin/PngButton.h"

#include <span>

namespace tarvelon::ui {

struct SkinButton
{
    int id;
    const char* skinKey; // rectangle in section "BUTTONINFO"
};

// Creates each button on `dialog`, registers it under its id (clicks reach
// OnCommand) and places it with its faces from the dialog's skin.
inline void AddSkinButtons(skin::CBaseDialog& dialog, std::span<const SkinButton> buttons,
                           const skin::FaceSurfaces& faces)
{
    for (const SkinButton& b : buttons) {
        auto* button = new skin::CPngButton(&dialog);
        button->setObjectName(QStringLiteral("control_%1").arg(b.id));
        dialog.AddControl(b.id, button);
        button->Bind(dialog.Skin(), skin::kButtonSection, b.skinKey, faces);
    }
}

} // namespace tarvelon::ui
