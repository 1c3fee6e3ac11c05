// Which key of the key table a keyboard event stands for. Events are named by
// their hardware code: the Linux evdev code (QKeyEvent::nativeScanCode() is
// that code + 8 on X11 and Wayland). Events without a hardware code (the
// offscreen platform, synthetic events) fall back to their Qt::Key, read as a
// key of a US layout.
#pragma once

#include <cstdint>
#include <span>

namespace tarvelon::keys {

// One row of the capture table: an evdev code and the key index it captures.
struct EvdevKey
{
    uint16_t evdev = 0;
    uint16_t key = 0;
};

// The capture table, in ascending evdev order. Every key of the key table a
// PC keyboard can send has a row; media keys map to their media key indexes
// so that the editors recognise them and let them through.
std::span<const EvdevKey> EvdevKeyTable();

// Key index of an evdev code; 0 for a code without a row.
uint16_t KeyFromEvdev(uint32_t code);

// Key index of QKeyEvent::nativeScanCode() (evdev + 8); 0 for 0 (no hardware
// code) and for codes without a row.
uint16_t KeyFromNativeScanCode(uint32_t nativeScanCode);

// One row of the fallback table: a Qt::Key value, the key index it stands for,
// and the index when the event carries the keypad modifier (0: the same key).
struct QtKeyKey
{
    int qtKey = 0;
    uint16_t key = 0;
    uint16_t keypadKey = 0;
};

std::span<const QtKeyKey> QtKeyTable();

// Key index of a Qt::Key value; `keypad` is Qt::KeypadModifier of the event
// (digits, operators and the navigation keys of the numeric pad). 0 when the
// Qt key stands for no key of the table.
uint16_t KeyFromQtKey(int qtKey, bool keypad);

} // namespace tarvelon::keys
