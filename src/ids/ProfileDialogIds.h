// The profile manager dialog's number in the skin files and its control ids.
#pragma once

namespace tarvelon::ids {

inline constexpr int kProfileDialogId = 131;

enum ProfileControlId : int {
    ID_PROFILE_OK = 1,
    ID_PROFILE_CANCEL = 2,
    ID_PROFILE_LIST = 1007,
    ID_PROFILE_LOAD = 1008,
    ID_PROFILE_ADD = 1010,
    ID_PROFILE_DELETE = 1011,
    ID_PROFILE_APPLY = 1012,
    ID_PROFILE_UNUSED = 1013, // hidden and disabled: does nothing
};

} // namespace tarvelon::ids
