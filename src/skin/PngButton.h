// The picture button: every face is a block of a shared full-dialog surface.
#pragma once

#include "skin/ButtonFace.h"
#include "skin/DrawTextFlags.h"
#include "skin/SkinIni.h"
#include "skin/SkinSurfaces.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QString>

class QTimer;

namespace tarvelon::skin {

// The five surfaces a button takes its faces from, in Face order.
struct FaceSurfaces
{
    Surface normal;
    Surface hover;
    Surface pressed;
    Surface disabled;
    Surface on;
};

// Text colours in the platform's 0x00BBGGRR form, in Face order.
using FaceColours = std::array<uint32_t, kFaceCount>;

// The face the skin's captions are drawn in, and the version label's.
inline constexpr const char* kSkinFont = "Arial Unicode MS";
inline constexpr const char* kVersionFont = "Verdana Unicode MS";

class CPngButton : public QAbstractButton
{
    Q_OBJECT
public:
    // Called after each paint with the button and whether the normal face was drawn.
    using PaintCallback = std::function<void(CPngButton*, bool normalFaceDrawn)>;

    static constexpr int kToolTipDelayMs = 300;
    static constexpr int kBoldWeight = 956;
    static constexpr int kNormalWeight = 400;
    // The window text is drawn up to this many characters.
    static constexpr int kMaxTextLength = 259;

    explicit CPngButton(QWidget* parent = nullptr);
    ~CPngButton() override;

    // Reads the rectangle of `key`, moves the button there, takes the five surfaces
    // with the image offset at the rectangle's left and top, clears hover and
    // pressed and repaints. A rectangle at (1, 1) (the key is missing) disables the
    // button. Returns the rectangle.
    SkinRect Bind(const SkinIni& ini, std::string_view section, std::string_view key,
                  const FaceSurfaces& faces);
    // Moves the button to the rectangle of `rectKey`; the image offset is the left
    // and top of `frameKey`'s rectangle; `sprite` serves all five states.
    void BindSprite(const SkinIni& ini, std::string_view rectSection, std::string_view rectKey,
                    std::string_view frameSection, std::string_view frameKey, const Surface& sprite);

    void SetSurfaces(const FaceSurfaces& faces);
    void SetImageOffset(QPoint offset);
    QPoint ImageOffset() const { return m_imageOffset; }

    // Stores the text switch, font size and face, colours and text format, repaints.
    void SetFontAndColours(bool textOn, int pointSize, const QString& face, const FaceColours& colours,
                           uint32_t format = kDefaultTextFormat);
    void SetTextMargins(int left, int right, int top, int bottom);
    // Escapement in tenths of a degree, counter-clockwise.
    void SetBoldAndEscapement(int escapement, bool bold);
    // The face of a selected or active choice.
    void SetOnState(bool on, bool repaintNow = true);
    bool IsOn() const { return m_on; }
    // While on, a 2-pixel frame in `colour` replaces the picture. The percentage is
    // kept (capped at 100 while on) and does not change the drawing.
    void SetFrameMode(uint32_t colour, int percent, bool on);
    bool IsFrameMode() const { return m_frameMode; }
    uint32_t FrameColour() const { return m_frameColour; }
    int FramePercent() const { return m_framePercent; }
    // Two surfaces; the second shows while `selected` is set.
    void SetPairMode(bool on, const Surface& first = {}, const Surface& second = {});
    void SetPairSelected(bool selected);
    bool IsPairMode() const { return m_pairMode; }
    // A bar along the bottom edge drawn over whatever face shows (a pair too),
    // so a state can be seen on any button; an invalid colour removes it.
    void SetMarker(const QColor& colour);
    QColor Marker() const { return m_marker; }
    // Creates the tooltip on first use, sets its text and activates it or not.
    void SetToolTipText(const QString& text, bool active = true);
    QString ToolTipText() const { return m_toolTipText; }
    bool IsToolTipActive() const { return m_toolTipActive; }
    void SetPaintCallback(PaintCallback callback) { m_paintCallback = std::move(callback); }

    // True while clicked() comes from Enter or Space rather than the pointer.
    bool ClickedByKeyboard() const { return m_keyboardClick; }
    // The focus came by Tab, Shift+Tab or an arrow: the focus mark shows.
    bool ShowsFocusMark() const { return hasFocus() && m_keyboardFocus; }
    // What a screen reader hears beyond the name (PngButtonAccessible reads these).
    // A toggle reports its on state as checked.
    void SetAccessibleToggle(bool toggle);
    bool IsAccessibleToggle() const { return m_accessibleToggle; }
    // A key while mark mode is on: checkable, checked when marked; nothing outside mark mode.
    void SetAccessibleMark(std::optional<bool> marked);
    std::optional<bool> AccessibleMark() const { return m_accessibleMark; }
    // The key the editor is open on.
    void SetAccessibleSelected(bool selected);
    bool IsAccessibleSelected() const { return m_accessibleSelected; }

    bool IsHover() const { return m_hover; }
    // The state painting decides on.
    ButtonState State() const;
    // The text, font and layout the button would paint with now.
    QFont TextFont() const;
    int TextFlags() const { return QtTextFlags(m_textFormat); }
    QRect TextRect() const;
    QColor TextColour(Face face) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PaintFocusMark(QPainter& painter) const;
    void PaintFace(QPainter& painter, const FaceChoice& choice) const;
    void PaintText(QPainter& painter, const FaceChoice& choice) const;
    void ShowToolTip();
    // Tells a screen reader that the checkable, checked or selected state changed.
    void NotifyAccessibleState(bool checkable, bool checked, bool selected);

    std::array<Surface, kFaceCount> m_surfaces;
    Surface m_pairFirst;
    Surface m_pairSecond;
    QPoint m_imageOffset;
    FaceColours m_colours{};
    QString m_fontFace = QStringLiteral("Tahoma Unicode MS");
    int m_pointSize = 8;
    bool m_bold = false;
    int m_escapement = 0;
    uint32_t m_textFormat = kDefaultTextFormat;
    QMargins m_textMargins;
    bool m_textOn = false;
    bool m_hover = false;
    bool m_keyboardClick = false;
    bool m_keyboardFocus = false;
    bool m_on = false;
    bool m_frameMode = false;
    uint32_t m_frameColour = 0;
    int m_framePercent = 0;
    bool m_pairMode = false;
    bool m_pairSelected = false;
    QColor m_marker;
    QString m_toolTipText;
    bool m_toolTipActive = false;
    QTimer* m_toolTipTimer = nullptr;
    PaintCallback m_paintCallback;
    bool m_accessibleToggle = false;
    std::optional<bool> m_accessibleMark;
    bool m_accessibleSelected = false;
};

// 0x00BBGGRR to a QColor.
QColor ColourFromRef(uint32_t colourRef);

} // namespace tarvelon::skin
