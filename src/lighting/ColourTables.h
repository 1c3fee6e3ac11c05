// The fixed colours of the lighting panel and where each key of the
// on-screen keyboard lives in the keyboard's colour memory.
#pragma once

#include "ids/MainWindowIds.h"
#include "profiles/UserDataIni.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelon::lighting {

using profiles::PackColor;

struct NamedColour
{
    const char* name;
    uint32_t colour;
};

inline constexpr uint32_t kWhite = PackColor(255, 255, 255);

// Colour list A (mode 3): the index is the record's byte 10.
inline constexpr std::array<NamedColour, 7> kColourListA{{
    {"white", kWhite},
    {"magenta", PackColor(255, 0, 255)},
    {"red", PackColor(255, 0, 0)},
    {"blue", PackColor(0, 0, 255)},
    {"yellow", PackColor(255, 255, 0)},
    {"cyan", PackColor(0, 255, 255)},
    {"green", PackColor(0, 255, 0)},
}};

// Colour list B (mode 5): the index is the light colour byte.
inline constexpr std::array<NamedColour, 8> kColourListB{{
    {"black", PackColor(0, 0, 0)},
    {"white", kWhite},
    {"red", PackColor(255, 0, 0)},
    {"magenta", PackColor(255, 0, 255)},
    {"yellow", PackColor(255, 255, 0)},
    {"blue", PackColor(0, 0, 255)},
    {"green", PackColor(0, 255, 0)},
    {"cyan", PackColor(0, 255, 255)},
}};

// The mode-17 colour pictures, red, yellow, green, blue: control, plain and chosen image.
struct ChoicePicture
{
    int id;
    const char* plain;
    const char* chosen;
};
inline constexpr std::array<ChoicePicture, 4> kColourChoicePictures{{
    {ids::kChoiceRed, "hong.bmp", "hongok.bmp"},
    {ids::kChoiceYellow, "huang.bmp", "huangok.bmp"},
    {ids::kChoiceGreen, "lv.bmp", "lvok.bmp"},
    {ids::kChoiceBlue, "lan.bmp", "lanok.bmp"},
}};

// A colour position of 160 or more has no place in a slot's colour table.
inline constexpr int kColourPositions = 160;
inline constexpr int kNoKeyPosition = 255;

struct KeyColourPosition
{
    int button;   // control id of the grid button
    int position; // colour position in the keyboard's bank
};

// The 104 key buttons in the grid's order, then G1-G9, then Fn. The right
// Windows key sits at 199, outside every bank; G6-G9 have no key.
inline constexpr std::array<KeyColourPosition, 114> kKeyColourPositions{{
    {1058, 61},
    {1075, 86},
    {1073, 84},
    {1060, 63},
    {1046, 43},
    {1061, 64},
    {1062, 65},
    {1063, 66},
    {1051, 48},
    {1064, 67},
    {1065, 68},
    {1066, 69},
    {1077, 88},
    {1076, 87},
    {1052, 49},
    {1053, 50},
    {1044, 41},
    {1047, 44},
    {1059, 62},
    {1048, 45},
    {1050, 47},
    {1074, 85},
    {1045, 42},
    {1072, 83},
    {1049, 46},
    {1071, 82},
    {1030, 21},
    {1031, 22},
    {1032, 23},
    {1033, 24},
    {1034, 25},
    {1035, 26},
    {1036, 27},
    {1037, 28},
    {1038, 29},
    {1039, 30},
    {1070, 73},
    {1022, 0},
    {1043, 33},
    {1056, 40},
    {1090, 103},
    {1040, 31},
    {1041, 32},
    {1054, 51},
    {1055, 52},
    {1042, 53},
    {1067, 70},
    {1068, 71},
    {1029, 20},
    {1078, 89},
    {1079, 90},
    {1080, 91},
    {1010, 1},
    {1011, 2},
    {1012, 3},
    {1013, 4},
    {1014, 5},
    {1015, 6},
    {1023, 7},
    {1024, 8},
    {1025, 9},
    {1026, 10},
    {1027, 11},
    {1028, 12},
    {1091, 14},
    {1093, 16},
    {1094, 34},
    {1097, 54},
    {1095, 35},
    {1098, 55},
    {1096, 36},
    {1099, 56},
    {1103, 95},
    {1101, 115},
    {1100, 114},
    {1102, 116},
    {1092, 15},
    {1069, 60},
    {1088, 106},
    {1083, 100},
    {1089, 108},
    {1082, 80},
    {1081, 93},
    {1085, 102},
    {1086, 104},
    {1084, 101},
    {1087, 199},
    {1115, 97},
    {1116, 98},
    {1117, 99},
    {1112, 77},
    {1113, 78},
    {1114, 79},
    {1108, 57},
    {1109, 58},
    {1110, 59},
    {1120, 118},
    {1104, 37},
    {1118, 109},
    {1119, 119},
    {1105, 38},
    {1106, 39},
    {1107, 107},
    {1111, 110},
    // G1-G9
    {1000, 74},
    {1001, 94},
    {1002, 75},
    {1003, 96},
    {1004, 76},
    {1140, kNoKeyPosition},
    {1141, kNoKeyPosition},
    {1142, kNoKeyPosition},
    {1143, kNoKeyPosition},
    // Fn
    {1174, 105},
}};

// The colour position of a grid button; kNoKeyPosition for a button the table
// does not list (the flip row, which stands for no key of the keyboard).
constexpr int ColourPositionOf(int button)
{
    for (const KeyColourPosition& key : kKeyColourPositions) {
        if (key.button == button)
            return key.position;
    }
    return kNoKeyPosition;
}

// The text a colour number box keeps: digits only, at most 255.
// An empty box stays empty; non-digits are dropped.
std::string ClampColourText(std::string_view text);

} // namespace tarvelon::lighting
