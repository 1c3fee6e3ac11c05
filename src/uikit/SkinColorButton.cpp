/*
 * A button that shows a colour and lets the user change it. A click opens a popup grid of the
 * standard palette; a swatch there leads to Choose, while the other button leads to PickOther,
 * which asks m_dialogs for a colour and, if it gets one, also ends in Choose. Choose stores the
 * colour and emits ColorChosen.
 */
#include "uikit/SkinColorButton.h"

#include "uikit/ColorPalette.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace tarvelon::uikit {

namespace {

QIcon SwatchIcon(uint32_t colourRef)
{
    // Drawn at the densest screen's scale, its frame one logical pixel wide.
    const qreal ratio = qApp->devicePixelRatio();
    // At a ratio of 1.5 the pixmap is 24 pixels square but is still painted in 16 logical units;
    // the inner 14 by 14 fill leaves the grey frame.
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(QColor(0x60, 0x60, 0x60));
    QPainter painter(&pixmap);
    painter.fillRect(QRect(1, 1, 14, 14), ToQColor(colourRef));
    return QIcon(pixmap);
}

} // namespace

ColorPalettePopup::ColorPalettePopup(const PaletteNames& names, QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(this);
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);
    for (size_t i = 0; i < kStandardPalette.size(); ++i) {
        const PaletteColour entry = kStandardPalette[i];
        auto* swatch = new QToolButton(this);
        swatch->setObjectName(QStringLiteral("swatch%1").arg(i));
        swatch->setIcon(SwatchIcon(entry.colour));
        // Unnamed, a swatch still says which colour it is.
        const QString name = i < static_cast<size_t>(names.colours.size())
                                 ? names.colours[static_cast<qsizetype>(i)]
                                 : ToQColor(entry.colour).name();
        swatch->setToolTip(name);
        swatch->setAccessibleName(name);
        swatch->setAutoRaise(true);
        connect(swatch, &QToolButton::clicked, this, [this, entry] {
            emit ColourPicked(entry.colour);
            close();
        });
        grid->addWidget(swatch, static_cast<int>(i) / kPaletteColumns, static_cast<int>(i) % kPaletteColumns);
    }
    auto* other = new QPushButton(names.other.isEmpty() ? QStringLiteral("other") : names.other, this);
    other->setObjectName(QStringLiteral("other"));
    connect(other, &QPushButton::clicked, this, [this] {
        // Closes first so the popup is not in the way of the dialog. WA_DeleteOnClose deletes it
        // later, from the event loop, so the signal still has a live sender.
        close();
        emit OtherRequested();
    });
    // Forty swatches fill rows 0 to 3, so rowCount gives 4 and the button spans the row below
    // them.
    grid->addWidget(other, grid->rowCount(), 0, 1, kPaletteColumns);
}

CSkinColorButton::CSkinColorButton(platform::ColorDialogs* dialogs, QWidget* parent)
    : QAbstractButton(parent), m_dialogs(dialogs)
{
    connect(this, &QAbstractButton::clicked, this, &CSkinColorButton::OpenPalette);
}

void CSkinColorButton::SetColor(uint32_t colourRef)
{
    // Keeps the three colour bytes: 0xFF0000FF is stored as 0x0000FF, plain red.
    m_colour = colourRef & 0xFFFFFF;
    update();
}

void CSkinColorButton::ClearColor()
{
    m_colour.reset();
    update();
}

void CSkinColorButton::SetAutomaticColor(uint32_t colourRef)
{
    m_automatic = colourRef & 0xFFFFFF;
    update();
}

void CSkinColorButton::OpenPalette()
{
    if (m_popup) {
        return;
    }
    m_popup = new ColorPalettePopup(m_names, this);
    if (!m_dialogs) {
        // Found by the object name that the popup's constructor gives it; without dialogs it would
        // have nothing to open.
        m_popup->findChild<QPushButton*>(QStringLiteral("other"))->hide();
    }
    connect(m_popup, &ColorPalettePopup::ColourPicked, this, &CSkinColorButton::Choose);
    connect(m_popup, &ColorPalettePopup::OtherRequested, this, &CSkinColorButton::PickOther);
    // A popup is a window of its own, so the button's lower left corner is converted to screen
    // coordinates.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
}

void CSkinColorButton::Choose(uint32_t colourRef)
{
    SetColor(colourRef);
    // Setting a colour from code through SetColor emits nothing; this signal reports a pick.
    emit ColorChosen(Color());
}

void CSkinColorButton::PickOther()
{
    if (!m_dialogs) {
        return;
    }
    // The dialog runs its own event loop; the button may be gone when it returns.
    QPointer<CSkinColorButton> self(this);
    const std::optional<uint32_t> picked = m_dialogs->PickColor(Color());
    if (self && picked) {
        Choose(*picked);
    }
}

void CSkinColorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With its centre line at 1.5 the one-pixel pen covers 1 to 2, so the straight edges stay
    // sharp.
    const QRectF frame = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(isEnabled() ? QColor(0x30, 0x30, 0x30) : QColor(0x80, 0x80, 0x80), 1));
    painter.setBrush(isEnabled() ? ToQColor(Color()) : QColor(0xA0, 0xA0, 0xA0));
    painter.drawRoundedRect(frame, 3, 3);
}

} // namespace tarvelon::uikit
