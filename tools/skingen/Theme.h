// The look of the skin: palette, fonts and the drawing of each kind of face.
#pragma once

#include "SkinLayout.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRect>

namespace tarvelon::skingen {

// Which picture is being drawn. Background shows every button at rest; the
// four states are the full-dialog button pictures; Bank1/Bank2 are the pair
// faces of the main window (first and second G-key bank).
// Sunken serves dialogs whose pressed picture is also their disabled one: an
// inset, quiet face that reads as either.
enum class Face { Background, Normal, Over, Down, Disable, Bank1, Bank2, Sunken };

namespace palette {
inline const QColor kOutside{11, 14, 18};
inline const QColor kBodyTop{24, 29, 36};
inline const QColor kBodyBottom{14, 17, 21};
inline const QColor kCard{20, 24, 30};
inline const QColor kLine{44, 52, 62};
inline const QColor kLineSoft{32, 38, 46};
inline const QColor kWell{10, 13, 17};
inline const QColor kText{232, 238, 244};
inline const QColor kTextDim{138, 149, 163};
inline const QColor kTextFaint{78, 88, 100};
inline const QColor kAccent{24, 210, 255};
inline const QColor kAccentDeep{8, 140, 184};
inline const QColor kAccent2{255, 122, 24};
inline const QColor kDanger{229, 72, 77};
} // namespace palette

// UI font at a pixel size; hinted fully so that legends stay crisp at 1x.
QFont UiFont(int pixelSize, QFont::Weight weight = QFont::Normal, bool condensed = false);
QFont BrandFont(int pixelSize);

// Window body, border and title band of a skinned dialog.
void DrawWindowChrome(QPainter& p, QSize size, int titleHeight);
// A picture of `logical` size drawn at `scale` device pixels per logical pixel:
// its pixel size is rounded up and its device pixel ratio set, so the same
// drawing code in logical coordinates serves every density.
QImage Canvas(QSize logical, QImage::Format format, qreal scale);
// The size a picture covers in logical pixels.
QSize LogicalSize(const QImage& image);
// The pixels of `image` that lie under the logical rectangle r, at its density.
QRect DeviceRect(const QImage& image, const QRect& r);
// Shape picture: pure white outside the rounded window, black inside.
QImage WindowMask(QSize size, qreal scale = 1);
// Raised card and recessed well.
void DrawCard(QPainter& p, const QRect& r, int radius = 10);
void DrawWell(QPainter& p, const QRect& r, int radius = 5);
// A thin horizontal divider that fades at both ends.
void DrawDivider(QPainter& p, int x1, int x2, int y);
// Brand mark: hexagon with a keycap inside, in the accent colour.
void DrawEmblem(QPainter& p, const QRectF& r, const QColor& accent);

// The brand mark's shapes in r, shared by the painter and the SVG icon writer
// so that the scalable icon is the same drawing as the pictures.
struct EmblemShape
{
    QPolygonF hexagon;
    qreal stroke = 0; // outline of the hexagon, mitred
    QRectF bar, stem; // the keycap T
    qreal corner = 0; // radius of the T's corners
};
EmblemShape EmblemGeometry(const QRectF& r);
// The hexagon's fill runs diagonally from this alpha of the accent to the next.
inline constexpr int kEmblemFillAlphaFrom = 70;
inline constexpr int kEmblemFillAlphaTo = 10;
// Colour of the keycap T.
QColor EmblemInk(const QColor& accent);

void DrawKeycap(QPainter& p, const QRect& r, std::string_view legend, Face face, const QColor& accent);
void DrawButton(QPainter& p, const QRect& r, std::string_view legend, Kind kind, Face face);
// Footer web link: dim text, lit and underlined under the pointer.
void DrawLink(QPainter& p, const QRect& r, std::string_view legend, Face face);
void DrawIndicator(QPainter& p, const QRect& r, std::string_view legend, Face face);
// Vector glyph by name ("up", "win", "menu", "close", ...) centred in r.
void DrawGlyph(QPainter& p, const QRectF& r, std::string_view name, const QColor& colour);
// Legend text with an optional leading "@glyph " part, centred in r.
void DrawLegend(QPainter& p, const QRect& r, std::string_view legend, const QFont& font,
                const QColor& colour);

} // namespace tarvelon::skingen
