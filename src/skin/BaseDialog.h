// The skinned dialog every window of the program derives from.
#pragma once

#include "skin/SkinIni.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRegion>

class QAbstractButton;

namespace tarvelon::skin {

// Frameless dialog drawn from its skin INI: the "SCREEN" background gives its
// size and look, the mask picture its shape. Controls are registered by the
// program's control ids; clicks of registered buttons reach OnCommand(id).
class CBaseDialog : public QDialog
{
    Q_OBJECT
public:
    // Ends the process when a skin the dialog cannot live without is missing.
    // The default ends at once with the given exit code; tests install one
    // that records the call and returns.
    using EndProcessHook = std::function<void(int exitCode)>;

    CBaseDialog(int dialogId, std::string skinIniPath, QWidget* parent = nullptr);
    ~CBaseDialog() override;

    // Replaces the hook for every dialog; an empty hook restores the default.
    static void SetEndProcessHook(EndProcessHook hook);

    // Starts decoding the background and mask a dialog of the skin file
    // `skinIniPath` shows on a screen of `devicePixelRatio`, on another thread,
    // so that its first opening finds them decoded (see PrefetchPictureFor).
    static void PrefetchPictures(const std::string& skinIniPath, double devicePixelRatio);

    int DialogId() const { return m_dialogId; }
    const SkinIni& Skin() const { return m_skin; }

    // Runs OnInitDialog once per opening (showing the dialog does so as well).
    // Returns what OnInitDialog returned, or true when it already ran.
    bool InitDialog();
    bool IsInitialized() const { return m_initialized; }
    // True while OnInitDialog applies the skin.
    bool IsApplyingSkin() const { return m_applyingSkin; }

    // The program's control registry. Registering a button routes its clicks to
    // OnCommand(id); a later registration under the same id replaces the first.
    void AddControl(int id, QWidget* control);
    // The control registered under `id`, or nullptr.
    QWidget* Control(int id) const;
    // The ids of every registered control, in ascending order.
    std::vector<int> ControlIds() const;

    // The size of the dialog in logical pixels, from its background.
    QSize ClientSize() const;
    // The background and mask of the current opening (null after OK or Cancel).
    // The background is at the density of the dialog's screen, its device pixel
    // ratio set; the mask is at 1x, as the window's shape is in logical pixels.
    const QImage& Background() const { return m_background; }
    const QImage& MaskPicture() const { return m_mask; }

    void setVisible(bool visible) override;

public slots:
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    // Applies the skin. Returns false when the skin could not be applied (the
    // end-process hook has then been called). Overrides call it first.
    virtual bool OnInitDialog();
    // Commands of registered controls. 1 runs OnOK, 2 OnCancel.
    virtual void OnCommand(int id);
    // Release the skin pictures and close with the result.
    virtual void OnOK();
    virtual void OnCancel();
    // The panel of the dialog a control belongs to; Tab visits the panels in
    // increasing number. One panel by default.
    virtual int TabPanel(const QWidget& control) const;
    // Chains the controls Tab reaches in reading order, panel by panel, so the
    // order follows the skin's placement rather than creation. Runs after
    // OnInitDialog unless the dialog already ran it there.
    void OrderTabByReading();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool ApplySkin();
    void EndProcess(const std::string& why);
    void ReleaseSkin();
    // Background, size and shape for the screen the dialog is on now.
    void FollowScreen();

    int m_dialogId;
    SkinIni m_skin;
    QImage m_background;
    QImage m_mask;
    bool m_initialized = false;
    bool m_applyingSkin = false;
    bool m_tabOrdered = false;
    std::map<int, QWidget*> m_controls;
    // Drag fallback for platforms that cannot move the window themselves.
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace tarvelon::skin
