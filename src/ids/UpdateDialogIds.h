// The firmware update dialog's number in the skin files and its control ids.
#pragma once

namespace tarvelon::ids {

inline constexpr int kUpdateDialogId = 149;

enum UpdateControlId : int {
    ID_UPDATE_START = 1147,
    ID_UPDATE_COMBO = 1178, // placed by the skin, never filled
    ID_UPDATE_FILE_TEXT = 1179,
    ID_UPDATE_CANCEL = 1180,
    ID_UPDATE_OPEN = 1181,
    ID_UPDATE_BACKUP = 1182,
};

} // namespace tarvelon::ids
