/*
 * Keeps the state of a picture button and turns input into changes of it. Bind or BindSprite place
 * the button and pick its block of the shared surfaces; the setters store what painting reads and
 * ask for a repaint. Enter, leave, key and focus events maintain the hover and keyboard flags, and
 * State gathers the flags that ChooseFace ranks into one face. Changes a screen reader should hear
 * go through NotifyAccessibleState after the member is set.
 */
#include "skin/PngButton.h"

#include "skin/SkinPlacement.h"

#include <algorithm>

#include <QAccessible>
#include <QEnterEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QToolTip>

namespace tarvelon::skin {

// Red is the low byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is dropped.
QColor ColourFromRef(uint32_t colourRef)
{
    return QColor(static_cast<int>(colourRef & 0xFF), static_cast<int>((colourRef >> 8) & 0xFF),
                  static_cast<int>((colourRef >> 16) & 0xFF));
}

CPngButton::CPngButton(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // Reached by Tab only: a click leaves the focus, and the look, where they were.
    setFocusPolicy(Qt::TabFocus);
}

CPngButton::~CPngButton() = default;

SkinRect CPngButton::Bind(const SkinIni& ini, std::string_view section, std::string_view key,
                          const FaceSurfaces& faces)
{
    const SkinRect rect = ini.Rect(section, key);
    setGeometry(ToGeometry(rect));
    SetSurfaces(faces);
    m_imageOffset = QPoint(rect.left, rect.top);
    m_hover = false;
    setDown(false);
    // A skin hides a button by leaving its key out.
    if (rect.IsHidden()) {
        // Nothing here enables the button again, so a caller that later binds a key the skin does
        // have must do so.
        setEnabled(false);
    }
    update();
    return rect;
}

void CPngButton::BindSprite(const SkinIni& ini, std::string_view rectSection, std::string_view rectKey,
                            std::string_view frameSection, std::string_view frameKey, const Surface& sprite)
{
    // Place and picture come from separate rectangles: a button at (300, 200) with a frame at (0,
    // 48) shows the sprite from (0, 48). Hover, pressed and enabled stay as they were.
    setGeometry(ToGeometry(ini.Rect(rectSection, rectKey)));
    const SkinRect frame = ini.Rect(frameSection, frameKey);
    m_imageOffset = QPoint(frame.left, frame.top);
    m_surfaces.fill(sprite);
    update();
}

void CPngButton::SetSurfaces(const FaceSurfaces& faces)
{
    // The slots follow Face's values, Normal 0 to On 4, so reordering either one swaps pictures.
    m_surfaces = {faces.normal, faces.hover, faces.pressed, faces.disabled, faces.on};
    update();
}

void CPngButton::SetImageOffset(QPoint offset)
{
    m_imageOffset = offset;
    update();
}

void CPngButton::SetFontAndColours(bool textOn, int pointSize, const QString& face,
                                   const FaceColours& colours, uint32_t format)
{
    m_textOn = textOn;
    m_pointSize = pointSize;
    m_fontFace = face;
    m_colours = colours;
    m_textFormat = format;
    update();
}

void CPngButton::SetTextMargins(int left, int right, int top, int bottom)
{
    // QMargins takes top before right, unlike this method's parameters.
    m_textMargins = QMargins(left, top, right, bottom);
    update();
}

void CPngButton::SetBoldAndEscapement(int escapement, bool bold)
{
    m_escapement = escapement;
    m_bold = bold;
    update();
}

void CPngButton::SetOnState(bool on, bool repaintNow)
{
    const bool changed = on != m_on;
    m_on = on;
    if (changed && m_accessibleToggle)
        NotifyAccessibleState(false, true, false);
    if (repaintNow) {
        repaint();
    } else {
        update();
    }
}

void CPngButton::SetFrameMode(uint32_t colour, int percent, bool on)
{
    m_frameColour = colour;
    m_frameMode = on;
    m_framePercent = on ? std::min(percent, 100) : percent;
    update();
}

void CPngButton::SetPairMode(bool on, const Surface& first, const Surface& second)
{
    m_pairMode = on;
    // Turning the mode off keeps the old pair, while turning it on without surfaces replaces it
    // with empty ones.
    if (on) {
        m_pairFirst = first;
        m_pairSecond = second;
    }
    update();
}

void CPngButton::SetPairSelected(bool selected)
{
    m_pairSelected = selected;
    update();
}

void CPngButton::SetMarker(const QColor& colour)
{
    if (colour == m_marker)
        return;
    m_marker = colour;
    update();
}

void CPngButton::SetToolTipText(const QString& text, bool active)
{
    if (!m_toolTipTimer) {
        m_toolTipTimer = new QTimer(this);
        m_toolTipTimer->setSingleShot(true);
        m_toolTipTimer->setInterval(kToolTipDelayMs);
        connect(m_toolTipTimer, &QTimer::timeout, this, &CPngButton::ShowToolTip);
    }
    m_toolTipText = text;
    m_toolTipActive = active;
    if (!active) {
        m_toolTipTimer->stop();
    }
}

void CPngButton::ShowToolTip()
{
    // Checked again at timeout because changeEvent clears hover without stopping the timer, so a
    // button disabled during the wait shows no tooltip.
    if (m_toolTipActive && m_hover && !m_toolTipText.isEmpty()) {
        QToolTip::showText(mapToGlobal(QPoint(0, height())), m_toolTipText, this);
    }
}

void CPngButton::SetAccessibleToggle(bool toggle)
{
    if (toggle == m_accessibleToggle)
        return;
    m_accessibleToggle = toggle;
    NotifyAccessibleState(true, m_on, false);
}

void CPngButton::SetAccessibleMark(std::optional<bool> marked)
{
    if (marked == m_accessibleMark)
        return;
    // Going from no mark to false changes only checkable; from no mark to true changes both.
    const bool checkableChanged = marked.has_value() != m_accessibleMark.has_value();
    const bool checkedChanged = marked.value_or(false) != m_accessibleMark.value_or(false);
    m_accessibleMark = marked;
    NotifyAccessibleState(checkableChanged, checkedChanged, false);
}

void CPngButton::SetAccessibleSelected(bool selected)
{
    if (selected == m_accessibleSelected)
        return;
    m_accessibleSelected = selected;
    NotifyAccessibleState(false, false, true);
}

void CPngButton::NotifyAccessibleState(bool checkable, bool checked, bool selected)
{
    if (!QAccessible::isActive())
        return;
    // A bit set here says that this state changed, not what it is now; the reader asks for the
    // value.
    QAccessible::State changed;
    changed.checkable = checkable;
    changed.checked = checked;
    changed.selected = selected;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

ButtonState CPngButton::State() const
{
    // Positional and all bool, so the order must follow ButtonState's fields; the compiler would
    // accept a swap.
    return ButtonState{isEnabled(), m_pairMode, m_pairSelected, isDown(), m_hover, m_on};
}

void CPngButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    if (m_toolTipTimer && m_toolTipActive) {
        m_toolTipTimer->start();
    }
    QAbstractButton::enterEvent(event);
}

void CPngButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    if (m_toolTipTimer) {
        m_toolTipTimer->stop();
    }
    QToolTip::hideText();
    update();
    QAbstractButton::leaveEvent(event);
}

void CPngButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_hover = false;
    }
    QAbstractButton::changeEvent(event);
}

void CPngButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Keypad Enter carries KeypadModifier and still counts as plain; a held key's repeats are
        // ignored so it clicks once.
        if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || event->isAutoRepeat()) {
            event->ignore();
            return;
        }
        // Enter clicks the focused button at once, as Space does on release.
        m_keyboardClick = true;
        // click() emits clicked() before returning, so directly connected slots see
        // ClickedByKeyboard() as true.
        click();
        m_keyboardClick = false;
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The arrows belong to whoever holds the button (the key grid), not to
        // QAbstractButton's walk through the window.
        event->ignore();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
        return;
    }
}

void CPngButton::keyReleaseEvent(QKeyEvent* event)
{
    // QAbstractButton clicks on the release of Space, inside the base call, so the flag must
    // surround it.
    m_keyboardClick = true;
    QAbstractButton::keyReleaseEvent(event);
    m_keyboardClick = false;
}

// setFocus() with its default OtherFocusReason clears the mark, so code moving the focus by arrow
// must pass one of the three reasons below for it to show.
void CPngButton::focusInEvent(QFocusEvent* event)
{
    // A focus that comes back with the window keeps its mark or its lack of one.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_keyboardFocus = event->reason() == Qt::TabFocusReason ||
                          event->reason() == Qt::BacktabFocusReason ||
                          event->reason() == Qt::ShortcutFocusReason;
    update();
    QAbstractButton::focusInEvent(event);
}

void CPngButton::focusOutEvent(QFocusEvent* event)
{
    // m_keyboardFocus is left alone: ShowsFocusMark also needs hasFocus(), and the kept value
    // serves a window that becomes active again.
    update();
    QAbstractButton::focusOutEvent(event);
}

} // namespace tarvelon::skin
