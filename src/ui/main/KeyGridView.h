// The key grid of the main window: paints what the grid model says about
// every key, sends clicks to the lighting panel, the mark or the key editor,
// and runs the key editor on a key. Behaviour lives in session::KeyGridModel.
#pragma once

#include "skin/SkinSurfaces.h"

#include <filesystem>
#include <functional>

#include <QObject>
#include <QPointer>

namespace tarvelon::session {
class KeyboardSession;
class SessionModels;
struct GridTarget;
} // namespace tarvelon::session
namespace tarvelon::skin {
class CBaseDialog;
class CPngButton;
} // namespace tarvelon::skin
namespace tarvelon::language {
class TextLookup;
}

namespace tarvelon::ui {

class CTarvelon_DlgComposite;
class LightingPanelView;

class KeyGridView : public QObject
{
public:
    struct Services
    {
        skin::CBaseDialog& dialog;
        session::KeyboardSession& session;
        session::SessionModels& models;
        LightingPanelView& lighting;
        const language::TextLookup& texts;
        std::filesystem::path programFolder;
        skin::Surface arrowSprite;
        std::function<void()> runHelp;
        std::function<void()> openOnScreenKeyboard;
    };

    explicit KeyGridView(Services services);

    // Once the controls exist: the G-key captions, the flip and mark mode off.
    void Bind();
    // Draws every key from the model.
    void Refresh();
    // A command of the main window (a key, mark mode, the flip, the macro
    // editor button); false when it is not the grid's.
    bool OnCommand(int id);
    void ToggleMarkMode();
    void ToggleFlip();
    // Runs the key editor on the key (returns when it closed).
    void OpenKeyEditor(const session::GridTarget& target);
    CTarvelon_DlgComposite* KeyEditor() const;
    // Closes the key editor without a commit (the keyboard went away).
    void CancelKeyEditor();

private:
    skin::CPngButton* Button(int id) const;
    void ShowFlip();

    Services m_services;
    QPointer<CTarvelon_DlgComposite> m_editor;
};

} // namespace tarvelon::ui
