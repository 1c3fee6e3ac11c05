// How ready-made controls notify their owner: the (message, wParam, lParam)
// triple the main window's dispatcher takes from every source. Needs no
// library, so the main window's message list includes it without linking uikit.
#pragma once

#include <cstdint>
#include <functional>

namespace tarvelon::uikit {

using PostMessageFn = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

// A bitmap slider moved: wParam is its control id, lParam its position.
inline constexpr uint32_t UM_SLIDER = 0x28D1;

} // namespace tarvelon::uikit
