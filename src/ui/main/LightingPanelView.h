// The lighting panel of the main window: binds the panel's controls to the
// session's lighting model and draws its PanelState and the key tints.
// Behaviour lives in lighting::LightingModel.
#pragma once

#include "lighting/LightingModel.h"

#include <filesystem>

#include <QObject>
#include <QPixmap>
#include <QPoint>

namespace tarvelon::platform {
class ColorDialogs;
}
namespace tarvelon::session {
class KeyboardSession;
}
namespace tarvelon::skin {
class CBaseDialog;
}
namespace tarvelon::language {
class TextLookup;
}

namespace tarvelon::ui {

class LightingPanelView : public QObject
{
public:
    LightingPanelView(skin::CBaseDialog& dialog, session::KeyboardSession& session,
                      const language::TextLookup& texts, platform::ColorDialogs& colours,
                      std::filesystem::path skinFolder);

    // Once the controls exist: ranges, pictures, lists and signals.
    void Bind();
    // A command of the main window; false when it is not the panel's.
    bool OnCommand(int id);
    // A click on a key of the grid: painted in per-key colour mode, ignored,
    // or left to the key editor.
    lighting::KeyClick ClickGridKey(int id);
    // UM_SLIDER.
    void OnSlider(int slider, int position);
    // Draws the model's state and the key tints.
    void Render();

    lighting::LightingModel& Model();

private:
    QPixmap Picture(const std::string& name);
    void RenderModeList(const lighting::PanelState& state);
    void RenderTints();
    // The user light modes' menu on the mode list, while mode 5 is shown.
    void ShowUserModeMenu(const QPoint& at);

    skin::CBaseDialog& m_dialog;
    session::KeyboardSession& m_session;
    // A text of section "LIGHT" in the current language.
    QString Light(const char* key) const;
    const language::TextLookup& m_texts;
    platform::ColorDialogs& m_colours;
    std::filesystem::path m_skinFolder;
    bool m_rendering = false;
};

} // namespace tarvelon::ui
