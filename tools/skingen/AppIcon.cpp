/*
 * Draws the application icon in two forms from one set of proportions: pixels painted with
 * QPainter, and SVG text. TileGeometry scales the tile, the glow and the emblem's box to the
 * wanted size, and both forms start from it. The painted form hands the emblem to DrawEmblem,
 * while the SVG form writes out the hexagon, bar and stem that EmblemGeometry returns. The
 * gradients and the stacking order are spelled out in each form, so a change to one has to be
 * repeated in the other.
 */
#include "AppIcon.h"

#include "Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QString>

namespace tarvelon::skingen {
namespace {

const QColor kTileTop{34, 40, 49};
const QColor kTileBottom{13, 16, 20};
const QColor kTileBorder{60, 70, 82};
constexpr int kGlowAlpha = 70;
constexpr int kSvgCanvas = 256;

// Where each part of the icon lies at size s.
struct TileShape
{
    QRectF tile;
    qreal corner;
    qreal border;
    QPointF glowCentre;
    qreal glowRadius;
    QRectF emblem;
};

// Every value is a fraction of s, so the icon keeps its proportions at any size. At 256 the tile
// starts at 15.36 and is 225.28 wide, with a border of 2 and a glow radius of 102.4.
TileShape TileGeometry(qreal s)
{
    return {
        QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88), s * 0.2, s / 128.0, QPointF(s / 2, s / 2), s * 0.4,
        QRectF(s * 0.22, s * 0.22, s * 0.56, s * 0.56)};
}

QColor WithAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// Numbers in the SVG: fixed notation whatever the locale, so the file is reproducible.
QString N(qreal v)
{
    // Three fixed decimals guarantee a point in the text, so trimming zeros stops there and can't
    // eat whole digits: 15.36 goes "15.360" to "15.36", and 256 goes "256.000" to "256." to "256".
    QString text = QString::number(v, 'f', 3);
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString Stop(qreal offset, const QColor& colour)
{
    // HexRgb leaves the alpha out of the colour, so it travels as stop-opacity: alpha 70 becomes
    // 70 / 255, written 0.275.
    return QStringLiteral("      <stop offset=\"%1\" stop-color=\"%2\" stop-opacity=\"%3\"/>\n")
        .arg(N(offset), colour.name(QColor::HexRgb), N(colour.alphaF()));
}

QString RoundedRect(const QRectF& r, qreal corner, const QString& paint)
{
    return QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" ry=\"%5\" %6/>\n")
        .arg(N(r.x()), N(r.y()), N(r.width()), N(r.height()), N(corner), paint);
}

} // namespace

QImage AppIcon(int size, const QColor& accent)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; this also keeps the area outside the rounded tile
    // clear.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const TileShape t = TileGeometry(size);
    // The gradient spans the whole canvas, not the tile, so the tile's edges show colours slightly
    // inside both ends.
    QLinearGradient tile(0, 0, 0, size);
    tile.setColorAt(0, kTileTop);
    tile.setColorAt(1, kTileBottom);
    p.setPen(QPen(kTileBorder, t.border));
    p.setBrush(tile);
    p.drawRoundedRect(t.tile, t.corner, t.corner);
    QRadialGradient glow(t.glowCentre, t.glowRadius);
    glow.setColorAt(0, WithAlpha(accent, kGlowAlpha));
    // Fades to the accent at zero alpha rather than to transparent black, so the hue holds to the
    // rim.
    glow.setColorAt(1, WithAlpha(accent, 0));
    // Without this the tile's border pen would outline the glow.
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(t.glowCentre, t.glowRadius, t.glowRadius);
    DrawEmblem(p, t.emblem, accent);
    return img;
}

QByteArray AppIconSvg(const QColor& accent)
{
    const TileShape t = TileGeometry(kSvgCanvas);
    const EmblemShape e = EmblemGeometry(t.emblem);
    QString points;
    for (const QPointF& corner : e.hexagon) {
        points += (points.isEmpty() ? QString() : QStringLiteral(" ")) + N(corner.x()) + QLatin1Char(',') +
                  N(corner.y());
    }
    QString svg;
    svg += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!-- Tarvelon's application icon, written by tools/skingen: change the generator, "
                          "not this file. -->\n");
    svg += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                          "viewBox=\"0 0 %1 %1\">\n")
               .arg(kSvgCanvas);
    svg += QStringLiteral("  <defs>\n");
    svg +=
        QStringLiteral("    <linearGradient id=\"tile\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" "
                       "x2=\"0\" y2=\"%1\">\n")
            .arg(kSvgCanvas);
    svg += Stop(0, kTileTop) + Stop(1, kTileBottom);
    svg += QStringLiteral("    </linearGradient>\n");
    svg +=
        QStringLiteral("    <radialGradient id=\"glow\" gradientUnits=\"userSpaceOnUse\" cx=\"%1\" cy=\"%2\" "
                       "r=\"%3\">\n")
            .arg(N(t.glowCentre.x()), N(t.glowCentre.y()), N(t.glowRadius));
    svg += Stop(0, WithAlpha(accent, kGlowAlpha)) + Stop(1, WithAlpha(accent, 0));
    svg += QStringLiteral("    </radialGradient>\n");
    // In user space the ends are canvas coordinates: the emblem box's corners, 56.32 to 199.68
    // both ways.
    svg +=
        QStringLiteral("    <linearGradient id=\"mark\" gradientUnits=\"userSpaceOnUse\" x1=\"%1\" y1=\"%2\" "
                       "x2=\"%3\" y2=\"%4\">\n")
            .arg(N(t.emblem.left()), N(t.emblem.top()), N(t.emblem.right()), N(t.emblem.bottom()));
    svg += Stop(0, WithAlpha(accent, kEmblemFillAlphaFrom)) + Stop(1, WithAlpha(accent, kEmblemFillAlphaTo));
    svg += QStringLiteral("    </linearGradient>\n  </defs>\n");
    // SVG paints in document order, so the tile comes first, then the glow, the hexagon, and the
    // bar and stem on top.
    svg += RoundedRect(t.tile, t.corner,
                       QStringLiteral("fill=\"url(#tile)\" stroke=\"%1\" stroke-width=\"%2\"")
                           .arg(kTileBorder.name(QColor::HexRgb), N(t.border)));
    svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"url(#glow)\"/>\n")
               .arg(N(t.glowCentre.x()), N(t.glowCentre.y()), N(t.glowRadius));
    svg += QStringLiteral("  <polygon points=\"%1\" fill=\"url(#mark)\" stroke=\"%2\" stroke-width=\"%3\" "
                          "stroke-linejoin=\"miter\"/>\n")
               .arg(points, accent.name(QColor::HexRgb), N(e.stroke));
    const QString ink = QStringLiteral("fill=\"%1\"").arg(EmblemInk(accent).name(QColor::HexRgb));
    svg += RoundedRect(e.bar, e.corner, ink);
    svg += RoundedRect(e.stem, e.corner, ink);
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

} // namespace tarvelon::skingen
