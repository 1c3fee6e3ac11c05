/*
 * Paints the small pictures that lie on top of a finished dialog image. A picture starts as a copy
 * of the background patch under its control, found by key in the layout table, and one drawing
 * helper then paints the control's state over it. PanelBitmaps runs those helpers over the main
 * window's panel, ArrowSprite works from the main scene instead, and the tray icons start from a
 * transparent canvas. The helpers share no state and draw in logical pixels, with the density
 * carried by the image's device pixel ratio. The background therefore has to be rendered first,
 * from the same layout table.
 */
#include "PanelArt.h"

#include "AppIcon.h"
#include "SkinLayout.h"
#include "Theme.h"

#include <array>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace tarvelon::skingen {
namespace {

using namespace palette;

// Replaces the alpha rather than scaling it, so a translucent colour passed in loses its old
// value. The colour is taken by value, which leaves the palette constants untouched.
QColor WithAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// Looks up a main window control by its exact key. Other dialogs reuse some keys, such as
// CONTROL_OK, so the dialog is compared as well; the first matching row wins.
Rect RectOf(std::string_view key)
{
    for (const Control& c : AllControls()) {
        if (c.dialog == Dialog::Main && c.key == key) {
            return c.rect;
        }
    }
    // An unknown key ends here with a default rectangle and no error, so a key renamed in the
    // layout table has to be renamed in this file too.
    return {};
}

// Cuts out the piece of background under a control, as the opaque base the helpers paint on. The
// rectangle is in logical pixels and is converted to the image's own pixels before the copy.
QImage Backdrop(const QImage& background, const Rect& r)
{
    QImage part = background.copy(DeviceRect(background, QRect(r.left, r.top, r.width, r.height)))
                      .convertToFormat(QImage::Format_RGB32);
    // With the ratio set, a painter on the copy works in logical units. At ratio 2 the 228 x 26
    // light slider is 456 x 52 device pixels, yet the code below still draws it as 228 x 26.
    part.setDevicePixelRatio(background.devicePixelRatio());
    return part;
}

// Slider at position 0-4: track, lit part up to the thumb, ticks and the thumb.
QImage Slider(const QImage& background, const Rect& r, int position, const QColor& from, const QColor& to)
{
    QImage img = Backdrop(background, r);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The padding of 13 keeps the 12-pixel halo inside the picture at both ends: at position 0 it
    // reaches from x = 1 to x = 25.
    const qreal pad = 13.0, cy = r.height / 2.0;
    const qreal span = r.width - 2 * pad;
    // Four equal steps lie between the five positions. For a width of 228 the span is 202, so
    // position 3 puts the thumb at 13 + 202 * 3 / 4 = 164.5.
    const qreal x = pad + span * position / 4.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(8, 10, 13));
    // The groove runs 3 pixels past the end positions, the same as its corner radius, so the first
    // and last ticks sit at the centres of its round ends.
    p.drawRoundedRect(QRectF(pad - 3, cy - 3, span + 6, 6), 3, 3);
    for (int i = 0; i <= 4; ++i) {
        const qreal tx = pad + span * i / 4.0;
        p.setBrush(i <= position ? WithAlpha(QColor(255, 255, 255), 170) : QColor(52, 60, 71));
        p.drawEllipse(QPointF(tx, cy), 1.6, 1.6);
    }
    // The gradient covers the whole span and not just the lit length, so a given x has the same
    // colour at every position and the full end colour shows only at position 4.
    QLinearGradient lit(pad, 0, pad + span, 0);
    lit.setColorAt(0, from);
    lit.setColorAt(1, to);
    p.setBrush(lit);
    // At position 0 this is still 6 pixels wide, a small round end that the thumb covers
    // completely.
    p.drawRoundedRect(QRectF(pad - 3, cy - 3, x - pad + 6, 6), 3, 3);
    // The lit bar has just covered the ticks up to the thumb, so they are drawn again on top of
    // it. Moving this loop before the bar would hide them.
    for (int i = 0; i <= position; ++i) {
        p.setBrush(WithAlpha(QColor(255, 255, 255), 200));
        p.drawEllipse(QPointF(pad + span * i / 4.0, cy), 1.3, 1.3);
    }
    // The halo fades to alpha 0 exactly at the radius of the circle it fills, which leaves no
    // visible rim.
    QRadialGradient halo(QPointF(x, cy), 12);
    halo.setColorAt(0, WithAlpha(kAccent, 110));
    halo.setColorAt(1, WithAlpha(kAccent, 0));
    p.setBrush(halo);
    p.drawEllipse(QPointF(x, cy), 12, 12);
    // The thumb has radius 7 and a 2-pixel outline, so it reaches 8 pixels from the centre; the
    // gradient spans that same height.
    QLinearGradient knob(0, cy - 8, 0, cy + 8);
    knob.setColorAt(0, QColor(250, 252, 255));
    knob.setColorAt(1, QColor(196, 206, 218));
    p.setPen(QPen(kAccent, 2));
    p.setBrush(knob);
    p.drawEllipse(QPointF(x, cy), 7, 7);
    return img;
}

