// Small pictures: the lighting panel's bitmaps, the busy frames, the arrow
// sprite and the program icons.
#pragma once

#include <string>
#include <vector>

#include <QImage>

namespace tarvelon::skingen {

struct NamedImage
{
    std::string fileName;
    QImage image;
};

// Every bitmap of the lighting panel and the busy frames, each drawn over the
// part of the main background it covers so that it blends in, at the
// background's density.
std::vector<NamedImage> PanelBitmaps(const QImage& mainBackground);

// The arrow sprite (Arrow.jpg) drawn over the flip buttons' resting face, at
// the scene's density.
QImage ArrowSprite(const QImage& mainScene);

// Tray and application icons (with alpha).
std::vector<NamedImage> Icons();
// The tray icons alone at `scale` (the application icons come in sizes of their own).
std::vector<NamedImage> TrayIcons(qreal scale);

} // namespace tarvelon::skingen
