// Screenshots of the skinned dialogs, built on the skin engine.
#pragma once

#include <QString>

namespace tarvelon::skinview {

// Opens every skinned dialog on the skin in skinDir with its controls bound
// and sample texts, and saves one PNG per view into outDir. Returns false and
// says why on stderr when a skin file is missing or a PNG cannot be written.
bool SaveDialogShots(const QString& skinDir, const QString& outDir);

} // namespace tarvelon::skinview
