// Constants the main window's source files share.
#pragma once

#include "skin/PngButton.h"

#include <cstdint>
#include <string>

namespace tarvelon::ui::main_dialog {

inline constexpr int kMainDialogId = 102;
inline constexpr int kTrayIconId = 140;
inline constexpr int kTimerBusyPeriodMs = 50; // TIMER_BUSY
// Mouse messages of UM_TRAY.
inline constexpr int64_t kTrayRightButtonUp = 0x0205;
inline constexpr int64_t kTrayLeftButtonDoubleClick = 0x0203;
inline constexpr int kNamedEventCount = 208;
inline constexpr const char* kNamedEventPrefix = "Tarvelon_Event_";
inline constexpr const char* kDefaultLink = "https://nivora.example/x1";
// The three web buttons open one fixed address each.
inline constexpr const char* kWebAddresses[] = {"https://nivora.example/x1/support",
                                                "https://nivora.example/x1/drivers",
                                                "https://nivora.example/community"};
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
    // (dx + 32768) << 16 | (dy + 32768);
    // -1 when the editor is not open.
    kQueryKeyEditorOffset = 17,
    // Plus a control id: the control's centre on the screen, in the main window,
    // the profile manager or the update dialog.
    kQueryControlCentre = 100000,
    kQueryProfileControlCentre = 200000,
    kQueryUpdateControlCentre = 300000,
    kQueryKeyEditorControlCentre = 400000,
    // Plus n: the id of that window's n-th control (a message box button's standard
    // button, 0 for another window's button) / its centre; -1 past the last.
    kQueryFrontControlId = 500000,
    kQueryFrontControlCentre = 600000,
};

// Text colours of the profile manager button and the version label (0x00BBGGRR).
inline constexpr skin::FaceColours kLabelColours{0xFFFFFF, 0x0082FF, 0x049BFF, 0x7F7F7F, 0xFF6400};
inline constexpr uint32_t kProfileButtonFormat = 40;
inline constexpr uint32_t kVersionFormat = 36;
// Captions of the buttons that carry language texts.
inline constexpr skin::FaceColours kCaptionColours{0xF2F2F2, 0xFFFFFF, 0xFFFFFF, 0x7F7F7F, 0xFFFFFF};

// address when it is a web address (http, https, mailto), else fallback.
std::string WebAddressOr(const std::string& address, const std::string& fallback);

} // namespace tarvelon::ui::main_dialog
