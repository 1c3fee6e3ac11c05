// Changes that another program on this computer (tarvelonctl, a script) made
// to the keyboard while the program runs. The other program makes the change
// itself and then tells the running program's main window, which reads the
// keyboard again as it does when the keyboard reports a change of its own.
//
// Telling after the fact rather than handing each change to the program to
// make: the command line keeps working the same with or without the program
// running, the program needs no second implementation of every command, and
// the keyboard lock already keeps the two apart on the wire.
#pragma once

#include <cstdint>

namespace tarvelon::session {

// The main window's message: wParam TAG_CHNG, lParam the OutsideChange bits.
inline constexpr uint32_t UM_KEYBOARD_CHANGED = 0x4B43;
inline constexpr uint32_t TAG_CHNG = 0x43484E47; // "CHNG"

enum OutsideChange : unsigned {
    kChangedSlot = 1u << 0,     // the keyboard's active slot
    kChangedLighting = 1u << 1, // lighting records, per-key colours
    kChangedKeyMaps = 1u << 2,  // key maps of any slot
    kChangedMacros = 1u << 3,   // the macro area
};
inline constexpr unsigned kAllOutsideChanges =
    kChangedSlot | kChangedLighting | kChangedKeyMaps | kChangedMacros;

} // namespace tarvelon::session
