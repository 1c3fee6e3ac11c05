/*
 * Each setter stores its value and has ApplyPalette push the whole look again, so the members stay
 * the source of the colours.
 */
#include "uikit/ColorStatic.h"

#include "uikit/ColorRef.h"

namespace tarvelon::uikit {

ColorStatic::ColorStatic(QWidget* parent) : QLabel(parent)
{
    ApplyPalette();
}

void ColorStatic::SetTextColor(uint32_t colourRef)
{
    m_textColour = colourRef;
    ApplyPalette();
}

void ColorStatic::SetBackgroundColor(uint32_t colourRef)
{
    m_backgroundColour = colourRef;
    ApplyPalette();
}

void ColorStatic::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    ApplyPalette();
}

void ColorStatic::ApplyPalette()
{
    // Starts from the current palette so that the other roles keep their colours.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, ToQColor(m_textColour));
    palette.setColor(QPalette::Window, ToQColor(m_backgroundColour));
    setPalette(palette);
    // Without the fill the parent shows through; the stored background colour is kept for when
    // transparency ends.
    setAutoFillBackground(!m_transparent);
    update();
}

} // namespace tarvelon::uikit
