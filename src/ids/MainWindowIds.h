// The control and command ids of the main window: the fixed controls, the
// lighting panel, the G keys and the menu commands. The window, the session
// and lighting models and the tests all name them from here.
#pragma once

#include <array>
#include <cstdint>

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

// The on-screen keyboard: which button shows which key.
struct GridButton
{
    int id;            // control id of the main dialog
    uint16_t keyIndex; // the key it stands for
};

// The 104 key buttons in the order the grid walks them.
inline constexpr std::array<GridButton, 104> kGridButtons{{
    {1058, 0x01E},      {1075, 0x030}, {1073, 0x02E},      {1060, 0x020},      {1046, 0x012},
    {1061, 0x021},      {1062, 0x022}, {1063, 0x023},      {1051, 0x017},      {1064, 0x024},
    {1065, 0x025},      {1066, 0x026}, {1077, 0x032},      {1076, 0x031},      {1052, 0x018},
    {1053, 0x019},      {1044, 0x010}, {1047, 0x013},      {1059, 0x01F},      {1048, 0x014},
    {1050, 0x016},      {1074, 0x02F}, {1045, 0x011},      {1072, 0x02D},      {1049, 0x015},
    {1071, 0x02C},      {1030, 0x002}, {1031, 0x003},      {1032, 0x004},      {1033, 0x005},
    {1034, 0x006},      {1035, 0x007}, {1036, 0x008},      {1037, 0x009},      {1038, 0x00A},
    {1039, 0x00B},      {1070, 0x01C}, {1022, 0x001},      {1043, 0x00E},      {1056, 0x00F},
    {1090, 0x039},      {1040, 0x00C}, {1041, 0x00D},      {1054, 0x01A},      {1055, 0x01B},
    {1042, 0x02B},      {1067, 0x027}, {1068, 0x028},      {1029, 0x029},      {1078, 0x033},
    {1079, 0x034},      {1080, 0x035}, {ID_KEY_F1, 0x03B}, {ID_KEY_F2, 0x03C}, {ID_KEY_F3, 0x03D},
    {ID_KEY_F4, 0x03E}, {1014, 0x03F}, {1015, 0x040},      {1023, 0x041},      {1024, 0x042},
    {1025, 0x043},      {1026, 0x044}, {1027, 0x057},      {1028, 0x058},      {1091, 0x137},
    {1093, 0x045},      {1094, 0x152}, {1097, 0x153},      {1095, 0x147},      {1098, 0x14F},
    {1096, 0x149},      {1099, 0x151}, {1103, 0x148},      {1101, 0x150},      {1100, 0x14B},
    {1102, 0x14D},      {1092, 0x046}, {1069, 0x03A},      {1088, 0x15D},      {1083, 0x01D},
    {1089, 0x11D},      {1082, 0x02A}, {1081, 0x036},      {1085, 0x038},      {1086, 0x138},
    {1084, 0x15B},      {1087, 0x15C}, {1115, 0x04F},      {1116, 0x050},      {1117, 0x051},
    {1112, 0x04B},      {1113, 0x04C}, {1114, 0x04D},      {1108, 0x047},      {1109, 0x048},
    {1110, 0x049},      {1120, 0x052}, {1104, 0x145},      {1118, 0x11C},      {1119, 0x053},
    {1105, 0x135},      {1106, 0x037}, {1107, 0x04A},      {1111, 0x04E},
}};

// The grid button of key `keyIndex`; 0 for a key the grid does not show.
constexpr int GridButtonOfKey(uint16_t keyIndex)
{
    for (const GridButton& button : kGridButtons) {
        if (button.keyIndex == keyIndex)
            return button.id;
    }
    return 0;
}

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
    ID_OPENRGB_SERVE = 32790,    // tray and button menus: serve OpenRGB clients, on or off
    // Button menu, "When the screen locks": what the lock does to the lighting
    // (outside the profile menu's 9000-9200, which switch slots).
    ID_LOCK_LIGHTING_DIM = 9301,
    ID_LOCK_LIGHTING_OFF = 9302,
    ID_LOCK_LIGHTING_LEAVE = 9303,
};

} // namespace tarvelon::ids
