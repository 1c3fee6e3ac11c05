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

// Text colours of the profile manager button and the version label (0x00BBGGRR).
inline constexpr skin::FaceColours kLabelColours{0xFFFFFF, 0x0082FF, 0x049BFF, 0x7F7F7F, 0xFF6400};
inline constexpr uint32_t kProfileButtonFormat = 40;
inline constexpr uint32_t kVersionFormat = 36;
// Captions of the buttons that carry language texts.
inline constexpr skin::FaceColours kCaptionColours{0xF2F2F2, 0xFFFFFF, 0xFFFFFF, 0x7F7F7F, 0xFFFFFF};

// address when it is a web address (http, https, mailto), else fallback.
std::string WebAddressOr(const std::string& address, const std::string& fallback);

} // namespace tarvelon::ui::main_dialog
