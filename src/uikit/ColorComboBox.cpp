/*
 * Offers colours as combo box entries without text. AddColor stores each colour twice, as a swatch
 * icon for the open list and as a number under kColourRole. ColorAt reads the number back, and
 * paintEvent uses it to paint the closed box directly.
 */
#include "uikit/ColorComboBox.h"

#include "uikit/ColorRef.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace tarvelon::uikit {

namespace {

constexpr int kColourRole = Qt::UserRole + 1;
const QSize kSwatchSize(64, 14);

} // namespace

CColorComboBox::CColorComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setIconSize(kSwatchSize);
}

QIcon CColorComboBox::Swatch(uint32_t colourRef) const
{
    // Drawn at the densest screen's scale, its frame one logical pixel wide.
    const qreal ratio = qApp->devicePixelRatio();
    // The panel's lists show the same few colours: each is drawn once and shared.
    const QString key =
        QStringLiteral("tarvelon-swatch-%1-%2").arg(colourRef, 8, 16, QLatin1Char('0')).arg(ratio);
    QPixmap pixmap;
    // The scale is part of the key, so a swatch drawn for one screen density is not reused at
    // another.
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap(kSwatchSize * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(QColor(0x40, 0x40, 0x40));
        {
            // The inner scope ends the painter before the pixmap is copied into the cache and the
            // icon.
            QPainter painter(&pixmap);
            painter.fillRect(QRect(QPoint(0, 0), kSwatchSize).adjusted(1, 1, -1, -1), ToQColor(colourRef));
        }
        QPixmapCache::insert(key, pixmap);
    }
    return QIcon(pixmap);
}

int CColorComboBox::AddColor(uint32_t colourRef)
{
    addItem(Swatch(colourRef), QString());
    const int index = count() - 1;
    setItemData(index, static_cast<qulonglong>(colourRef), kColourRole);
    return index;
}

void CColorComboBox::SetColors(std::span<const uint32_t> colours)
{
    clear();
    for (const uint32_t colour : colours) {
        AddColor(colour);
    }
}

int64_t CColorComboBox::ColorAt(int index) const
{
    if (index < 0 || index >= count()) {
        // The 64-bit result leaves room for -1: every 32-bit colour, even 0xFFFFFFFF, comes back
        // as zero or more.
        return -1;
    }
    return static_cast<int64_t>(itemData(index, kColourRole).toULongLong());
}

// A box of 120 by 24 gets icons of 92 by 16; the floors keep the size positive in a tiny box.
void CColorComboBox::resizeEvent(QResizeEvent* event)
{
    // Swatches fill the box, less the arrow.
    setIconSize(QSize(std::max(16, width() - 28), std::max(8, height() - 8)));
    QComboBox::resizeEvent(event);
}

void CColorComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int64_t colour = ColorAt(currentIndex());
    // With nothing selected, ColorAt returns -1 and the field stays empty.
    if (colour >= 0) {
        const QRect swatch = field.adjusted(2, 2, -2, -2);
        painter.fillRect(swatch, ToQColor(static_cast<uint32_t>(colour)));
        painter.setPen(QColor(0x40, 0x40, 0x40));
        // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
        // height, hence the shrinking.
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    }
}

} // namespace tarvelon::uikit
