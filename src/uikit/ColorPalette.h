// The standard colours the colour picker offers, ten to a row.
#pragma once

#include "uikit/ColorRef.h"

#include <array>
#include <cstdint>

namespace tarvelon::uikit {

// Pairs each fixed swatch colour with the key of its name and sets the width of the grid, all as
// compile-time data. ColorPalettePopup walks kStandardPalette by index, so an entry's position
// decides both its cell in the grid and which of the supplied names it shows.
struct PaletteColour
{
    // Built with Rgb, red in the low byte: Rgb(255, 165, 0) gives 0x0000A5FF.
    uint32_t colour; // 0x00BBGGRR
    const char* key; // its name in the language file's [LIGHT] section
};

// Entry i goes to row i / 10 and column i % 10, so entry 23, PaletteMagenta, sits in row 2, column
// 3, counting from 0.
inline constexpr int kPaletteColumns = 10;

// The popup matches names by index, so reordering entries means reordering the names handed to it.
// With fewer than 40 initialisers the remaining entries would be black with a null key.
inline constexpr std::array<PaletteColour, 40> kStandardPalette{{
    {Rgb(0, 0, 0), "PaletteBlack"},         {Rgb(64, 64, 64), "PaletteDarkGrey"},
    {Rgb(128, 128, 128), "PaletteGrey"},    {Rgb(192, 192, 192), "PaletteSilver"},
    {Rgb(255, 255, 255), "PaletteWhite"},   {Rgb(128, 0, 0), "PaletteMaroon"},
    {Rgb(128, 64, 0), "PaletteBrown"},      {Rgb(128, 128, 0), "PaletteOlive"},
    {Rgb(0, 64, 0), "PaletteDarkGreen"},    {Rgb(0, 64, 128), "PaletteNavyBlue"},
    {Rgb(255, 0, 0), "PaletteRed"},         {Rgb(255, 100, 0), "PaletteOrangeRed"},
    {Rgb(255, 165, 0), "PaletteOrange"},    {Rgb(255, 215, 0), "PaletteGold"},
    {Rgb(255, 255, 0), "PaletteYellow"},    {Rgb(154, 205, 50), "PaletteLime"},
    {Rgb(0, 255, 0), "PaletteGreen"},       {Rgb(0, 255, 128), "PaletteSpringGreen"},
    {Rgb(0, 255, 255), "PaletteCyan"},      {Rgb(0, 128, 255), "PaletteAzure"},
    {Rgb(0, 0, 255), "PaletteBlue"},        {Rgb(75, 0, 130), "PaletteIndigo"},
    {Rgb(128, 0, 255), "PaletteViolet"},    {Rgb(255, 0, 255), "PaletteMagenta"},
    {Rgb(255, 0, 128), "PaletteRose"},      {Rgb(255, 105, 180), "PalettePink"},
    {Rgb(250, 128, 114), "PaletteSalmon"},  {Rgb(255, 218, 185), "PalettePeach"},
    {Rgb(255, 250, 205), "PaletteCream"},   {Rgb(144, 238, 144), "PaletteLightGreen"},
    {Rgb(175, 238, 238), "PaletteIce"},     {Rgb(135, 206, 250), "PaletteSky"},
    {Rgb(176, 196, 222), "PaletteSteel"},   {Rgb(230, 230, 250), "PaletteLavender"},
    {Rgb(216, 191, 216), "PaletteThistle"}, {Rgb(0, 128, 128), "PaletteTeal"},
    {Rgb(0, 0, 128), "PaletteNavy"},        {Rgb(128, 0, 128), "PalettePurple"},
    {Rgb(47, 79, 79), "PaletteSlate"},      {Rgb(210, 105, 30), "PaletteCopper"},
}};

} // namespace tarvelon::uikit
