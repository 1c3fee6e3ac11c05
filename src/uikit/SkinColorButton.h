// A colour picker button: a palette of standard colours in a popup, and "other"
// for the full colour dialog.
#pragma once

#include "platform/Prompts.h"

#include <cstdint>
#include <optional>
#include <utility>

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace tarvelon::uikit {

// What the palette's controls are called, in the user's language: one name per
// standard colour, in the palette's order, and the caption of "other".
struct PaletteNames
{
    QStringList colours;
    QString other;
};

// The popup of CSkinColorButton: one swatch per standard colour, then "other".
class ColorPalettePopup : public QFrame
{
    Q_OBJECT
public:
    explicit ColorPalettePopup(const PaletteNames& names = {}, QWidget* parent = nullptr);

signals:
    void ColourPicked(uint32_t colourRef);
    void OtherRequested();
};

class CSkinColorButton : public QAbstractButton
{
    Q_OBJECT
public:
    // `dialogs` opens the full colour dialog for "other"; it must outlive the
    // button. Without it "other" is not offered.
    explicit CSkinColorButton(platform::ColorDialogs* dialogs, QWidget* parent = nullptr);

    // The shown colour: the chosen one, or the automatic colour when none is set.
    uint32_t Color() const { return m_colour.value_or(m_automatic); }
    bool HasColor() const { return m_colour.has_value(); }
    // Sets the shown colour without announcing it.
    void SetColor(uint32_t colourRef);
    void ClearColor();
    void SetAutomaticColor(uint32_t colourRef);

    // Names the palette opened from now on.
    void SetPaletteNames(PaletteNames names) { m_names = std::move(names); }

    // Opens the palette under the button (clicking does the same).
    void OpenPalette();
    // The open palette, or nullptr.
    ColorPalettePopup* Palette() const { return m_popup; }

signals:
    // The user chose a colour (also when it equals the shown one).
    void ColorChosen(uint32_t colourRef);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Choose(uint32_t colourRef);
    void PickOther();

    platform::ColorDialogs* m_dialogs;
    std::optional<uint32_t> m_colour;
    uint32_t m_automatic = 0xFFFFFF;
    PaletteNames m_names;
    // Cleared by Qt when the popup closes (it deletes itself).
    QPointer<ColorPalettePopup> m_popup;
};

} // namespace tarvelon::uikit
