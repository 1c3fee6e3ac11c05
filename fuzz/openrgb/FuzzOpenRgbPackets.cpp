/*
 * Feeds one OpenRGB connection the input piece by piece and drains every step that Next yields
 * before feeding more. Each step is checked by itself: its reply by walking the packet headers,
 * its action against the one keyboard description that is built once and kept for later runs. The
 * connection and the closed flag start anew in each run.
 */
#include "openrgb/KeyboardController.h"
#include "openrgb/Protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

// A connection fed arbitrary bytes in arbitrary pieces (the first byte picks
// the piece size) must never act outside the keyboard's LEDs and modes, every
// reply must be whole packets, and nothing may come after a close.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace tarvelon::openrgb;
    static const std::vector<Controller> controllers = [] {
        KeyboardState state;
        state.modes[0] = 1;
        state.modes[1] = 10;
        state.modes[2] = 18;
        return std::vector<Controller>{DescribeKeyboard(state)};
    }();
    if (size == 0)
        return 0;
    // Ranges from 1 to 32 (byte 0 gives 1, 31 gives 32, 32 gives 1 again), so the feed loop always
    // advances.
    const std::size_t piece = data[0] % 32 + 1;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    Connection connection;
    bool closed = false;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        connection.Feed(bytes.subspan(at, std::min(piece, bytes.size() - at)));
        while (std::optional<Step> step = connection.Next(controllers)) {
            // Tested before the flag is updated, so the closing step itself may still carry a
            // reply.
            if (closed)
                std::abort();
            closed = !step->closeReason.empty();
            Header header;
            // The increment reads the size that ParseHeader stored during the pass just finished.
            for (std::size_t offset = 0; offset < step->reply.size(); offset += kHeaderSize + header.size) {
                const std::span<const uint8_t> rest = std::span<const uint8_t>(step->reply).subspan(offset);
                if (ParseHeader(rest, header) != HeaderStatus::Ok || rest.size() < kHeaderSize + header.size)
                    std::abort();
            }
            if (const auto* leds = step->action ? std::get_if<LedUpdate>(&*step->action) : nullptr) {
                if (leds->first + leds->colours.size() > controllers[0].leds.size())
                    std::abort();
            }
            if (const auto* mode = step->action ? std::get_if<ModeUpdate>(&*step->action) : nullptr) {
                if (mode->mode >= controllers[0].modes.size())
                    std::abort();
            }
        }
    }
    return 0;
}
