// The questions an end-to-end test may ask the running program (a build with
// test hooks) over its instance socket, and how each is marked. The program
// answers them; the tests and the kernel cases' query tool ask them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvelon::app {

// Answers test queries over the instance socket (test builds only).
inline constexpr uint32_t kTestQueryMessage = 0x7E57;
inline constexpr uint32_t kTestQueryTag = 0x54455354; // "TEST"
// What a test query asks (lParam).
enum TestQueryKind : int64_t {
    kQueryShown = 0,
    kQueryTrayIcon = 1,
    kQueryKeyboardCount = 2,
    kQueryAboutOpen = 3,
    kQueryCachedSlot = 4,
    kQueryTaskbarEntry = 5,
    kQueryApplyEnabled = 6,
    kQueryProfileManagerOpen = 7,
    kQueryUpdateDialogOpen = 8,
    // A popup menu / a file dialog of the program is on screen.
    kQueryPopupOpen = 9,
    kQueryFileDialogOpen = 10,
    kQueryKeyEditorOpen = 11,
    // 0 when no message box is open, 1 for an OK box, 2 for a Yes/No box.
    kQueryMessageBox = 12,
    // The session is busy (an upload runs).
    kQueryBusy = 13,
    // How many controls the window that takes input now offers: a skinned dialog's
    // shown, enabled registered controls in id order, another window's buttons;
    // none under a popup menu or while nothing is shown.
    kQueryFrontControlCount = 14,
    // What takes input now: 0 a popup menu or nothing shown, 1 the main window, 2 another window.
    kQueryFront = 15,
    // The slot the window shows.
    kQuerySelectedSlot = 16,
    // The key editor's top-left corner less that of the key it was placed beside:
    // (dx + 32768) << 16 | (dy + 32768); -1 when the editor is not open.
    kQueryKeyEditorOffset = 17,
    // The id of the control with the keyboard focus in the window that takes
    // input (a skinned dialog's registered control); -1 for none or another.
    kQueryFocusControl = 18,
    // How the key editor's key page takes keys: 0 every key, 1 waiting for its
    // key field to be activated, 2 taking the next key; -1 when it is not open.
    kQueryKeyCapture = 19,
    // 1 when the window that takes input is the active window (it has the keyboard).
    kQueryFrontActive = 20,
    // The open message box's text as 32-bit FNV-1a of its UTF-8 bytes (which box
    // it is: see MessageBoxTextHash); 0 when no box is open.
    kQueryMessageBoxText = 21,
    // Plus a control id: the control's centre on the screen (x << 16 | y, -1 when
    // hidden), in the main window, the profile manager, the update dialog or the
    // key editor.
    kQueryControlCentre = 100000,
    kQueryProfileControlCentre = 200000,
    kQueryUpdateControlCentre = 300000,
    kQueryKeyEditorControlCentre = 400000,
    // Plus n: the id of that window's n-th control (a message box button's standard
    // button, 0 for another window's button) / its centre; -1 past the last.
    kQueryFrontControlId = 500000,
    kQueryFrontControlCentre = 600000,
};

// How kQueryMessageBoxText marks a box's text.
inline constexpr int64_t MessageBoxTextHash(const char* text, std::size_t size)
{
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(text[i]);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace tarvelon::app
