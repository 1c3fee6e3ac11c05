// Text of the skin INI files.
#pragma once

#include "SkinLayout.h"

#include <string>

namespace tarvelon::skingen {

// The whole skin INI of a dialog: [SCREEN], [BUTTONINFO] and, for the main
// window, [BUTTONINFO2] and [POPUP]. CRLF line ends, as the program's INI reader expects of
// a file it may share with Windows tools; the same table always gives the same bytes.
std::string SkinIniText(Dialog dialog);

} // namespace tarvelon::skingen