// Tile behind a clickable picture, lit when chosen.
void Tile(QPainter& p, const QRectF& r, bool chosen)
{
    // Antialiasing stays switched on for the caller. Direction, Multicolour and ColourChoice do
    // not set it themselves, so they depend on calling this before they draw their own shapes. The
    // tile's brush and pen stay set too, and callers choose new ones.
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient fill(0, r.top(), 0, r.bottom());
    fill.setColorAt(0, chosen ? QColor(14, 46, 60) : QColor(36, 43, 52));
    fill.setColorAt(1, chosen ? QColor(10, 34, 44) : QColor(26, 31, 38));
    p.setBrush(fill);
    p.setPen(QPen(chosen ? kAccent : QColor(54, 63, 75), 1));
    // Moving the edges in by half a pixel centres the 1-pixel outline on a pixel row, so it comes
    // out sharp at density 1 and is not cut off at the picture's border.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// Direction picture: arrows spreading out from the centre, or closing in.
QImage Direction(const QImage& background, const Rect& r, bool outward, bool chosen)
{
    QImage img = Backdrop(background, r);
    QPainter p(&img);
    Tile(p, QRectF(0, 0, r.width, r.height), chosen);
    // The dot and the chevrons share one ink, so the chosen state changes the tile and the arrows
    // together.
    const QColor ink = chosen ? kAccent : kTextDim;
    const QPointF c(r.width / 2.0, r.height / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(c, 3.5, 3.5);
    // The left and right halves are mirror images: side only flips the sign of the x offsets from
    // the centre.
    for (int side : {-1, 1}) {
        for (int ring = 0; ring < 2; ++ring) {
            // The arms stand 14 and 26 pixels from the centre. Spreading puts the tips at 19 and
            // 31, closing puts them at 9 and 21, which fits the 55 pixels available on either side
            // of a 110-pixel-wide picture.
            const qreal d = 14 + ring * 12;
            // The tip lies further out than the arms when spreading, further in when closing.
            const qreal tip = outward ? d + 5 : d - 5;
            QPolygonF chevron;
            chevron << QPointF(c.x() + side * d, c.y() - 6) << QPointF(c.x() + side * tip, c.y())
                    << QPointF(c.x() + side * d, c.y() + 6);
            p.setBrush(Qt::NoBrush);
            // The outer chevron is fainter than the inner one, so the arrows fade away from the
            // centre in both directions.
            p.setPen(
                QPen(WithAlpha(ink, ring == 0 ? 255 : 150), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(chevron);
        }
    }
    return img;
}

// Horizontal six-colour gradient from x1 to x2. Both are coordinates in the picture being painted,
// so they have to be the edges of the shape that will be filled.
QLinearGradient Rainbow(qreal x1, qreal x2, int alpha)
{
    QLinearGradient g(x1, 0, x2, 0);
    const std::array<QColor, 6> stops{QColor(255, 60, 60),  QColor(255, 200, 40), QColor(60, 220, 90),
                                      QColor(30, 200, 255), QColor(80, 90, 255),  QColor(220, 70, 255)};
    for (size_t i = 0; i < stops.size(); ++i) {
        // Spaces the stops evenly at 0, 0.2, 0.4, 0.6, 0.8 and 1. The cast makes this a
        // floating-point division; with integers, all stops but the last would fall on 0.
        g.setColorAt(static_cast<qreal>(i) / (stops.size() - 1), WithAlpha(stops[i], alpha));
    }
    return g;
}

// Multicolour toggle: a rainbow bar that is grey while off.
QImage Multicolour(const QImage& background, const Rect& r, bool on)
{
    QImage img = Backdrop(background, r);
    QPainter p(&img);
    Tile(p, QRectF(0, 0, r.width, r.height), on);
    // The 44 pixels taken off the width leave room for the box at the right. In a 110-pixel
    // picture the bar runs from 12 to 78 and the box from 85 to 99.
    const QRectF bar(12, r.height / 2.0 - 4, r.width - 44, 8);
    p.setPen(Qt::NoPen);
    if (on) {
        p.setBrush(Rainbow(bar.left(), bar.right(), 255));
    } else {
        QLinearGradient grey(bar.left(), 0, bar.right(), 0);
        grey.setColorAt(0, QColor(70, 78, 88));
        grey.setColorAt(1, QColor(46, 52, 60));
        p.setBrush(grey);
    }
    p.drawRoundedRect(bar, 4, 4);
    // Check or empty box at the right.
    const QRectF box(r.width - 25, r.height / 2.0 - 7, 14, 14);
    // The box is filled with the accent while on, which is why the tick below uses a nearly black
    // ink instead of a light one.
    p.setBrush(on ? kAccent : QColor(12, 15, 19));
    p.setPen(QPen(on ? kAccent : QColor(70, 80, 92), 1));
    p.drawRoundedRect(box, 3, 3);
    if (on) {
        p.setPen(QPen(QColor(4, 20, 28), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF tick;
        // Three points relative to the box. For a 110 x 28 picture they are (88.5, 14), (91, 17.5)
        // and (96, 10.5), a short stroke down and a longer one up.
        tick << QPointF(box.left() + 3.5, box.center().y()) << QPointF(box.left() + 6, box.bottom() - 3.5)
             << QPointF(box.right() - 3, box.top() + 3.5);
        p.drawPolyline(tick);
    }
    return img;
}

// Draws one colour swatch in its chosen or resting state: tile, glow, ball and, if chosen, a tick.
// The layers go from back to front, so their order matters.
QImage ColourChoice(const QImage& background, const Rect& r, const QColor& colour, bool chosen)
{
    QImage img = Backdrop(background, r);
    QPainter p(&img);
    Tile(p, QRectF(0, 0, r.width, r.height), chosen);
    const QPointF c(r.width / 2.0, r.height / 2.0);
    // The glow is drawn in both states, but weaker at rest. In the 51 x 44 swatch its radius of 18
    // stays clear of the tile's edges.
    QRadialGradient glow(c, 18);
    glow.setColorAt(0, WithAlpha(colour, chosen ? 120 : 40));
    glow.setColorAt(1, WithAlpha(colour, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, 18, 18);
    // Setting the highlight 3 pixels up and left of the middle makes the disc look like a ball lit
    // from there. Beyond the gradient's radius of 12 the plain colour continues to the rim.
    QRadialGradient ball(QPointF(c.x() - 3, c.y() - 3), 12);
    ball.setColorAt(0, colour.lighter(140));
    ball.setColorAt(1, colour);
    p.setBrush(ball);
    // The resting outline is a darker shade of the swatch's own colour, while the chosen one is
    // white and twice as thick, so it stands out on each of the four colours.
    p.setPen(QPen(chosen ? QColor(255, 255, 255) : colour.darker(160), chosen ? 2 : 1));
    p.drawEllipse(c, 10, 10);
    if (chosen) {
        p.setPen(QPen(QColor(255, 255, 255), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPolygonF tick;
        tick << QPointF(c.x() - 4, c.y()) << QPointF(c.x() - 1, c.y() + 3)
             << QPointF(c.x() + 4.5, c.y() - 3.5);
        p.drawPolyline(tick);
    }
    return img;
}

// Lighting switch: a toggle, knob right and lit while on.
QImage Switch(const QImage& background, const Rect& r, bool on)
{
    QImage img = Backdrop(background, r);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // In the 56 x 28 lamp picture the track is 48 x 20 with 4 pixels free on each side, exactly
    // the margin the glow below fills when the switch is on.
    const QRectF track(4, r.height / 2.0 - 10, r.width - 8, 20);
    if (on) {
        QRadialGradient glow(track.center(), track.width() * 0.7);
        glow.setColorAt(0, WithAlpha(kAccent, 70));
        glow.setColorAt(1, WithAlpha(kAccent, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawRoundedRect(track.adjusted(-4, -4, 4, 4), 14, 14);
    }
    QLinearGradient fill(0, track.top(), 0, track.bottom());
    fill.setColorAt(0, on ? QColor(20, 180, 230) : QColor(10, 13, 17));
    fill.setColorAt(1, on ? QColor(24, 214, 255) : QColor(22, 27, 33));
    p.setBrush(fill);
    p.setPen(QPen(on ? QColor(110, 232, 255) : QColor(54, 63, 75), 1));
    p.drawRoundedRect(track, 10, 10);
    // The knob's centre is 10 pixels from the track's end, the radius of the round end, so the
    // knob is concentric with it. For a 56-pixel picture that is x = 42 when on and x = 14 when
    // off.
    const QPointF knob(on ? track.right() - 10 : track.left() + 10, track.center().y());
    QLinearGradient k(0, knob.y() - 8, 0, knob.y() + 8);
    k.setColorAt(0, on ? QColor(255, 255, 255) : QColor(120, 130, 142));
    k.setColorAt(1, on ? QColor(210, 240, 250) : QColor(84, 92, 104));
    p.setBrush(k);
    p.setPen(Qt::NoPen);
    p.drawEllipse(knob, 7.5, 7.5);
    return img;
}

// Busy frame n of 10: ten segments on a ring, the head bright with a fading tail.
QImage BusyFrame(const QImage& background, const Rect& r, int n)
{
    QImage img = Backdrop(background, r);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF c(r.width / 2.0, r.height / 2.0);
    // The segments lie between two radii measured from the width. The 28-pixel busy picture gives
    // 12 for the outer and 7 for the inner one.
    const qreal outer = r.width / 2.0 - 2, inner = outer - 5;
    for (int i = 0; i < 10; ++i) {
        // Counts how many steps segment i lies behind the head. Adding 10 keeps the value positive
        // before the remainder: for n = 2 and i = 9 it is (2 - 9 + 10) % 10 = 3.
        const int age = (n - i + 10) % 10;
        // Ages 0 to 4 give alphas 255, 205, 155, 105 and 55; the older half of the ring stays at a
        // faint 30, so the complete circle remains visible.
        const int alpha = age < 5 ? 255 - age * 50 : 30;
        // Subtracting 90 degrees puts segment 0 at the top. As y grows downwards, larger angles go
        // clockwise, so the head turns clockwise from frame to frame, and frame 0 follows frame 9
        // without a jump.
        const qreal a = (i * 36.0 - 90.0) * M_PI / 180.0;
        p.setPen(QPen(WithAlpha(kAccent, alpha), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() + inner * std::cos(a), c.y() + inner * std::sin(a)),
                   QPointF(c.x() + outer * std::cos(a), c.y() + outer * std::sin(a)));
    }
    return img;
}

// Tray icons: the emblem fills the icon; a dark disc behind keeps it readable
// on light and dark panels alike. A badge marks the states.
QImage TrayIcon(const QColor& accent, bool withBadge, const QColor& badge, qreal scale = 1)
{
    const int size = 64;
    QImage img = Canvas(QSize(size, size), QImage::Format_ARGB32_Premultiplied, scale);
    // The corners outside the disc have to be transparent, because the panel shows through there.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(14, 17, 21, 235));
    p.drawEllipse(QRectF(s * 0.02, s * 0.02, s * 0.96, s * 0.96));
    DrawEmblem(p, QRectF(s * 0.14, s * 0.12, s * 0.72, s * 0.76), accent);
    if (withBadge) {
        // Sizes are fractions of the 64-pixel icon. The badge is centred at 49.92 with a radius of
        // 9.6, and its 3.2-pixel ring in the disc's dark tone separates it from the emblem
        // beneath.
        const QPointF c(s * 0.78, s * 0.78);
        p.setPen(QPen(QColor(14, 17, 21), s * 0.05));
        p.setBrush(badge);
        p.drawEllipse(c, s * 0.15, s * 0.15);
    }
    return img;
}

} // namespace

// Builds the panel's pictures in a fixed order, one for each control state. Positions come from
// the layout table, so moving a control there moves the patch that is copied here too; the file
// names are set here.
std::vector<NamedImage> PanelBitmaps(const QImage& background)
{
    std::vector<NamedImage> out;
    const Rect light = RectOf("CONTROL_LightSlider");
    const Rect speed = RectOf("CONTROL_SpeedSlider");
    for (int i = 0; i < 5; ++i) {
        out.push_back({std::to_string(i) + ".bmp", Slider(background, light, i, kAccentDeep, kAccent)});
    }
    for (int i = 0; i < 5; ++i) {
        // The second slider continues the numbering: its position 0 is 5.bmp and its position 4 is
        // 9.bmp.
        out.push_back({std::to_string(5 + i) + ".bmp",
                       Slider(background, speed, i, QColor(120, 80, 255), QColor(255, 90, 170))});
    }
    const Rect spread = RectOf("CONTROL_BLFXLStaPic");
    const Rect gather = RectOf("CONTROL_BLFXRStaPic");
    out.push_back({"kuosan.bmp", Direction(background, spread, true, false)});
    out.push_back({"kuosandown.bmp", Direction(background, spread, true, true)});
    out.push_back({"julong.bmp", Direction(background, gather, false, false)});
    out.push_back({"julongdown.bmp", Direction(background, gather, false, true)});
    // The two multicolour pictures share a place, so one pair serves both.
    const Rect multi = RectOf("CONTROL_FYSJSStaPic");
    // This relies on CONTROL_FYSJSStaPic and CONTROL_HXsjsStaPic having equal rectangles in the
    // layout table. If one is moved alone, the shared pair no longer matches the background under
    // the other.
    out.push_back({"sjsup.bmp", Multicolour(background, multi, false)});
    out.push_back({"sjsdown.bmp", Multicolour(background, multi, true)});
    const std::array<std::pair<const char*, QColor>, 4> colours{{{"hong", QColor(255, 52, 52)},
                                                                 {"huang", QColor(255, 204, 0)},
                                                                 {"lv", QColor(40, 214, 90)},
                                                                 {"lan", QColor(40, 120, 255)}}};
    // Matched with the colours above by index, so both arrays must keep the same order and length;
    // the first entry joins hong.bmp with CONTROL_HONGPIC.
    const std::array<std::string_view, 4> keys{"CONTROL_HONGPIC", "CONTROL_HUANGPIC", "CONTROL_LVPIC",
                                               "CONTROL_LANPIC"};
    for (size_t i = 0; i < colours.size(); ++i) {
        const Rect r = RectOf(keys[i]);
        out.push_back(
            {std::string(colours[i].first) + ".bmp", ColourChoice(background, r, colours[i].second, false)});
        out.push_back(
            {std::string(colours[i].first) + "ok.bmp", ColourChoice(background, r, colours[i].second, true)});
    }
    const Rect lamp = RectOf("CONTROL_DengStaPic");
    out.push_back({"dengup.bmp", Switch(background, lamp, false)});
    out.push_back({"dengdown.bmp", Switch(background, lamp, true)});
    const Rect busy = RectOf("CONTROL_BUSY");
    for (int i = 0; i < 10; ++i) {
        // File numbers start at 1 while frames start at 0, so jdt1.bmp holds frame 0 and jdt10.bmp
        // holds frame 9.
        out.push_back({"jdt" + std::to_string(i + 1) + ".bmp", BusyFrame(background, busy, i)});
    }
    return out;
}

// Lays the arrow frames out on one sheet, with the matching piece of the main scene behind each.
// The sheet takes the scene's density, so the background pieces are not resampled to a different
// one.
QImage ArrowSprite(const QImage& mainScene)
{
    QImage sprite = Canvas(QSize(kArrowSpriteWidth, kArrowSpriteHeight), QImage::Format_RGB32,
                           mainScene.devicePixelRatio());
    QPainter p(&sprite);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const SpriteFrame& frame : ArrowFrames()) {
        const Rect place = RectOf(frame.left ? "LEFT_ARROW" : "RIGHT_ARROW");
        // The cell around the frame shows what lies around the arrow on screen,
        // so a face taken a pixel off still blends in.
        const int cellLeft = (frame.rect.left / 40) * 40;
        const int cellTop = (frame.rect.top / 20) * 20;
        // Offset from sheet to screen. For UP_ARROW_LEFT1 at (21, 1) and LEFT_ARROW at (148, 79)
        // it is 128 across and 79 down, so sheet point (20, 0) shows screen point (148, 79), and
        // the 40 x 20 cell is filled from screen (128, 79).
        const int dx = place.left - (frame.rect.left - 1);
        const int dy = place.top - (frame.rect.top - 1);
        p.drawImage(QRectF(cellLeft, cellTop, 40, 20), mainScene,
                    DeviceRect(mainScene, QRect(cellLeft + dx, cellTop + dy, 40, 20)));
        // The glyph sits one pixel up and left of the frame's rectangle, matching the offset used
        // for the background above. The two have to change together.
        const QRectF glyph(frame.rect.left - 1, frame.rect.top - 1, frame.rect.width, frame.rect.height);
        DrawGlyph(p, glyph.adjusted(-1, 0, 1, 0), frame.up ? "up" : "down", frame.up ? kAccent2 : kAccent);
    }
    return sprite;
}

// The tray pictures differ in emblem colour and badge. The middle one has no badge, so its empty
// badge colour is not used.
std::vector<NamedImage> TrayIcons(qreal scale)
{
    return {
        {"icon128.png", TrayIcon(QColor(120, 130, 142), true, QColor(110, 118, 128), scale)},
        {"icon141.png", TrayIcon(kAccent, false, {}, scale)},
        {"icon142.png", TrayIcon(kAccent2, true, kAccent2, scale)},
    };
}

// The tray pictures are made at density 1 here, and the application icon is drawn afresh at 256
// and 512 pixels rather than enlarged from one size.
std::vector<NamedImage> Icons()
{
    std::vector<NamedImage> icons = TrayIcons(1);
    icons.push_back({"tarvelon.png", AppIcon(256, kAccent)});
    icons.push_back({"tarvelon_512.png", AppIcon(512, kAccent)});
    return icons;
}

} // namespace tarvelon::skingen
