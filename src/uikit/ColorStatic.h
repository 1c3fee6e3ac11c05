// A label with its own text colour, optionally showing its parent through.
#pragma once

#include <cstdint>

#include <QLabel>

namespace tarvelon::uikit {

class ColorStatic : public QLabel
{
    Q_OBJECT
public:
    explicit ColorStatic(QWidget* parent = nullptr);

    void SetTextColor(uint32_t colourRef);
    uint32_t TextColor() const { return m_textColour; }
    void SetBackgroundColor(uint32_t colourRef);
    // Transparent: the dialog's background shows behind the text.
    void SetTransparent(bool transparent);
    bool IsTransparent() const { return m_transparent; }

private:
    void ApplyPalette();

    uint32_t m_textColour = 0;
    uint32_t m_backgroundColour = 0xFFFFFF;
    bool m_transparent = false;
};

} // namespace tarvelon::uikit
