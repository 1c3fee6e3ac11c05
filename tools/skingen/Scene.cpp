/*
 * Paints a complete dialog into one image. RenderScene makes a canvas of the dialog's size, paints
 * the fixed decoration, adds the page decoration for the key assignment editor, and then draws the
 * controls from the layout table in one requested face. RenderBackground and RenderButtonPicture
 * both go through it, so the resting picture and the button pictures agree pixel for pixel apart
 * from the face. Nothing is kept between calls. The decoration has its own coordinates here, which
 * have to be kept in step with the rectangles in the layout table.
 */
#include "Scene.h"

#include <algorithm>
#include <array>
#include <string>

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace tarvelon::skingen {
namespace {

using namespace palette;

// Title band heights passed to DrawWindowChrome; the main window's is 6 pixels taller than that of
// the other dialogs.
constexpr int kMainTitle = 54;
constexpr int kDialogTitle = 48;
// Encloses the whole keyboard. The lowest caps end at y = 364 and the number pad ends at x = 982,
// both inside the plate's 378 and 1000, so a layout change that moves keys outwards has to enlarge
// this as well.
const QRect kPlate(12, 62, 988, 316);
// The panel's controls run from x = 1026 to 1254, which leaves a margin of 14 pixels inside this
// card on both sides.
const QRect kLightingCard(1012, 62, 256, 438);
// Has the same numbers as the CONTROL_MASK row of the layout table; change both together.
const QRect kPageArea(16, 98, 588, 300);

QColor WithAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// QRect is built from a corner and a size here, so the numbers carry over unchanged. Its right()
// and bottom() then name the last pixel inside, one less than left + width or top + height.
QRect ToQRect(const Rect& r)
{
    return {r.left, r.top, r.width, r.height};
}

// Returns a pointer into the static layout table, so it stays valid and must not be freed. It is
// null when the dialog has no such key, and the caller has to test for that.
const Control* Find(Dialog dialog, std::string_view key)
{
    for (const Control& c : AllControls()) {
        if (c.dialog == dialog && c.key == key) {
            return &c;
        }
    }
    return nullptr;
}

// Leaves its font and pen set on the painter. Code that draws after it sets its own, or wraps its
// drawing in save and restore.
void DrawText(QPainter& p, const QRect& r, const QString& text, const QFont& font, const QColor& colour,
              int flags = Qt::AlignVCenter | Qt::AlignLeft)
{
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, flags, text);
}

void DrawDialogTitle(QPainter& p, const QRect& r, const QString& text, bool dim)
{
    // The emblem is centred vertically: in a 30-pixel-high title it starts 3 pixels down. The text
    // begins at 34, which is the emblem's 24 pixels and a gap of 10.
    DrawEmblem(p, QRectF(r.left(), r.top() + (r.height() - 24) / 2.0, 24, 24), dim ? kTextFaint : kAccent);
    QFont font = UiFont(13, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    DrawText(p, r.adjusted(34, 0, 0, 0), text, font, dim ? kTextFaint : kText);
}

// Soft band behind a hint text: a faint accent wash with a bar at its left.
void DrawHintBand(QPainter& p, const QRect& r)
{
    // The painter's state is restored at the end because this runs in the middle of page drawing,
    // and the missing pen and translucent brush must not reach what follows.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(WithAlpha(kAccent, 14));
    // The band is larger than the hint's rectangle, by 8 pixels at the sides and 4 above and
    // below, so the text does not touch its edge. The bar below uses the same offsets to line up
    // with the band's left side.
    p.drawRoundedRect(QRectF(r).adjusted(-8, -4, 8, 4), 5, 5);
    p.setBrush(WithAlpha(kAccent, 200));
    p.drawRoundedRect(QRectF(r.left() - 8, r.top() - 4, 3, r.height() + 8), 1.5, 1.5);
    p.restore();
}

// ---------------------------------------------------------------- main window

void DrawMainChrome(QPainter& p, QSize size)
{
    // The chrome is the bottom layer; everything after this is painted over it.
    DrawWindowChrome(p, size, kMainTitle);
    // Brand.
    DrawEmblem(p, QRectF(20, 13, 28, 28), kAccent);
    DrawText(p, QRect(58, 10, 200, 34), QStringLiteral("TARVELON"), BrandFont(20), kText);
    p.fillRect(QRect(206, 19, 1, 16), kLine);
    QFont model = UiFont(10, QFont::Bold);
    model.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    DrawText(p, QRect(218, 10, 200, 34), QStringLiteral("NIVORA-X1"), model, kTextDim);

    // Keyboard plate with its RGB underglow showing through the gaps.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient plate(0, kPlate.top(), 0, kPlate.bottom());
    plate.setColorAt(0, QColor(28, 33, 40));
    plate.setColorAt(1, QColor(16, 19, 23));
    p.setPen(QPen(QColor(6, 8, 10), 1));
    p.setBrush(plate);
    // Two nested outlines make the bevel: a dark one on the edge, then a faint light one a pixel
    // further in with a radius smaller by 1, so the corners stay parallel.
    p.drawRoundedRect(QRectF(kPlate).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.setPen(QPen(QColor(255, 255, 255, 16), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(kPlate).adjusted(1.5, 1.5, -1.5, -1.5), 9, 9);
    // The recess under the keys. It starts 4 pixels left of and 4 pixels above the first G key,
    // and ends 6 pixels below the lowest caps.
    const QRect deck(22, 104, 968, 266);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(8, 10, 13));
    p.drawRoundedRect(QRectF(deck), 6, 6);
    // The deck is filled three times with the same shape: an opaque dark base, this translucent
    // colour wash, and a dark veil. The order matters, since the veil has to dim the wash and not
    // the reverse.
    QLinearGradient glow(deck.left(), 0, deck.right(), 0);
    glow.setColorAt(0.0, QColor(24, 210, 255, 52));
    glow.setColorAt(0.45, QColor(40, 120, 255, 44));
    glow.setColorAt(0.8, QColor(150, 70, 255, 40));
    glow.setColorAt(1.0, QColor(255, 90, 160, 36));
    p.setBrush(glow);
    p.drawRoundedRect(QRectF(deck), 6, 6);
    // The light is strongest at the front edge, where it spills from under the caps.
    QLinearGradient fade(0, deck.top(), 0, deck.bottom());
    // The veil's alpha falls from 120 at the back to 30 at 60 percent of the depth and 0 at the
    // front, so the wash is left undimmed at the front edge.
    fade.setColorAt(0, QColor(8, 10, 13, 120));
    fade.setColorAt(0.6, QColor(8, 10, 13, 30));
    fade.setColorAt(1, QColor(8, 10, 13, 0));
    p.setBrush(fade);
    p.drawRoundedRect(QRectF(deck), 6, 6);
    p.restore();
    // Top strip of the board: engraved model name above the navigation keys.
    QFont engraved = UiFont(9, QFont::Bold);
    engraved.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    // Its left edge is that of the Ins key, 86 + 61 * 10 = 696, so it has to move if the
    // navigation block does.
    DrawText(p, QRect(696, 75, 120, 22), QStringLiteral("NIVORA"), engraved, QColor(70, 80, 92),
             Qt::AlignCenter);
    DrawText(p, QRect(430, 75, 240, 22), QStringLiteral("104 KEY RGB"), UiFont(9, QFont::Normal),
             QColor(58, 66, 77), Qt::AlignCenter);

    // Footer.
    DrawDivider(p, 12, 1000, 446);
    // Lighting panel.
    DrawCard(p, kLightingCard);
    // The dividers run in gaps between rows of the panel. The last user colour box ends at 362 and
    // the R, G and B fields span 382 to 408, which leaves room for the lines at 370 and 414.
    DrawDivider(p, 1026, 1254, 110);
    DrawDivider(p, 1026, 1254, 370);
    DrawDivider(p, 1026, 1254, 414);
    const std::array<std::pair<const char*, QColor>, 3> rgb{
        {{"R", QColor(255, 92, 92)}, {"G", QColor(80, 220, 120)}, {"B", QColor(80, 150, 255)}}};
    // Each letter box is 12 pixels wide and ends 2 pixels before its field: 1026 + 12 = 1038
    // against COLOR_R at 1040. The letters are painted here because DrawControl does not pass a
    // field's legend on.
    const std::array<int, 3> rgbX{1026, 1108, 1184};
    for (int i = 0; i < 3; ++i) {
        DrawText(p, QRect(rgbX[i], 382, 12, 26), QString::fromLatin1(rgb[i].first), UiFont(11, QFont::Bold),
                 rgb[i].second, Qt::AlignCenter);
    }
}

// ------------------------------------------------------------ other dialogs

void DrawCompositeChrome(QPainter& p, QSize size)
{
    // No title is drawn here, unlike in the three dialogs below. This dialog's heading depends on
    // the page and face, so it comes from the "@title" control.
    DrawWindowChrome(p, size, kDialogTitle);
    DrawCard(p, kPageArea, 8);
    DrawDivider(p, 16, 604, 402);
}

void DrawProfileChrome(QPainter& p, QSize size)
{
    DrawWindowChrome(p, size, kDialogTitle);
    DrawDialogTitle(p, QRect(16, 10, 300, 30), QStringLiteral("PROFILE MANAGER"), false);
    // The line sits between the button row ending at 310 and the closing row starting at 318.
    DrawDivider(p, 20, 500, 314);
}

void DrawAutoSwitchChrome(QPainter& p, QSize size)
{
    DrawWindowChrome(p, size, kDialogTitle);
    DrawDialogTitle(p, QRect(16, 10, 360, 30), QStringLiteral("AUTOMATIC SWITCHING"), false);
    // Lies between the default-slot row, which ends at 352, and the buttons at 370.
    DrawDivider(p, 20, 500, 362);
}

void DrawUpdateChrome(QPainter& p, QSize size)
{
    DrawWindowChrome(p, size, kDialogTitle);
    DrawDialogTitle(p, QRect(16, 10, 300, 30), QStringLiteral("FIRMWARE UPDATE"), false);
    // Three steps without words: pick the package, the keyboard restarts into
    // its update mode, the package flashes it.
    const std::array<const char*, 3> glyphs{"load", "keyboard", "up"};
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < 3; ++i) {
        // Centres at x = 90, 230 and 370. The first two steps also draw the dashed link to the
        // next one, before their own circle.
        const QPointF c(90 + i * 140, 140);
        if (i < 2) {
            QLinearGradient line(c.x() + 22, 0, c.x() + 118, 0);
            line.setColorAt(0, WithAlpha(kAccent, 160));
            line.setColorAt(1, WithAlpha(kAccent, 40));
            p.setPen(QPen(QBrush(line), 1.5, Qt::DashLine));
            // The link keeps 4 pixels away from both circles: it starts 24 pixels from this centre
            // and ends 140 - 116 = 24 pixels before the next, while the circles have radius 20.
            p.drawLine(QPointF(c.x() + 24, c.y()), QPointF(c.x() + 116, c.y()));
        }
        p.setPen(QPen(WithAlpha(kAccent, 200), 1.5));
        p.setBrush(QColor(16, 30, 38));
        p.drawEllipse(c, 20, 20);
        DrawGlyph(p, QRectF(c.x() - 16, c.y() - 16, 32, 32), glyphs[i], kAccent);
        p.setPen(kTextFaint);
        p.setFont(UiFont(9, QFont::Bold));
        p.drawText(QRectF(c.x() - 20, c.y() + 20, 40, 14), Qt::AlignCenter, QString::number(i + 1));
    }
    p.restore();
}

// Page content of the key assignment editor; the page picture button covers
// the whole page area, so each page picture carries its own decoration.
void DrawPage(QPainter& p, Page page)
{
    // RenderBackground passes no page, so its picture keeps the page area as a bare card.
    if (page == Page::None) {
        return;
    }
    // The band's position is read from the layout table, so it follows the hint label; if the key
    // is absent, no band is drawn.
    auto hint = [&](std::string_view key) {
        if (const Control* c = Find(Dialog::Composite, key)) {
            DrawHintBand(p, ToQRect(c->rect));
        }
    };
    // At an alpha of 34 out of 255 these large glyphs are a watermark. They are painted before the
    // controls, which then cover them where they overlap.
    auto ghost = [&](const char* glyph, QRectF r) { DrawGlyph(p, r, glyph, WithAlpha(kAccent, 34)); };
    switch (page) {
    case Page::Key:
        hint("KEY_SETTING");
        ghost("keyboard", QRectF(420, 180, 160, 140));
        break;
    case Page::Macro:
        break;
    case Page::MacroEdit:
        // In macro-edit mode the editor's hint label tells how to build a macro.
        hint("KEY_SETTING");
        break;
    case Page::Media:
        hint("MEDIA_SETTING_TISHI");
        ghost("prev", QRectF(96, 200, 96, 96));
        ghost("play", QRectF(216, 200, 96, 96));
        ghost("next", QRectF(336, 200, 96, 96));
        ghost("volume", QRectF(456, 200, 96, 96));
        break;
    case Page::Function:
        hint("FUNCTION_KEY_SETTING_TISHI");
        ghost("fn", QRectF(250, 190, 120, 120));
        break;
    case Page::None:
        break;
    }
}

// Tells which group of controls belongs to a page. Both macro pages use the same group, so their
// pictures differ in the hint band and the title but not in the page's own controls.
Pane PaneOf(Page page)
{
    switch (page) {
    case Page::Key:
        return Pane::KeyPage;
    case Page::Macro:
    case Page::MacroEdit:
        return Pane::MacroPage;
    case Page::Media:
        return Pane::MediaPage;
    case Page::Function:
        return Pane::FunctionPage;
    case Page::None:
        break;
    }
    // Reached with Page::None. RenderScene tests for that page itself and does not depend on this
    // value.
    return Pane::All;
}

std::string BankLegend(const Control& c, Face face)
{
    // The second bank holds G-key slots 9-17, shown as G10-G18.
    if (face == Face::Bank2 && c.key.starts_with("FUNC_G")) {
        // Takes the slot from the last character of the key: FUNC_G3 gives 3 + 9, so the cap reads
        // G12. This works because the G keys in the table end in a single digit, 1 to 9.
        return "G" + std::to_string(c.key.back() - '0' + 9);
    }
    return std::string(c.legend);
}

// Draws one control in the requested face, choosing the drawing routine by its kind. The page
// matters only for the title; leaving out controls of other pages is the caller's job.
void DrawControl(QPainter& p, const Control& c, Face face, Page page)
{
    const QRect r = ToQRect(c.rect);
    const QColor accent = face == Face::Bank2 ? kAccent2 : kAccent;
    switch (c.kind) {
    case Kind::Keycap:
        // A resting picture shows the caps in their normal face, and an indicator is shown as
        // disabled there, so those two kinds replace Face::Background before drawing. The other
        // routines that take a face receive it as it is.
        DrawKeycap(p, r, BankLegend(c, face), face == Face::Background ? Face::Normal : face, accent);
        break;
    case Kind::Button:
    case Kind::Primary:
    case Kind::Tab:
    case Kind::Icon:
    case Kind::Slanted:
    case Kind::Flip:
        // The table's legend for this row is not used; the text comes from here, so editing the
        // row does not change the picture.
        if (c.key == "FLIP_0") {
            // A caption plate, never pressed: engraved text only.
            QFont font = UiFont(9, QFont::Bold);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
            DrawText(p, r, QStringLiteral("F1-F4"), font,
                     face == Face::Disable ? QColor(70, 80, 92) : kTextDim, Qt::AlignCenter);
        } else {
            DrawButton(p, r, c.legend, c.kind, face);
        }
        break;
    case Kind::Link:
        DrawLink(p, r, c.legend, face);
        break;
    case Kind::Indicator:
        DrawIndicator(p, r, c.legend, face == Face::Background ? Face::Disable : face);
        break;
    case Kind::Well:
        // Wells ignore the face and look the same in every picture, so a button picture holds the
        // same field as the background does.
        DrawWell(p, r);
        break;
    case Kind::Label:
        if (c.legend == "@title") {
            // The disabled face counts as macro mode, so that picture carries the dimmed macro
            // heading whatever page was requested. With other faces the page decides.
            const bool macroMode = page == Page::MacroEdit || face == Face::Disable;
            DrawDialogTitle(p, r,
                            macroMode ? QStringLiteral("MACRO EDITOR") : QStringLiteral("KEY ASSIGNMENT"),
                            face == Face::Disable);
        }
        break;
    case Kind::Widget:
    case Kind::Picture:
    case Kind::Hidden:
    // These kinds leave the decoration untouched. PanelArt relies on it for the pictures and
    // arrows: it copies the bare surface under them and paints their states on top.
    case Kind::Sprite:
        break;
    }
}

} // namespace

// Decoration first, controls second, in table order, so a later row covers an earlier one where
// rectangles overlap.
QImage RenderScene(Dialog dialog, Face face, Page page, qreal scale)
{
    // The canvas has the size given in the dialog table. Rectangles in the layout table are
    // relative to the dialog's top left corner, so they need no offset here.
    const DialogInfo& info = InfoOf(dialog);
    const QSize size(info.width, info.height);
    QImage image = Canvas(size, QImage::Format_RGB32, scale);
    QPainter p(&image);
    switch (dialog) {
    case Dialog::Main:
        DrawMainChrome(p, size);
        break;
    case Dialog::Composite:
        DrawCompositeChrome(p, size);
        DrawPage(p, page);
        break;
    case Dialog::Profile:
        DrawProfileChrome(p, size);
        break;
    case Dialog::Update:
        DrawUpdateChrome(p, size);
        break;
    case Dialog::AutoSwitch:
        DrawAutoSwitchChrome(p, size);
        break;
    }
    for (const Control& c : AllControls()) {
        // Controls common to all pages are drawn in every case, and page controls only when that
        // page is requested. Without a page, the editor's page controls are left out.
        if (c.dialog == dialog && (c.pane == Pane::All || (page != Page::None && c.pane == PaneOf(page)))) {
            DrawControl(p, c, face, page);
        }
    }
    return image;
}

QImage RenderBackground(Dialog dialog, qreal scale)
{
    // Face::Background is a face of its own: some control kinds turn it into another one in
    // DrawControl, so it cannot simply be replaced by Face::Normal.
    return RenderScene(dialog, Face::Background, Page::None, scale);
}

QImage RenderButtonPicture(Dialog dialog, Face face, Page page, qreal scale)
{
    const QImage scene = RenderScene(dialog, face, page, scale);
    QImage shifted = Canvas(LogicalSize(scene), QImage::Format_RGB32, scale);
    // After the shift, the last column and the bottom row are not covered by the scene, so they
    // are filled beforehand with a defined colour.
    shifted.fill(palette::kOutside);
    QPainter p(&shifted);
    // The offset is in logical pixels, which makes it two device pixels at scale 2. A button at
    // (740, 456) ends up at (739, 455), while the scene's first row and column fall off the edge.
    p.drawImage(QPoint(-1, -1), scene);
    return shifted;
}

} // namespace tarvelon::skingen
