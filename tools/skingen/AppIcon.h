// The application's icon: a dark tile carrying the brand mark, as a picture at
// any size and as a scalable SVG drawn from the same shapes, so that the icon
// theme's sizes and the skin's tarvelon.png are one drawing.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>

namespace tarvelon::skingen {

// The icon at size x size pixels, with alpha.
QImage AppIcon(int size, const QColor& accent);

// The same drawing as an SVG document on a 256 x 256 canvas.
QByteArray AppIconSvg(const QColor& accent);

} // namespace tarvelon::skingen
