// The key grid of the main window: paints what the grid model says about
// every key, sends clicks to the lighting panel, the mark or the key editor,
// and runs the key editor on a key. Behaviour lives in session::KeyGridModel.
#pragma once

#include "skin/SkinSurfaces.h"

#include <filesystem>
#include <functional>
#include <vector>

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
    // Runs the key editor on the key (returns when it closed). From the
    // keyboard, the editor waits for its key field to be activated before it
    // takes a key, so Tab and Escape still work there.
    void OpenKeyEditor(const session::GridTarget& target, bool fromKeyboard = false);
    // Once the window's Tab order is set: the grid is one Tab stop, the key
    // last moved to, and the arrows move between its keys.
    void StartKeyboardFocus();
    CTarvelon_DlgComposite* KeyEditor() const;
    // Closes the key editor without a commit (the keyboard went away).
    void CancelKeyEditor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    skin::CPngButton* Button(int id) const;
    void ShowFlip();
    // The keys the arrows walk: shown and enabled.
    std::vector<skin::CPngButton*> ReachableKeys() const;
    // Makes `key` the grid's Tab stop; focuses it when `focus` is set.
    void MakeTabStop(skin::CPngButton* key, bool focus);

    Services m_services;
    QPointer<CTarvelon_DlgComposite> m_editor;
    std::vector<skin::CPngButton*> m_keys; // every key of the grid, once keyboard focus started
    skin::CPngButton* m_tabStop = nullptr;
};

} // namespace tarvelon::ui
