/*
 * Maps the skin's popup colours onto Qt palettes and installs them by widget class rather than for
 * the whole application. ApplyPopupTheme reads the colours once, then uses PopupPalette for the
 * dialog classes and tooltips and MenuPalette, a variation on it, for menus.
 */
#include "uikit/PopupTheme.h"

#include "skin/SkinIni.h"

#include <QApplication>
#include <QToolTip>

namespace tarvelon::uikit {

QPalette PopupPalette(const skin::PopupColours& c)
{
    QPalette palette;
    // Every role is set in each group; a role set only for Active would leave inactive and
    // disabled widgets with default colours.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor& text = disabled ? c.disabledText : c.text;
        palette.setColor(group, QPalette::Window, c.window);
        palette.setColor(group, QPalette::WindowText, text);
        // A disabled field sinks into the window colour instead of keeping its own surface.
        palette.setColor(group, QPalette::Base, disabled ? c.window : c.base);
        palette.setColor(group, QPalette::AlternateBase, c.alternateBase);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, c.disabledText);
        palette.setColor(group, QPalette::Button, c.button);
        palette.setColor(group, QPalette::ButtonText, disabled ? c.disabledText : c.buttonText);
        palette.setColor(group, QPalette::BrightText, c.highlightedText);
        palette.setColor(group, QPalette::ToolTipBase, c.window);
        palette.setColor(group, QPalette::ToolTipText, c.text);
        // Styles etch disabled text with Light: on a dark surface that reads as doubled text.
        palette.setColor(group, QPalette::Light, disabled ? QColor(Qt::transparent) : c.line.lighter(130));
        palette.setColor(group, QPalette::Midlight, c.line);
        palette.setColor(group, QPalette::Mid, c.line);
        palette.setColor(group, QPalette::Dark, c.base);
        palette.setColor(group, QPalette::Shadow, c.base.darker(150));
        // A selection in a disabled view is drawn in the line colour, so it stays visible without
        // looking active.
        palette.setColor(group, QPalette::Highlight, disabled ? c.line : c.highlight);
        palette.setColor(group, QPalette::HighlightedText, disabled ? c.disabledText : c.highlightedText);
        palette.setColor(group, QPalette::Link, c.link);
        palette.setColor(group, QPalette::LinkVisited, c.link.darker(120));
    }
    return palette;
}

QPalette MenuPalette(const skin::PopupColours& colours)
{
    // Menus float over the window: paint them on the raised button surface, and give the frame
    // and separators (drawn from Window) a line colour that shows on it.
    QPalette palette = PopupPalette(colours);
    // Only these two roles differ, in all three groups; text and highlight stay as PopupPalette
    // set them.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, colours.button);
        palette.setColor(group, QPalette::Window, colours.line.lighter(115));
    }
    return palette;
}

void ApplyPopupTheme(QApplication& application, const std::string& mainSkinIni)
{
    const skin::PopupColours colours = skin::ReadPopupColours(skin::SkinIni(mainSkinIni));
    const QPalette palette = PopupPalette(colours);
    for (const char* className : kPopupClasses) {
        application.setPalette(palette, className);
    }
    // QMenu is left out of kPopupClasses because it gets its own variant here.
    application.setPalette(MenuPalette(colours), "QMenu");
    // Tooltips have a palette of their own, set through QToolTip.
    QToolTip::setPalette(palette);
}

} // namespace tarvelon::uikit
