// The control ids of the composite editor's dialog and of the macro page it
// holds. The editor and macro models, their views and the tests name them
// from here.
#pragma once

#include <array>

namespace tarvelon::ids {

// The dialog's number in the skin files.
inline constexpr int kCompositeDialogId = 134;

// The macro page.
enum MacroPageId : int {
    kMacroAddId = 1017,
    kMacroDeleteId = 1018,
    kMacroActionListId = 1019,
    kMacroRecordId = 1020,
    kMacroDeleteActionId = 1021,
    kMacroClearId = 1022,
    kMacroTopId = 1023,
    kMacroUpId = 1024,
    kMacroDownId = 1025,
    kMacroBottomId = 1026,
    kMacroRecordDelayId = 1027,
    kMacroPlayCountId = 1125,
    kMacroListId = 1126,
    kMacroPlayCountLabel = 1130,
    kMacroRecordDelayLabel = 1133,
};

namespace composite {

enum CompositeId : int {
    kOk = 1,
    kCancel = 2,
    kApply = 1015,
    kPageKey = 1028,
    kPageMacro = 1029,
    kPageMedia = 1030,
    kPageFunction = 1031,
    kClear = 1032,
    kMask = 1033,
    kKeyName = 1127,
    kMediaCombo = 1128,
    kFunctionCombo = 1129,
    kTitle = 1131,
    kOsk = 1132,
    kKeyboardModeLabel = 1134,
    kMouseModeLabel = 1135,
    kKeyboardMode = 1185,
    kMouseMode = 1186,
    kMouseCombo = 1187,
    kHintTitle = 1199,
    kHintMacro = 1200,
    kHintKey = 1201,
    kHintMedia = 1202,
    kHintFunction = 1203,
};

// The macro page: shown and hidden together; the macro editor enables them.
inline constexpr std::array<int, 15> kMacroPageControls{
    kMacroListId,      kMacroActionListId,   kMacroAddId,           kMacroDeleteId,
    kMacroRecordId,    kMacroDeleteActionId, kMacroClearId,         kMacroTopId,
    kMacroUpId,        kMacroDownId,         kMacroBottomId,        kMacroRecordDelayId,
    kMacroPlayCountId, kMacroPlayCountLabel, kMacroRecordDelayLabel};

} // namespace composite

} // namespace tarvelon::ids
