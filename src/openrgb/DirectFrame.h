// Direct frames on their way to the keyboard: a client's LED colours placed in
// the keyboard's colour table, written as one write group into a user light
// mode's bank, and a writer that keeps only the newest frame while one is on
// its way, so the keys never fall behind a fast client.
#pragma once

#include "lighting/LightingModel.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

namespace tarvelon::device {
class DeviceLink;
}

namespace tarvelon::openrgb {

using ColourTable = std::array<uint8_t, lighting::kColourTableSize>;

// `base` with each LED's colour (0x00BBGGRR, in KeyboardLeds() order) at its
// colour position; positions no LED has keep the base's bytes.
ColourTable FrameTable(std::span<const uint32_t> ledColours, const ColourTable& base = {});

// Writes the table into colour bank `bank` (0-3) between one begin and one
// end, holding the keyboard for that group only. With `previous` (what the
// bank holds now), only the 18-position writes that differ are sent, and
// nothing at all when none does. LINK_OK or the first failing result.
int WriteFrame(device::DeviceLink& link, int bank, const ColourTable& table,
               const ColourTable* previous = nullptr);

// One thread writes frames; a frame submitted while another is being written
// replaces any frame still waiting, so at most one waits and it is the newest.
class FrameWriter
{
public:
    // Writes one frame; its result is only counted.
    using Write = std::function<int(const ColourTable&)>;

    explicit FrameWriter(Write write);
    // Ends after the frame in flight; a waiting frame is dropped.
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    void Submit(const ColourTable& table);
    // Returns once no frame waits or is being written.
    void Flush();

    struct Counts
    {
        uint64_t submitted = 0;
        uint64_t written = 0;
        uint64_t replaced = 0; // dropped for a newer frame before being written
        uint64_t failed = 0;   // written, but the keyboard did not take it
    };
    Counts Stats() const;

private:
    void Run();

    Write m_write;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<ColourTable> m_waiting;
    bool m_busy = false;
    bool m_stop = false;
    Counts m_counts;
    std::thread m_thread; // last: starts once the rest is set up
};

} // namespace tarvelon::openrgb
