// The standard colours the colour picker offers, ten to a row.
#pragma once

#include "uikit/ColorRef.h"

#include <array>
#include <cstdint>

namespace tarvelon::uikit {

struct PaletteColour
{
    uint32_t colour; // 0x00BBGGRR
    const char* name;
};

inline constexpr int kPaletteColumns = 10;

inline constexpr std::array<PaletteColour, 40> kStandardPalette{{
    {Rgb(0, 0, 0), "Black"},          {Rgb(64, 64, 64), "Dark grey"},  {Rgb(128, 128, 128), "Grey"},
    {Rgb(192, 192, 192), "Silver"},   {Rgb(255, 255, 255), "White"},   {Rgb(128, 0, 0), "Maroon"},
    {Rgb(128, 64, 0), "Brown"},       {Rgb(128, 128, 0), "Olive"},     {Rgb(0, 64, 0), "Dark green"},
    {Rgb(0, 64, 128), "Navy blue"},   {Rgb(255, 0, 0), "Red"},         {Rgb(255, 100, 0), "Orange red"},
    {Rgb(255, 165, 0), "Orange"},     {Rgb(255, 215, 0), "Gold"},      {Rgb(255, 255, 0), "Yellow"},
    {Rgb(154, 205, 50), "Lime"},      {Rgb(0, 255, 0), "Green"},       {Rgb(0, 255, 128), "Spring green"},
    {Rgb(0, 255, 255), "Cyan"},       {Rgb(0, 128, 255), "Azure"},     {Rgb(0, 0, 255), "Blue"},
    {Rgb(75, 0, 130), "Indigo"},      {Rgb(128, 0, 255), "Violet"},    {Rgb(255, 0, 255), "Magenta"},
    {Rgb(255, 0, 128), "Rose"},       {Rgb(255, 105, 180), "Pink"},    {Rgb(250, 128, 114), "Salmon"},
    {Rgb(255, 218, 185), "Peach"},    {Rgb(255, 250, 205), "Cream"},   {Rgb(144, 238, 144), "Light green"},
    {Rgb(175, 238, 238), "Ice"},      {Rgb(135, 206, 250), "Sky"},     {Rgb(176, 196, 222), "Steel"},
    {Rgb(230, 230, 250), "Lavender"}, {Rgb(216, 191, 216), "Thistle"}, {Rgb(0, 128, 128), "Teal"},
    {Rgb(0, 0, 128), "Navy"},         {Rgb(128, 0, 128), "Purple"},    {Rgb(47, 79, 79), "Slate"},
    {Rgb(210, 105, 30), "Copper"},
}};

} // namespace tarvelon::uikit
