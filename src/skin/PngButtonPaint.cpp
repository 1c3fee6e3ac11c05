#include "skin/PngButton.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

namespace tarvelon::skin {

QFont CPngButton::TextFont() const
{
    QFont font(m_fontFace);
    // Point size at the screen's logical resolution, as the skin's sizes assume.
    font.setPixelSize(std::max(1, m_pointSize * logicalDpiY() / 72));
    font.setWeight(m_bold ? QFont::Black : QFont::Normal);
    return font;
}

QRect CPngButton::TextRect() const
{
    return rect().adjusted(m_textMargins.left(), m_textMargins.top(), m_textMargins.right(),
                           m_textMargins.bottom());
}

QColor CPngButton::TextColour(Face face) const
{
    return ColourFromRef(m_colours[static_cast<size_t>(face)]);
}

void CPngButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const FaceChoice choice = ChooseFace(State());
    PaintFace(painter, choice);
    if (m_marker.isValid() && !m_frameMode) {
        // Inset from the key's rounded corners, thick enough to read at a glance.
        const int inset = std::max(3, width() / 6);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_marker);
        painter.drawRoundedRect(QRectF(inset, height() - 6, width() - 2 * inset, 3), 1.5, 1.5);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    if (m_textOn) {
        PaintText(painter, choice);
    }
    painter.end();
    if (m_paintCallback) {
        m_paintCallback(this, choice.IsNormalFace());
    }
}

void CPngButton::PaintFace(QPainter& painter, const FaceChoice& choice) const
{
    if (m_frameMode) {
        // A 2-pixel frame from (1, 1) to (width - 1, height - 1), hollow inside.
        const QRect frame(QPoint(1, 1), QPoint(width() - 2, height() - 2));
        const QColor colour = ColourFromRef(m_frameColour);
        painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), 2), colour);
        painter.fillRect(QRect(frame.left(), frame.bottom() - 1, frame.width(), 2), colour);
        painter.fillRect(QRect(frame.left(), frame.top(), 2, frame.height()), colour);
        painter.fillRect(QRect(frame.right() - 1, frame.top(), 2, frame.height()), colour);
        return;
    }
    const Surface* surface = nullptr;
    switch (choice.source) {
    case FaceChoice::Source::PairFirst:
        surface = &m_pairFirst;
        break;
    case FaceChoice::Source::PairSecond:
        surface = &m_pairSecond;
        break;
    case FaceChoice::Source::Face:
        surface = &m_surfaces[static_cast<size_t>(choice.face)];
        break;
    }
    // The face is the part of the full-dialog picture one pixel up and left of
    // the button's skin position, cut at the density of the screen the button is on.
    const QImage block = SurfaceBlock(*surface, m_imageOffset - QPoint(1, 1), size(), devicePixelRatioF());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // A denser picture than the screen is scaled down smoothly; an equal one lands pixel for pixel.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, block.devicePixelRatio() != devicePixelRatioF());
    painter.drawImage(QPoint(0, 0), block);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CPngButton::PaintText(QPainter& painter, const FaceChoice& choice) const
{
    const QString shown = text().left(kMaxTextLength);
    if (shown.isEmpty()) {
        return;
    }
    painter.setFont(TextFont());
    painter.setPen(TextColour(choice.colour));
    const int flags = TextFlags();
    const QRect area = TextRect();
    if (m_escapement % 3600 == 0) {
        painter.drawText(area, flags, shown);
        return;
    }
    const double degrees = m_escapement / 10.0;
    const QFontMetrics metrics(painter.font());
    const QRect laidOut = metrics.boundingRect(area, flags, shown);
    painter.save();
    if (m_bold) {
        // Bold captions are centred on the area whatever the angle, from the
        // measured extent of the turned text.
        const double radians = degrees * std::numbers::pi / 180.0;
        const double w = laidOut.width();
        const double h = laidOut.height();
        const double turnedWidth = std::abs(w * std::cos(radians)) + std::abs(h * std::sin(radians));
        const double turnedHeight = std::abs(w * std::sin(radians)) + std::abs(h * std::cos(radians));
        painter.translate(area.left() + (area.width() - turnedWidth) / 2.0 + turnedWidth / 2.0,
                          area.top() + (area.height() - turnedHeight) / 2.0 + turnedHeight / 2.0);
        painter.rotate(-degrees);
        painter.drawText(QRectF(-w / 2.0, -h / 2.0, w, h), Qt::AlignCenter | Qt::TextSingleLine, shown);
    } else {
        // Turned about the start of the text, where the format put it.
        painter.translate(laidOut.topLeft());
        painter.rotate(-degrees);
        painter.drawText(QRect(QPoint(0, 0), laidOut.size()), Qt::AlignLeft | Qt::AlignTop, shown);
    }
    painter.restore();
}

} // namespace tarvelon::skin
