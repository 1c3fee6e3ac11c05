/*
 * Shows an address or a caption as an underlined label and opens the address through the shell on
 * a left click. Open calls the shell only for what IsWebAddress accepts, and hovering, leaving and
 * a successful open all lead to UpdateLook, which picks the colour.
 */
#include "uikit/HyperLink.h"

#include "platform/ShellOpen.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QUrl>

namespace tarvelon::uikit {

CHyperLink::CHyperLink(platform::Shell* shell, QWidget* parent) : QLabel(parent), m_shell(shell)
{
    setCursor(Qt::PointingHandCursor);
    // The text is shown as plain text: an address from a skin file must not
    // turn into markup.
    setTextFormat(Qt::PlainText);
    UpdateLook(false);
}

void CHyperLink::SetUrl(const QString& url)
{
    m_url = url;
    setToolTip(url);
    // A caption set earlier wins; without one the label follows the address.
    if (m_text.isEmpty()) {
        setText(url);
    }
}

void CHyperLink::SetLinkText(const QString& text)
{
    m_text = text;
    setText(text.isEmpty() ? m_url : text);
}

bool CHyperLink::IsWebAddress(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid()) {
        return false;
    }
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        // A mailto address has no host, so the recipient in its path is tested instead.
        return !parsed.path().isEmpty();
    }
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !parsed.host().isEmpty();
}

int CHyperLink::Open()
{
    if (!m_shell || !IsWebAddress(m_url)) {
        return 0;
    }
    // Trimmed as in IsWebAddress, so the shell gets the same text that was checked.
    const int result = m_shell->Open(m_url.trimmed().toStdString(), "", "", true);
    if (result > 32) {
        m_visited = true;
        UpdateLook(false);
    }
    return result;
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the label opens nothing, so a press can be dragged off to cancel it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Open();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void CHyperLink::enterEvent(QEnterEvent* event)
{
    UpdateLook(true);
    QLabel::enterEvent(event);
}

void CHyperLink::leaveEvent(QEvent* event)
{
    UpdateLook(false);
    QLabel::leaveEvent(event);
}

void CHyperLink::UpdateLook(bool hover)
{
    QFont linkFont = font();
    linkFont.setUnderline(true);
    setFont(linkFont);
    QPalette colours = palette();
    // Hover takes precedence over visited.
    colours.setColor(QPalette::WindowText,
                     hover ? QColor(0xFF, 0x82, 0x00)
                           : (m_visited ? QColor(0x80, 0x40, 0xC0) : QColor(0x00, 0x66, 0xCC)));
    setPalette(colours);
}

} // namespace tarvelon::uikit
