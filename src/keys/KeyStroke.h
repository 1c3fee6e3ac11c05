// One key event as the editors see it: already mapped to a key index, with the
// facts the capture and recording rules need.
#pragma once

#include <cstdint>

namespace tarvelon::keys {

struct KeyStroke
{
    uint16_t key = 0;     // key index; 0 when the event maps to no key of the table
    bool release = false; // false: a press
    bool repeat = false;  // an auto-repeated press while the key is held
    int64_t timeMs = 0;   // the event's own timestamp, monotonic milliseconds
};

} // namespace tarvelon::keys
