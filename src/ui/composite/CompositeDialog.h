// The key editor (Skins/Composite.ini): binds its controls by id
// to the composite editor's model and its macro page to the macro editor, feeds
// them the key events that reach the dialog, and paints what they report.
#pragma once

#include "keys/KeyStroke.h"
#include "skin/BaseDialog.h"
#include "ui/composite/CompositeControls.h"

#include <filesystem>
#include <functional>
#include <memory>

class QKeyEvent;

namespace tarvelon::session {
class CompositeEditor;
class MacroEditor;
struct CompositeView;
} // namespace tarvelon::session
namespace tarvelon::language {
class TextLookup;
}
namespace tarvelon::platform {
class ManualClock;
}

namespace tarvelon::ui {

class MacroPageView;

class CTarvelon_DlgComposite : public skin::CBaseDialog
{
    Q_OBJECT
public:
    struct Services
    {
        session::CompositeEditor& model;
        session::MacroEditor& macros;
        const language::TextLookup& texts;
        std::filesystem::path programFolder;
        std::function<void()> runHelp;
        std::function<void()> openOnScreenKeyboard;
        // Set to the timestamp of every input event the dialog sees: the macro
        // recording's clock, in the time base of the key events it records.
        platform::ManualClock* inputClock = nullptr;
    };

    explicit CTarvelon_DlgComposite(Services services, QWidget* parent = nullptr);
    ~CTarvelon_DlgComposite() override;

    // How the key page takes keys. Opened by the pointer it takes every key at
    // once; opened from the keyboard it waits until its key field is activated
    // (Enter or Space), takes the next key and waits again, so Tab, Enter and
    // Escape work the dialog in between.
    enum class KeyCapture { Always, Waiting, Armed };

    // Runs the editor modally on one key; `button` is the grid button's screen
    // rectangle the dialog is placed beside. Returns when the editor closed.
    void OpenForKey(int blockOffset, uint16_t recordIndex, int buttonId, const QRect& button,
                    bool fromKeyboard = false);
    // Closes without commit when open (the keyboard went away).
    void CancelIfOpen();
    // The grid button's screen rectangle the open editor was placed beside.
    QRect PlacedBeside() const { return m_placedBeside; }
    KeyCapture Capture() const { return m_capture; }

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;
    void OnCancel() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyLanguage();
    void Render();
    void UseFaces(CompositeFaces set);
    // The key event as the editors see it; nothing when it belongs to no key.
    bool HandleKey(QKeyEvent* event);
    void NoteInputTime(uint64_t timestamp);
    // True while a key press on the key page is the key to assign.
    bool Capturing() const;
    // Moves to `capture`, shows it on the key field and tells the screen reader.
    void SetCapture(KeyCapture capture);
    void Finish();

    Services m_services;
    std::unique_ptr<MacroPageView> m_macroPage;
    CompositeFaceSets m_faceSets{};
    CompositeFaces m_shownFaces = FaceSetCount;
    bool m_rendering = false; // the controls are being set from the model, not by the user
    bool m_finished = false;
    QRect m_placedBeside;
    KeyCapture m_capture = KeyCapture::Always;
};

} // namespace tarvelon::ui
