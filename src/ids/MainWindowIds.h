// The control and command ids of the main window: the fixed controls, the
// lighting panel, the G keys and the menu commands. The window, the session
// and lighting models and the tests all name them from here.
#pragma once

#include <array>

namespace tarvelon::ids {

// Controls the main window routes itself.
enum MainControlId : int {
    IDOK = 1,
    IDCANCEL = 2,
    ID_G1 = 1000,
    ID_G2 = 1001,
    ID_G3 = 1002,
    ID_G4 = 1003,
    ID_G5 = 1004,
    ID_PROFILE_MANAGER = 1005,
    ID_APPLY = 1006,
    ID_MACRO_EDIT = 1007,
    ID_TEST = 1008,
    ID_DYNAMIC_MENU = 1009,
    ID_KEY_F1 = 1010,
    ID_KEY_F2 = 1011,
    ID_KEY_F3 = 1012,
    ID_KEY_F4 = 1013,
    ID_FLIP_KEY_1 = 1016, // six grid buttons that stand for no key of their own
    ID_FLIP_KEY_2 = 1017,
    ID_FLIP_KEY_3 = 1018,
    ID_FLIP_KEY_4 = 1019,
    ID_FLIP_KEY_5 = 1020,
    ID_FLIP_KEY_6 = 1021,
    ID_WEB_HIDDEN = 1121,
    ID_HELP = 1122,
    ID_MINIMIZE = 1123,
    ID_CLOSE = 1124,
    ID_LOCK_CAPS = 1125,
    ID_LOCK_NUM = 1126,
    ID_LOCK_SCROLL = 1127,
    ID_LOCK_BANK = 1128,
    ID_FLIP_0 = 1129,
    ID_FLIP_1 = 1130,
    ID_FLIP_2 = 1131,
    ID_LEFT_ARROW = 1132,
    ID_RIGHT_ARROW = 1133,
    ID_VERSION = 1134,
    ID_PROFILE_1 = 1135,
    ID_PROFILE_2 = 1136,
    ID_PROFILE_3 = 1137,
    ID_PROFILE_DEFAULT = 1138,
    ID_BUTTON_MENU = 1139,
    ID_G6 = 1140,
    ID_G7 = 1141,
    ID_G8 = 1142,
    ID_G9 = 1143,
    ID_SWITCH = 1144,
    ID_FN = 1174,
    ID_BUSY = 1177,
    ID_WEB_1 = 1219,
    ID_WEB_2 = 1220,
    ID_WEB_3 = 1221,
};

// The nine G-key buttons, G1 to G9.
inline constexpr std::array<int, 9> kGKeyButtons{ID_G1, ID_G2, ID_G3, ID_G4, ID_G5,
                                                 ID_G6, ID_G7, ID_G8, ID_G9};
// Buttons of the grid that stand for no key; the flip setting shows them in place of F1-F4.
inline constexpr std::array<int, 6> kFlipOnlyButtons{ID_FLIP_KEY_1, ID_FLIP_KEY_2, ID_FLIP_KEY_3,
                                                     ID_FLIP_KEY_4, ID_FLIP_KEY_5, ID_FLIP_KEY_6};
inline constexpr std::array<int, 4> kFlipAwayButtons{ID_KEY_F1, ID_KEY_F2, ID_KEY_F3, ID_KEY_F4};

// The lighting panel's controls.
enum LightingPanelId : int {
    kModeList = 1146,
    kReportRate1 = 1147,
    kDirectionLabel = 1148,
    kDirectionOut = 1149, // "kuosan": direction 255
    kDirectionIn = 1150,  // "julong": direction 0
    kColourLabel16 = 1151,
    kColourButton16 = 1152,
    kColourLabel10 = 1154,
    kColourButton10 = 1155,
    kColourful10 = 1156,
    kSpeedLabel = 1166,
    kLightingSwitch = 1167,
    kReportRate2 = 1168,
    kReportRate3 = 1169,
    kReportRate4 = 1170,
    kSwitchLabel = 1171,
    kBrightnessLabel = 1172,
    kColourfulLabel10 = 1173,
    kColourful16 = 1175,
    kColourfulLabel16 = 1176,
    kBrightnessSlider = 1178,
    kSpeedSlider = 1179,
    kChoiceRed = 1194, // the four colour pictures of the colour-choice mode
    kChoiceYellow = 1195,
    kChoiceGreen = 1196,
    kChoiceBlue = 1197,
    kUserModeList = 1198,
    kLightColourLabel1 = 1199,
    kLightColourLabel2 = 1200,
    kLightColourLabel3 = 1201,
    kLightColourLabel4 = 1202,
    kLightColourLabel5 = 1203,
    kReportRateLabel = 1204,
    kLightColourLabel6 = 1205,
    kColourR = 1208, // number boxes, placed only
    kColourG = 1209,
    kColourB = 1210,
    kStaticColourList = 1223,
    kLightColourList1 = 1224,
    kLightColourList2 = 1225,
    kLightColourList3 = 1226,
    kLightColourList4 = 1227,
    kLightColourList5 = 1228,
    kLightColourList6 = 1229,
};

inline constexpr std::array<int, 4> kReportRateButtons{kReportRate1, kReportRate2, kReportRate3,
                                                       kReportRate4};
inline constexpr std::array<int, 6> kLightColourLists{kLightColourList1, kLightColourList2,
                                                      kLightColourList3, kLightColourList4,
                                                      kLightColourList5, kLightColourList6};
inline constexpr std::array<int, 6> kLightColourLabels{kLightColourLabel1, kLightColourLabel2,
                                                       kLightColourLabel3, kLightColourLabel4,
                                                       kLightColourLabel5, kLightColourLabel6};
inline constexpr std::array<int, 4> kColourChoicePictures{kChoiceRed, kChoiceYellow, kChoiceGreen,
                                                          kChoiceBlue};
inline constexpr std::array<int, 3> kNumberBoxes{kColourR, kColourG, kColourB};

// Menu and window commands.
enum MainCommand : int {
    ID_SYSTEM_ABOUT = 16,
    ID_TRAY_OPEN = 32771,
    ID_TRAY_ABOUT = 32773,
    ID_TRAY_EXIT = 32774,
    ID_MENU_RESTORE = 32776, // the button menu
    ID_MENU_BACKUP = 32777,
    ID_EXIT_NO_MENU = 32779,
    ID_UPDATE_DIALOG = 32780,
    ID_LANGUAGE_REFRESH = 32784,
    ID_AUTOSWITCH_DIALOG = 9010, // profile menu: Automatic switching...
};

} // namespace tarvelon::ids
