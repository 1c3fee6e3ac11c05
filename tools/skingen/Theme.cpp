/*
 * Paints the parts of the skin with QPainter, in logical pixels, from the shared palette colours.
 * Buttons take their colours from ButtonTone and pass their caption to DrawLegend, which splits it
 * with SplitGlyph and hands the symbol to DrawGlyph; keycaps split and fit their own legends,
 * because these can hold two lines. Canvas puts the scale into the image's device pixel ratio, so
 * the same coordinates work at any scale, and LogicalSize and DeviceRect convert between the two
 * units. Nothing is remembered between calls: the painting functions that change pens, brushes or
 * clips bracket this with save and restore, so callers can mix them in whatever order the layers
 * need.
 */
#include "Theme.h"

#include <cmath>

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace tarvelon::skingen {
namespace {

using namespace palette;

// Corner radius in logical pixels, shared by DrawWindowChrome and WindowMask so that the painted
// corners and the masked corners follow the same curve.
constexpr int kWindowRadius = 14;

// Takes the colour by value, so the palette constant passed in stays as it is. The alpha is
// replaced, not multiplied with the old one.
QColor WithAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

QPainterPath Rounded(const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// A string_view need not end in a null character, so the length is passed along. The bytes are
// read as UTF-8, which legends with non-ASCII characters must therefore use.
QString ToQString(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// Colours of one button state: top and bottom are the ends of the vertical fill gradient, border
// is the outline pen and text the legend.
struct Tone
{
    QColor top;
    QColor bottom;
    QColor border;
    QColor text;
};

// Primary is the one kind with colours of its own; the others share the second column. Disable and
// Sunken look the same for all kinds, primary included.
Tone ButtonTone(Kind kind, Face face)
{
    // The accent button is a deep cyan so that white captions, which the
    // program draws on some dialogs, read as well as the skin's own legends.
    const bool primary = kind == Kind::Primary;
    const QColor white(255, 255, 255);
    switch (face) {
    case Face::Over:
        return primary ? Tone{QColor(44, 200, 244), QColor(14, 146, 192), QColor(150, 232, 255), white}
                       : Tone{QColor(44, 53, 64), QColor(31, 38, 46), kAccent, white};
    case Face::Down:
        return primary ? Tone{QColor(6, 92, 124), QColor(10, 118, 156), QColor(24, 170, 214),
                              QColor(200, 240, 252)}
                       : Tone{QColor(12, 42, 54), QColor(16, 52, 66), kAccent, kAccent};
    case Face::Disable:
        return {QColor(26, 30, 36), QColor(22, 26, 31), QColor(36, 42, 50), kTextFaint};
    case Face::Sunken:
        return {QColor(13, 16, 20), QColor(19, 23, 28), QColor(40, 48, 58), QColor(110, 122, 136)};
    // Covers Normal and whatever face has no case above. DrawButton has already turned the bank
    // and background faces into Normal by the time it asks.
    default:
        return primary
                   ? Tone{QColor(24, 176, 222), QColor(10, 122, 164), QColor(96, 214, 248), white}
                   : Tone{QColor(38, 45, 54), QColor(27, 32, 39), QColor(54, 63, 75), QColor(222, 230, 238)};
    }
}

// Splits "@glyph rest" into the glyph name and the text.
std::pair<std::string_view, std::string_view> SplitGlyph(std::string_view legend)
{
    // Testing for empty first keeps front() from being called on an empty view. Both results are
    // views into the legend, so the caller's characters must outlive them.
    if (legend.empty() || legend.front() != '@') {
        return {{}, legend};
    }
    const size_t space = legend.find(' ');
    if (space == std::string_view::npos) {
        return {legend.substr(1), {}};
    }
    // The count is space - 1 because the '@' is skipped: in "@left Back" the space is at 5, which
    // gives "left" (4 characters from 1) and "Back" (from 6).
    return {legend.substr(1, space - 1), legend.substr(space + 1)};
}

} // namespace

// Sizes are in pixels, not points, so the text does not grow with the screen's DPI setting and
// pixelSize() stays usable for the fitting loops below. Qt substitutes another family when DejaVu
// is not installed, which changes text widths.
QFont UiFont(int pixelSize, QFont::Weight weight, bool condensed)
{
    QFont font(condensed ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont BrandFont(int pixelSize)
{
    QFont font(QStringLiteral("URW Gothic"));
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::DemiBold);
    // Absolute spacing is given in pixels, so it is derived from the size to keep the proportions:
    // a 20 pixel font gets 3.6 pixels between letters.
    font.setLetterSpacing(QFont::AbsoluteSpacing, pixelSize * 0.18);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Works from the back to the front: outside colour, body, then weave, title band and glow under a
// clip, and last the border without the clip. The window's top-left corner is taken to be at (0,
// 0).
void DrawWindowChrome(QPainter& p, QSize size, int titleHeight)
{
    p.save();
    // The whole rectangle is filled first so that the corners beyond the rounded body hold a
    // defined colour.
    p.fillRect(QRect(QPoint(0, 0), size), kOutside);
    // Half a pixel of inset puts the path on pixel centres, so the one-pixel border drawn on it
    // later covers whole pixels on the straight sides.
    const QRectF outer(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    QLinearGradient body(0, 0, 0, size.height());
    body.setColorAt(0, kBodyTop);
    body.setColorAt(0.35, QColor(17, 21, 26));
    body.setColorAt(1, kBodyBottom);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(Rounded(outer, kWindowRadius));

    // Carbon weave: a faint diagonal twill, clipped to the body.
    p.setClipPath(Rounded(outer, kWindowRadius));
    p.setRenderHint(QPainter::Antialiasing, false);
    // Each line runs down and to the right at 45 degrees, so the start goes back by the full
    // height to reach the bottom-left corner. A 400 by 300 window starts at -300 and steps by 4 up
    // to 396.
    for (int x = -size.height(); x < size.width(); x += 4) {
        p.setPen(QColor(255, 255, 255, 5));
        p.drawLine(x, 0, x + size.height(), size.height());
    }
    // Title band.
    QLinearGradient band(0, 0, 0, titleHeight);
    band.setColorAt(0, QColor(30, 36, 45));
    band.setColorAt(1, QColor(21, 26, 32));
    p.fillRect(QRect(0, 0, size.width(), titleHeight), band);
    // A dark row with a lighter row below it reads as a groove between title and body.
    p.fillRect(QRect(0, titleHeight, size.width(), 1), QColor(6, 8, 10));
    p.fillRect(QRect(0, titleHeight + 1, size.width(), 1), QColor(40, 47, 57));
    // Accent line under the title band, bright at the left and fading out.
    QLinearGradient accent(0, 0, size.width() * 0.6, 0);
    accent.setColorAt(0, WithAlpha(kAccent, 230));
    accent.setColorAt(0.25, WithAlpha(kAccent, 120));
    accent.setColorAt(1, WithAlpha(kAccent, 0));
    // Painted over the dark groove row, so it has to come after it. Beyond 60 percent of the width
    // the gradient is transparent and the dark row shows through.
    p.fillRect(QRect(0, titleHeight, size.width(), 1), accent);
    // Soft glow in the top-left corner behind the brand.
    QRadialGradient glow(QPointF(60, 0), size.width() * 0.35);
    glow.setColorAt(0, WithAlpha(kAccent, 22));
    glow.setColorAt(1, WithAlpha(kAccent, 0));
    p.fillRect(QRect(0, 0, size.width(), titleHeight), glow);
    // The clip must be off before the border is stroked: the pen is centred on the clip's own
    // outline, so its outer half would be cut away.
    p.setClipping(false);

    // Border: dark outer line, light inner line.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(58, 68, 80), 1));
    p.drawPath(Rounded(outer, kWindowRadius));
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    // One pixel further in with a radius one smaller, which keeps the two curves concentric at the
    // corners.
    p.drawPath(Rounded(outer.adjusted(1, 1, -1, -1), kWindowRadius - 1));
    p.restore();
}

// Rounds up so that a fractional scale does not cut off the last row or column: 101 logical pixels
// at 1.5 become 152, not 151. The pixels are uninitialised, so the caller must fill the image or
// paint all of it.
QImage Canvas(QSize logical, QImage::Format format, qreal scale)
{
    QImage image(static_cast<int>(std::ceil(logical.width() * scale)),
                 static_cast<int>(std::ceil(logical.height() * scale)), format);
    image.setDevicePixelRatio(scale);
    return image;
}

// Undoes the rounding in Canvas: 152 device pixels at 1.5 are 101.33 logical ones, which toSize()
// rounds back to 101.
QSize LogicalSize(const QImage& image)
{
    return image.deviceIndependentSize().toSize();
}

// The size is rounded independently of the position, so equal logical rectangles give equal device
// sizes wherever they lie: a width of 10 at 1.25 is 13 device pixels at any x.
QRect DeviceRect(const QImage& image, const QRect& r)
{
    const qreal s = image.devicePixelRatio();
    return {static_cast<int>(std::floor(r.left() * s)), static_cast<int>(std::floor(r.top() * s)),
            static_cast<int>(std::ceil(r.width() * s)), static_cast<int>(std::ceil(r.height() * s))};
}

// Black marks the inside of the window and white the outside. The shape spans the full size,
// without the half-pixel inset that the chrome uses for its border pen.
QImage WindowMask(QSize size, qreal scale)
{
    QImage mask = Canvas(size, QImage::Format_RGB32, scale);
    mask.fill(Qt::white);
    QPainter p(&mask);
    // No antialiasing: a pixel is inside or outside, nothing in between.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(Rounded(QRectF(0, 0, size.width(), size.height()), kWindowRadius));
    return mask;
}

// A raised panel: the fill gets darker downwards and a faint light line runs just below the top
// edge.
void DrawCard(QPainter& p, const QRect& r, int radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF rf = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(0, r.top(), 0, r.bottom());
    fill.setColorAt(0, QColor(25, 30, 37));
    fill.setColorAt(1, QColor(17, 21, 26));
    p.setBrush(fill);
    p.setPen(QPen(kLineSoft, 1));
    p.drawPath(Rounded(rf, radius));
    p.setPen(QPen(QColor(255, 255, 255, 12), 1));
    p.setBrush(Qt::NoBrush);
    // The line starts and ends one radius in from the sides, so it stays clear of the rounded
    // corners.
    p.drawLine(QPointF(rf.left() + radius, rf.top() + 1), QPointF(rf.right() - radius, rf.top() + 1));
    p.restore();
}

// The reverse of a card: dark at the top and light at the bottom make the area look recessed.
void DrawWell(QPainter& p, const QRect& r, int radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF rf = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(kWell);
    p.setPen(QPen(QColor(36, 43, 52), 1));
    p.drawPath(Rounded(rf, radius));
    // Inner shadow along the top edge and a light lip along the bottom.
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.drawLine(QPointF(rf.left() + radius, rf.top() + 1), QPointF(rf.right() - radius, rf.top() + 1));
    p.setPen(QPen(QColor(255, 255, 255, 10), 1));
    // This lip falls in the row just below r. With r covering rows 0 to 19, rf.bottom() is 19.5
    // and the line lies at 20.5, so whatever is painted into row 20 afterwards hides it.
    p.drawLine(QPointF(rf.left() + radius, rf.bottom() + 1), QPointF(rf.right() - radius, rf.bottom() + 1));
    p.restore();
}

// Uses two rows, y and y + 1, and leaves out the column x2. The line fades over 15 percent at each
// end: from 100 to 300 that is 30 pixels. Only fillRect is called, so there is no painter state to
// save.
void DrawDivider(QPainter& p, int x1, int x2, int y)
{
    QLinearGradient g(x1, 0, x2, 0);
    g.setColorAt(0, WithAlpha(kLine, 0));
    g.setColorAt(0.15, kLine);
    g.setColorAt(0.85, kLine);
    g.setColorAt(1, WithAlpha(kLine, 0));
    p.fillRect(QRect(x1, y, x2 - x1, 1), g);
    QLinearGradient h(x1, 0, x2, 0);
    h.setColorAt(0, QColor(0, 0, 0, 0));
    h.setColorAt(0.5, QColor(0, 0, 0, 90));
    h.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRect(x1, y + 1, x2 - x1, 1), h);
}

// Computes the shape without painting it, everything scaled from half the shorter side of r. A 48
// pixel box gives radius 24, u = 4, a bar of 25.6 by 6.8 and a stem of 6.8 by 16.
EmblemShape EmblemGeometry(const QRectF& r)
{
    EmblemShape e;
    const QPointF c = r.center();
    const qreal radius = std::min(r.width(), r.height()) / 2.0;
    for (int i = 0; i < 6; ++i) {
        // Starting at -90 degrees puts the first corner straight above the centre, since y grows
        // downwards; the others follow every 60 degrees.
        const qreal a = (60.0 * i - 90.0) * M_PI / 180.0;
        e.hexagon << QPointF(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a));
    }
    // The lower limit keeps the outline visible on small emblems; it takes effect below a radius
    // of 13.5.
    e.stroke = std::max<qreal>(1.5, radius / 9.0);
    // A stylised T: a keycap bar over a stem.
    const qreal u = radius / 6.0;
    e.bar = QRectF(c.x() - 3.2 * u, c.y() - 2.6 * u, 6.4 * u, 1.7 * u);
    // The bar ends at -0.9 u and the stem starts at -0.6 u, so a gap of 0.3 u separates them.
    e.stem = QRectF(c.x() - 0.85 * u, c.y() - 0.6 * u, 1.7 * u, 4.0 * u);
    e.corner = 0.4 * u;
    return e;
}

void DrawEmblem(QPainter& p, const QRectF& r, const QColor& accent)
{
    const EmblemShape e = EmblemGeometry(r);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(0, WithAlpha(accent, kEmblemFillAlphaFrom));
    fill.setColorAt(1, WithAlpha(accent, kEmblemFillAlphaTo));
    p.setBrush(fill);
    // The pen is centred on the hexagon, whose top and bottom corners touch r, and the mitred tips
    // reach further still. In a 48 pixel box they pass the edge by about 1.5 pixels, so r needs
    // some margin around it.
    p.setPen(QPen(accent, e.stroke, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPolygon(e.hexagon);
    p.setPen(Qt::NoPen);
    p.setBrush(EmblemInk(accent));
    p.drawRoundedRect(e.bar, e.corner, e.corner);
    p.drawRoundedRect(e.stem, e.corner, e.corner);
    p.restore();
}

// Gives the T its colour: lighter(115) raises the accent's HSV value by 15 percent, so it stands
// out from the translucent fill of the same accent.
QColor EmblemInk(const QColor& accent)
{
    return accent.lighter(115);
}

// Picks the symbol by name and scales it from the shorter side of r, centred in r. A name that
// matches no branch draws nothing and reports nothing, so a misspelt legend shows up as an empty
// place.
void DrawGlyph(QPainter& p, const QRectF& r, std::string_view name, const QColor& colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c = r.center();
    const qreal s = std::min(r.width(), r.height());
    // The width follows the glyph size but does not drop below 1.4, the limit that applies up to a
    // size of about 19.
    QPen pen(colour, std::max<qreal>(1.4, s / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Draws a triangle pointing up and turned clockwise by the angle. It moves and rotates the
    // painter itself and leaves it so until the final restore(), so it can be used once per glyph
    // and nothing in c's coordinates may follow it.
    auto arrow = [&](qreal angleDeg) {
        p.translate(c);
        p.rotate(angleDeg);
        const qreal a = s * 0.32;
        QPolygonF tri;
        tri << QPointF(0, -a) << QPointF(a * 0.9, a * 0.55) << QPointF(-a * 0.9, a * 0.55);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(tri);
    };
    if (name == "up") {
        arrow(0);
    } else if (name == "right") {
        arrow(90);
    } else if (name == "down") {
        arrow(180);
    } else if (name == "left") {
        arrow(270);
    } else if (name == "win") {
        const qreal a = s * 0.17, g = s * 0.04;
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The squares stand g away from both centre lines, which leaves a cross-shaped gap 2 g
        // wide: at s = 24 the squares are 4.08 and the gap is 1.92.
        p.drawRect(QRectF(c.x() - a - g, c.y() - a - g, a, a));
        p.drawRect(QRectF(c.x() + g, c.y() - a - g, a, a));
        p.drawRect(QRectF(c.x() - a - g, c.y() + g, a, a));
        p.drawRect(QRectF(c.x() + g, c.y() + g, a, a));
    } else if (name == "menu") {
        // Bars on whole pixels so that they stay crisp.
        const qreal w = s * 0.2;
        // Rounding the step keeps all three bars on whole pixels, and the minimum of 3 keeps them
        // apart at small sizes. At s = 24 the step is 3.84, rounded to 4.
        const qreal step = std::max<qreal>(3.0, std::round(s * 0.16));
        for (int i = -1; i <= 1; ++i) {
            const qreal y = std::round(c.y() + i * step);
            p.drawLine(QPointF(c.x() - w, y), QPointF(c.x() + w, y));
        }
    } else if (name == "close") {
        const qreal w = s * 0.16;
        p.drawLine(QPointF(c.x() - w, c.y() - w), QPointF(c.x() + w, c.y() + w));
        p.drawLine(QPointF(c.x() + w, c.y() - w), QPointF(c.x() - w, c.y() + w));
    } else if (name == "minimize") {
        const qreal w = s * 0.18;
        const qreal y = std::round(c.y() + s * 0.05);
        p.drawLine(QPointF(c.x() - w, y), QPointF(c.x() + w, y));
    } else if (name == "help") {
        QFont font = UiFont(static_cast<int>(s * 0.5), QFont::Bold);
        p.setFont(font);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
    } else if (name == "plus" || name == "minus") {
        const qreal w = s * 0.22;
        p.drawLine(QPointF(c.x() - w, c.y()), QPointF(c.x() + w, c.y()));
        if (name == "plus") {
            p.drawLine(QPointF(c.x(), c.y() - w), QPointF(c.x(), c.y() + w));
        }
    } else if (name == "clear") {
        // Backspace-shaped tag with a cross.
        const qreal w = s * 0.3, h = s * 0.2;
        QPolygonF tag;
        tag << QPointF(c.x() - w, c.y()) << QPointF(c.x() - w * 0.45, c.y() - h)
            << QPointF(c.x() + w, c.y() - h) << QPointF(c.x() + w, c.y() + h)
            << QPointF(c.x() - w * 0.45, c.y() + h);
        p.drawPolygon(tag);
        // The cross sits a quarter of w right of the centre, because the pointed left end leaves
        // less room there.
        const qreal x = c.x() + w * 0.25, k = h * 0.45;
        p.drawLine(QPointF(x - k, c.y() - k), QPointF(x + k, c.y() + k));
        p.drawLine(QPointF(x + k, c.y() - k), QPointF(x - k, c.y() + k));
    } else if (name == "keyboard") {
        const qreal w = s * 0.34, h = s * 0.22;
        pen.setWidthF(std::max<qreal>(1.3, s / 14.0));
        p.setPen(pen);
        p.drawRoundedRect(QRectF(c.x() - w, c.y() - h, 2 * w, 2 * h), s * 0.05, s * 0.05);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        const qreal k = s * 0.055;
        // Two rows of five keys, placed from the frame's top-left corner. At s = 40 the frame is
        // 27.2 by 17.6 and the keys are 2.2 wide at steps of 4.6.
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 5; ++col) {
                p.drawRect(QRectF(c.x() - w + s * 0.09 + col * s * 0.115,
                                  c.y() - h + s * 0.08 + row * s * 0.11, k, k));
            }
        }
        // The space bar: as high as a key and half as wide as the frame.
        p.drawRect(QRectF(c.x() - w * 0.5, c.y() + h - s * 0.12, w, k));
    } else if (name == "prev" || name == "next" || name == "play") {
        // Media keys: two triangles and a bar, or play and pause side by side.
        const qreal a = s * 0.16;
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // x is the flat side of the triangle and dir, 1 or -1, the way it points; the tip lies 1.5
        // a away.
        auto tri = [&](qreal x, qreal dir) {
            QPolygonF t;
            t << QPointF(x, c.y() - a) << QPointF(x + dir * 1.5 * a, c.y()) << QPointF(x, c.y() + a);
            p.drawPolygon(t);
        };
        if (name == "play") {
            tri(c.x() - 1.9 * a, 1);
            p.drawRect(QRectF(c.x() + 0.3 * a, c.y() - a, 0.5 * a, 2 * a));
            p.drawRect(QRectF(c.x() + 1.3 * a, c.y() - a, 0.5 * a, 2 * a));
        } else {
            const qreal dir = name == "next" ? 1 : -1;
            tri(c.x() - dir * 1.6 * a, dir);
            tri(c.x() - dir * 0.1 * a, dir);
            // The rectangle extends to the right of its x, so for the left-pointing form its own
            // width is taken off to mirror it. "next" puts the bar at 1.45 a to 1.9 a and "prev"
            // at -1.9 a to -1.45 a, each just beyond the tip of the second triangle.
            p.drawRect(QRectF(c.x() + dir * 1.45 * a - (dir < 0 ? 0.45 * a : 0), c.y() - a, 0.45 * a, 2 * a));
        }
    } else if (name == "volume") {
        const qreal a = s * 0.12;
        QPolygonF cone;
        cone << QPointF(c.x() - 2.2 * a, c.y() - 0.7 * a) << QPointF(c.x() - 1.3 * a, c.y() - 0.7 * a)
             << QPointF(c.x() - 0.2 * a, c.y() - 1.7 * a) << QPointF(c.x() - 0.2 * a, c.y() + 1.7 * a)
             << QPointF(c.x() - 1.3 * a, c.y() + 0.7 * a) << QPointF(c.x() - 2.2 * a, c.y() + 0.7 * a);
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawPolygon(cone);
        p.setBrush(Qt::NoBrush);
        // The cone was filled without a pen, so the pen has to come back before the sound waves
        // are drawn.
        p.setPen(pen);
        for (int i = 1; i <= 2; ++i) {
            const qreal rr = a * (0.9 + 0.9 * i);
            // drawArc counts in sixteenths of a degree: from -45 degrees over 90 degrees, an arc
            // open to the left. The radii are 1.8 a and 2.7 a.
            p.drawArc(QRectF(c.x() - 0.6 * a - rr, c.y() - rr, 2 * rr, 2 * rr), -45 * 16, 90 * 16);
        }
    } else if (name == "fn") {
        pen.setWidthF(std::max<qreal>(1.5, s / 16.0));
        p.setPen(pen);
        p.drawRoundedRect(QRectF(c.x() - s * 0.3, c.y() - s * 0.3, s * 0.6, s * 0.6), s * 0.08, s * 0.08);
        QFont font = UiFont(std::max(8, static_cast<int>(s * 0.26)), QFont::Bold);
        p.setFont(font);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("Fn"));
    } else if (name == "macro") {
        // Record dot inside a ring.
        p.drawEllipse(c, s * 0.2, s * 0.2);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(c, s * 0.09, s * 0.09);
    } else if (name == "load") {
        // Folder.
        const qreal w = s * 0.3, h = s * 0.2;
        QPainterPath folder;
        folder.moveTo(c.x() - w, c.y() + h);
        folder.lineTo(c.x() - w, c.y() - h - s * 0.06);
        folder.lineTo(c.x() - w * 0.25, c.y() - h - s * 0.06);
        folder.lineTo(c.x() - w * 0.05, c.y() - h + s * 0.02);
        folder.lineTo(c.x() + w, c.y() - h + s * 0.02);
        folder.lineTo(c.x() + w, c.y() + h);
        folder.closeSubpath();
        p.drawPath(folder);
    } else if (name == "save") {
        const qreal w = s * 0.26;
        p.drawRoundedRect(QRectF(c.x() - w, c.y() - w, 2 * w, 2 * w), s * 0.04, s * 0.04);
        p.drawRect(QRectF(c.x() - w * 0.5, c.y() - w, w, w * 0.6));
        p.drawLine(QPointF(c.x() - w * 0.5, c.y() + w * 0.35), QPointF(c.x() + w * 0.5, c.y() + w * 0.35));
    } else if (name == "trash") {
        const qreal w = s * 0.2, h = s * 0.26;
        p.drawLine(QPointF(c.x() - w * 1.3, c.y() - h), QPointF(c.x() + w * 1.3, c.y() - h));
        p.drawLine(QPointF(c.x() - w * 0.4, c.y() - h * 1.3), QPointF(c.x() + w * 0.4, c.y() - h * 1.3));
        QPolygonF bin;
        bin << QPointF(c.x() - w, c.y() - h * 0.7) << QPointF(c.x() + w, c.y() - h * 0.7)
            << QPointF(c.x() + w * 0.8, c.y() + h) << QPointF(c.x() - w * 0.8, c.y() + h);
        p.drawPolygon(bin);
    }
    // Also undoes the move and rotation left behind by the arrow branches.
    p.restore();
}

// Lays out glyph, gap and text as one group centred in r. The font must carry a pixel size, as
// those from UiFont do, because the glyph size and the fitting loop read pixelSize().
void DrawLegend(QPainter& p, const QRect& r, std::string_view legend, const QFont& font, const QColor& colour)
{
    const auto [glyph, text] = SplitGlyph(legend);
    p.save();
    // The font has to be set before the text is measured, since fontMetrics() reports on the
    // painter's current font.
    p.setFont(font);
    p.setPen(colour);
    const QString qtext = ToQString(text);
    // A glyph alone fills most of its button; beside text it matches the text.
    const int glyphSize = glyph.empty()  ? 0
                          : text.empty() ? std::min(r.width(), r.height()) * 3 / 5
                                         : std::max(12, font.pixelSize() + 6);
    const int gap = (!glyph.empty() && !text.empty()) ? 6 : 0;
    int textWidth = text.empty() ? 0 : p.fontMetrics().horizontalAdvance(qtext);
    // Shrink a legend that would not fit its button.
    QFont fitted = font;
    // Keeps 8 pixels of the width free and goes down one pixel size at a time, to 7 at the least;
    // a longer text then still overflows. The glyph keeps its size: with an 11 pixel font it takes
    // 17 plus a gap of 6, so a 60 pixel button leaves 29 for the text.
    while (textWidth > 0 && glyphSize + gap + textWidth > r.width() - 8 && fitted.pixelSize() > 7) {
        fitted.setPixelSize(fitted.pixelSize() - 1);
        p.setFont(fitted);
        textWidth = p.fontMetrics().horizontalAdvance(qtext);
    }
    const int total = glyphSize + gap + textWidth;
    // When the group is wider than r the difference is negative, so it sticks out on both sides
    // instead of just on the right.
    int x = r.left() + (r.width() - total) / 2;
    if (!glyph.empty()) {
        DrawGlyph(p, QRectF(x, r.top() + (r.height() - glyphSize) / 2.0, glyphSize, glyphSize), glyph,
                  colour);
        x += glyphSize + gap;
    }
    if (!text.empty()) {
        // Two pixels more than the measured width give a last letter that overhangs its advance
        // some room.
        p.drawText(QRect(x, r.top(), textWidth + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, qtext);
    }
    p.restore();
}

// Builds the cap in layers: skirt, top face, highlight, lit rim, bank bar, legend. Faces without a
// branch of their own, such as Normal and Sunken, get the plain cap.
void DrawKeycap(QPainter& p, const QRect& r, std::string_view legend, Face face, const QColor& accent)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF rf = QRectF(r);
    const bool over = face == Face::Over;
    const bool down = face == Face::Down;
    const bool disabled = face == Face::Disable;
    const bool banked = face == Face::Bank1 || face == Face::Bank2;
    // A fifth of the height, at most 5: a 20 pixel key gets 4, and from 25 pixels upwards the
    // radius stays at 5.
    const qreal radius = std::min<qreal>(5.0, r.height() / 5.0);

    // Skirt of the cap, darker at the bottom where it meets the plate.
    QLinearGradient skirt(0, rf.top(), 0, rf.bottom());
    skirt.setColorAt(0, disabled ? QColor(24, 28, 33) : QColor(36, 42, 50));
    skirt.setColorAt(1, disabled ? QColor(14, 16, 19) : QColor(13, 15, 19));
    p.setPen(QPen(QColor(4, 5, 7), 1));
    p.setBrush(skirt);
    p.drawPath(Rounded(rf.adjusted(0.5, 0.5, -0.5, -0.5), radius));

    // Top face: sunk by one pixel when pressed.
    const qreal inset = r.height() >= 30 ? 3.0 : 2.0;
    // Leaves three pixels more skirt below than above, which makes the cap look raised. With an
    // inset of 3 the face starts 2 below the key's top and ends 5 above its bottom.
    QRectF top = rf.adjusted(inset, inset - 1.0, -inset, -(inset + 2.0));
    if (down) {
        // The legend's rectangle is taken from this one further down, so the legend sinks together
        // with the cap.
        top.translate(0, 1.5);
    }
    QLinearGradient face2(0, top.top(), 0, top.bottom());
    if (disabled) {
        face2.setColorAt(0, QColor(28, 32, 38));
        face2.setColorAt(1, QColor(24, 28, 33));
    } else if (down) {
        face2.setColorAt(0, QColor(14, 40, 52));
        face2.setColorAt(1, QColor(18, 52, 66));
    } else if (over) {
        face2.setColorAt(0, QColor(54, 64, 76));
        face2.setColorAt(1, QColor(40, 48, 58));
    } else {
        face2.setColorAt(0, QColor(46, 54, 64));
        face2.setColorAt(1, QColor(33, 39, 47));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(face2);
    p.drawPath(Rounded(top, radius - 1));
    // A pressed or disabled cap gets no highlight and so looks flat.
    if (!disabled && !down) {
        p.setPen(QPen(QColor(255, 255, 255, over ? 40 : 26), 1));
        p.drawLine(QPointF(top.left() + radius, top.top() + 0.5),
                   QPointF(top.right() - radius, top.top() + 0.5));
    }

    // Hover and press light the cap's rim in the accent colour; the glow stays
    // inside the key's rectangle because a button only shows its own block.
    if (over || down) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(WithAlpha(accent, down ? 255 : 220), 1.2));
        // An inset of 0.6 with a pen 1.2 wide puts the outer edge of the stroke exactly on the
        // key's rectangle. The softer ring drawn next covers the band from 1 to 3 pixels inside.
        p.drawPath(Rounded(rf.adjusted(0.6, 0.6, -0.6, -0.6), radius));
        p.setPen(QPen(WithAlpha(accent, 60), 2.0));
        p.drawPath(Rounded(rf.adjusted(2, 2, -2, -2), radius - 1));
    }
    // Bank faces mark the cap with an accent bar at its front edge.
    if (banked) {
        // At most 14 pixels wide, and on narrow caps three pixels short of the face on each side.
        const qreal w = std::min<qreal>(top.width() - 6, 14);
        QRectF bar(top.center().x() - w / 2, top.bottom() - 3.0, w, 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(bar, 1, 1);
        p.setBrush(WithAlpha(accent, 60));
        p.drawRoundedRect(bar.adjusted(-2, -1, 2, 1), 2, 2);
    }

    // Legend.
    QColor ink =
        disabled ? kTextFaint : (down ? accent : (over ? QColor(255, 255, 255) : QColor(214, 222, 231)));
    if (banked) {
        ink = accent.lighter(110);
    }
    // On banked caps the bottom is pulled up by 2, which raises the centred legend by one pixel
    // over the accent bar.
    const QRect legendRect = top.toAlignedRect().adjusted(1, 0, -1, banked ? -2 : 0);
    const auto [glyph, text] = SplitGlyph(legend);
    const size_t nl = legend.find('\n');
    // This test must come before the glyph test. The legend "@", newline, "2" starts with the
    // glyph mark, and SplitGlyph would take all of it for a glyph name.
    if (nl != std::string_view::npos) {
        // Shifted symbol above, base character below.
        const QString upper = ToQString(legend.substr(0, nl));
        const QString lower = ToQString(legend.substr(nl + 1));
        p.setPen(disabled ? kTextFaint : (down ? accent : kTextDim));
        p.setFont(UiFont(9, QFont::Normal));
        p.drawText(legendRect.adjusted(0, 1, 0, -legendRect.height() / 2), Qt::AlignCenter, upper);
        p.setPen(ink);
        p.setFont(UiFont(11, QFont::DemiBold));
        p.drawText(legendRect.adjusted(0, legendRect.height() / 2 - 2, 0, -1), Qt::AlignCenter, lower);
    } else if (!glyph.empty() && text.empty()) {
        // The 0.5 added below aims at the middle of the pixel that QRect::center() returns: for a
        // width of 21 starting at 0 that is 10.5, the exact centre.
        const qreal g = std::min(legendRect.width(), legendRect.height()) * 0.62;
        DrawGlyph(p,
                  QRectF(legendRect.center().x() - g / 2 + 0.5, legendRect.center().y() - g / 2 + 0.5, g, g),
                  glyph, ink);
    } else if (!text.empty()) {
        // A legend holding both a glyph and text ends up here too, and a keycap then shows just
        // the text.
        const QString qtext = ToQString(text);
        // One letter large, short names bold, words condensed at one size.
        const bool word = qtext.size() > 3;
        // "A" gets 13 pixels, "Esc" 11 and "Shift" 10 in the condensed face; keys lower than 30
        // pixels are held to 10.
        int size = qtext.size() == 1 ? 13 : (word ? 10 : 11);
        if (r.height() < 30) {
            size = std::min(size, 10);
        }
        QFont font = UiFont(size, word ? QFont::Normal : QFont::DemiBold, word);
        p.setFont(font);
        // Shrinks a text that is still too wide, down to 7 pixels. The font is set again on each
        // pass, because the next measurement uses the painter's font.
        while (p.fontMetrics().horizontalAdvance(qtext) > legendRect.width() - 2 && size > 7) {
            font.setPixelSize(--size);
            p.setFont(font);
        }
        p.setPen(ink);
        p.drawText(legendRect, Qt::AlignCenter, qtext);
    }
    p.restore();
}

// Icon buttons are finished in their own branch and return early. The other kinds share one path:
// outline, gradient, highlight, hover glow, the marks of their kind, then the legend on top.
void DrawButton(QPainter& p, const QRect& r, std::string_view legend, Kind kind, Face face)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Buttons have no look of their own for these faces, so they are drawn as Normal; the tests
    // further down then need to deal with fewer cases.
    if (face == Face::Bank1 || face == Face::Bank2 || face == Face::Background) {
        face = Face::Normal;
    }
    const QRectF rf = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);

    if (kind == Kind::Icon) {
        // Title-bar buttons are bare glyphs until the pointer reaches them.
        const bool close = legend == "@close";
        // At rest the glyph is dim and has no background. Hover and press add a filled plate, in
        // the danger colour for the close button.
        QColor ink = face == Face::Disable ? kTextFaint : kTextDim;
        if (face == Face::Over || face == Face::Down) {
            const QColor fill = close ? (face == Face::Down ? kDanger.darker(130) : kDanger)
                                      : (face == Face::Down ? QColor(14, 44, 56) : QColor(40, 48, 58));
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawPath(Rounded(rf, 6));
            ink = close ? QColor(255, 255, 255) : (face == Face::Down ? kAccent : QColor(255, 255, 255));
        }
        const qreal g = std::min(r.width(), r.height());
        // An icon legend must be '@' followed by a glyph name: the first character is dropped
        // without a check, and substr(1) on an empty legend throws.
        DrawGlyph(p, QRectF(r.center().x() - g / 2.0 + 0.5, r.center().y() - g / 2.0 + 0.5, g, g),
                  legend.substr(1), ink);
        // The early return needs its own restore() to balance the save() at the top.
        p.restore();
        return;
    }

    const Tone tone = ButtonTone(kind, face);
    QPainterPath shape;
    if (kind == Kind::Slanted) {
        // A parallelogram leaning at the angle of the text the program draws on it.
        const qreal lean = rf.height() * 0.5;
        QPolygonF poly;
        // The top edge starts half a height in from the left and the bottom edge ends as far in
        // from the right. A 30 pixel button has 29 pixels between its edges, so the lean is 14.5.
        poly << QPointF(rf.left() + lean, rf.top()) << QPointF(rf.right(), rf.top())
             << QPointF(rf.right() - lean, rf.bottom()) << QPointF(rf.left(), rf.bottom());
        shape.addPolygon(poly);
        shape.closeSubpath();
    } else {
        shape = Rounded(rf, kind == Kind::Flip ? 4 : 6);
    }
    QLinearGradient fill(0, rf.top(), 0, rf.bottom());
    fill.setColorAt(0, tone.top);
    fill.setColorAt(1, tone.bottom);
    p.setBrush(fill);
    p.setPen(QPen(tone.border, 1));
    p.drawPath(shape);
    if (face == Face::Normal || face == Face::Over) {
        // The clip cuts the highlight at slanted or rounded corners. It replaces a clip set by the
        // caller, which the restore() at the end brings back.
        p.setClipPath(shape);
        p.setPen(QPen(QColor(255, 255, 255, kind == Kind::Primary ? 70 : 22), 1));
        p.drawLine(QPointF(rf.left() + 4, rf.top() + 1), QPointF(rf.right() - 4, rf.top() + 1));
        p.setClipping(false);
    }
    if (face == Face::Over && kind != Kind::Primary) {
        // Inner glow.
        p.setClipPath(shape);
        // Runs from the bottom up and is fully transparent by half the height, so the light seems
        // to come from the lower edge.
        QLinearGradient glow(0, rf.bottom(), 0, rf.top());
        glow.setColorAt(0, WithAlpha(kAccent, 70));
        glow.setColorAt(0.5, WithAlpha(kAccent, 0));
        p.fillRect(rf, glow);
        p.setClipping(false);
    }
    if (kind == Kind::Tab && face != Face::Disable) {
        // Tabs carry an accent strip at their foot; it lights up on hover and press.
        const int alpha = face == Face::Normal ? 0 : 255;
        if (alpha > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(WithAlpha(kAccent, alpha));
            p.drawRoundedRect(QRectF(rf.left() + 10, rf.bottom() - 3, rf.width() - 20, 2), 1, 1);
        }
    }
    if (kind == Kind::Slanted) {
        // Two accent stripes on the leading edge give the button its direction.
        p.setClipPath(shape);
        p.setPen(QPen(
            WithAlpha(face == Face::Disable ? kTextFaint : kAccent, face == Face::Normal ? 150 : 255), 2));
        const qreal lean = rf.height() * 0.5;
        for (int i = 0; i < 2; ++i) {
            // The stripes start 10 and 17 pixels from the right edge and shift left by the same
            // lean as the outline, so they run parallel to its sides.
            const qreal x = rf.right() - 10 - i * 7;
            p.drawLine(QPointF(x, rf.top()), QPointF(x - lean, rf.bottom()));
        }
        p.setClipping(false);
    }
    if (!legend.empty()) {
        // Pressed and sunken buttons move the legend down by one pixel, so the caption follows the
        // press.
        const QRect textRect = face == Face::Down || face == Face::Sunken ? r.translated(0, 1) : r;
        DrawLegend(p, textRect, legend, UiFont(kind == Kind::Flip ? 9 : 11, QFont::Bold), tone.text);
    }
    p.restore();
}

// Draws a text link without a background. The legend is taken literally, so a leading '@' would be
// drawn as a character.
void DrawLink(QPainter& p, const QRect& r, std::string_view legend, Face face)
{
    p.save();
    QFont font = UiFont(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    const bool lit = face == Face::Over || face == Face::Down;
    // Down is tested before lit, because lit is true for it as well and would give it the hover
    // colour.
    const QColor ink = face == Face::Disable ? kTextFaint
                       : face == Face::Down  ? kAccentDeep.lighter(130)
                       : lit                 ? kAccent
                                             : kTextDim;
    p.setFont(font);
    p.setPen(ink);
    const QString text = ToQString(legend);
    p.drawText(r, Qt::AlignCenter, text);
    if (lit) {
        // Measured with the painter's font, letter spacing included, so the underline matches the
        // width of the spaced text.
        const int w = p.fontMetrics().horizontalAdvance(text);
        p.fillRect(QRect(r.center().x() - w / 2, r.bottom() - 3, w, 1), ink);
    }
    p.restore();
}

// Any face but Disable counts as lit, Normal included. Bank2 switches the lamp to the second
// accent colour.
void DrawIndicator(QPainter& p, const QRect& r, std::string_view legend, Face face)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool lit = face != Face::Disable;
    const bool bank = legend == "@bank";
    const QColor accent = face == Face::Bank2 ? kAccent2 : kAccent;
    // The halo reaches from 1 to 12 pixels right of the edge, and the text starts at 13, so the
    // two do not overlap.
    QPointF dot(r.left() + 6.5, r.center().y() + 0.5);
    if (lit) {
        QRadialGradient halo(dot, 5.5);
        halo.setColorAt(0, WithAlpha(accent, 160));
        halo.setColorAt(1, WithAlpha(accent, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(dot, 5.5, 5.5);
    }
    p.setPen(QPen(lit ? accent.lighter(130) : QColor(48, 56, 66), 1));
    p.setBrush(lit ? accent : QColor(28, 33, 40));
    p.drawEllipse(dot, 3, 3);
    QRect text = r.adjusted(13, 0, 0, 0);
    p.setFont(UiFont(9, QFont::Bold, true));
    if (bank) {
        // Bank indicator: the active bank letter lights, the other stays dim.
        const bool second = face == Face::Bank2;
        // Taken from the font set just above; the offsets of the slash and the B depend on it.
        QFontMetrics fm(p.font());
        const int w = fm.horizontalAdvance(QStringLiteral("A"));
        p.setPen(!lit ? kTextFaint : (second ? kTextFaint : accent));
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("A"));
        p.setPen(kTextFaint);
        p.drawText(text.adjusted(w + 2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("/"));
        p.setPen(!lit ? kTextFaint : (second ? kAccent2 : kTextFaint));
        // The slash is allotted the width of an A plus one pixel: with w = 6 it starts at 8 and
        // the B at 15.
        p.drawText(text.adjusted(2 * w + 3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("B"));
    } else {
        p.setPen(lit ? kTextDim : kTextFaint);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, ToQString(legend));
    }
    p.restore();
}

} // namespace tarvelon::skingen
