/*
 * Turns per-LED colours into a full colour table and sends tables to the keyboard, with a worker
 * thread between a fast producer and the link. Submit leaves a table in the one waiting slot and
 * wakes the worker, which takes it out, runs the write callback without the lock and then signals
 * Flush. The slot, the flags and the counts are shared under one mutex.
 */
#include "openrgb/DirectFrame.h"

#include "device/DeviceLink.h"
#include "device/LinkResult.h"
#include "openrgb/KeyboardController.h"

#include <algorithm>

namespace tarvelon::openrgb {

ColourTable FrameTable(std::span<const uint32_t> ledColours, const ColourTable& base)
{
    ColourTable table = base;
    const std::size_t leds = std::min(ledColours.size(), KeyboardLeds().size());
    for (std::size_t i = 0; i < leds; ++i) {
        const int position = LedColourPosition(i);
        if (position < 0 || position >= lighting::kColourPositions)
            continue;
        // Three bytes per position, red first: position 5 fills bytes 15 to 17.
        const auto at = static_cast<std::size_t>(position) * 3;
        table[at] = profiles::RedOf(ledColours[i]);
        table[at + 1] = profiles::GreenOf(ledColours[i]);
        table[at + 2] = profiles::BlueOf(ledColours[i]);
    }
    return table;
}

int WriteFrame(device::DeviceLink& link, int bank, const ColourTable& table, const ColourTable* previous)
{
    constexpr std::size_t kChunk = lighting::kUploadPositions * 3;
    auto differs = [&](std::size_t start) {
        const std::size_t end = std::min(start + kChunk, table.size());
        return previous == nullptr || !std::equal(table.begin() + static_cast<std::ptrdiff_t>(start),
                                                  table.begin() + static_cast<std::ptrdiff_t>(end),
                                                  previous->begin() + static_cast<std::ptrdiff_t>(start));
    };
    bool any = false;
    for (std::size_t start = 0; start < table.size(); start += kChunk)
        any = any || differs(start);
    if (!any)
        return device::LINK_OK;

    device::DeviceLink::WriteGroup group;
    int result = link.CmdBeginWrite(group);
    if (result != device::LINK_OK)
        return result;
    for (std::size_t start = 0; start < table.size() && result == device::LINK_OK; start += kChunk) {
        if (!differs(start))
            continue;
        // The last write reaches past the table, as the upload's does: the two positions beyond get black.
        std::array<uint8_t, kChunk> payload{};
        std::copy_n(table.begin() + static_cast<std::ptrdiff_t>(start),
                    std::min(kChunk, table.size() - start), payload.begin());
        // Turns the byte offset back into a position: the second write starts at byte 54, which is
        // position 18.
        result = link.CmdWriteKeyColors(bank, static_cast<int>(start / 3), payload);
    }
    // A group that was opened is ended even after a failed write; the write's failure then
    // outranks the result of the end.
    const int ended = link.CmdEndWrite(group);
    return result != device::LINK_OK ? result : ended;
}

FrameWriter::FrameWriter(Write write) : m_write(std::move(write)), m_thread([this] { Run(); }) {}

FrameWriter::~FrameWriter()
{
    {
        // The flag is set under the lock so that the worker cannot test its condition, miss the
        // flag and then sleep through the notification.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void FrameWriter::Submit(const ColourTable& table)
{
    {
        std::lock_guard lock(m_mutex);
        ++m_counts.submitted;
        // A frame still in the slot has not been picked up, so overwriting it loses it; the frame
        // being written has already left the slot.
        if (m_waiting)
            ++m_counts.replaced;
        m_waiting = table;
    }
    m_wake.notify_one();
}

void FrameWriter::Flush()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return (!m_waiting && !m_busy) || m_stop; });
}

FrameWriter::Counts FrameWriter::Stats() const
{
    std::lock_guard lock(m_mutex);
    return m_counts;
}

void FrameWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_waiting.has_value() || m_stop; });
        if (m_stop)
            break;
        // Copied out so that the slot is free for Submit during the write; m_busy keeps Flush
        // waiting although the slot is empty.
        const ColourTable frame = *m_waiting;
        m_waiting.reset();
        m_busy = true;
        // Holding the lock over the write would block Submit and Stats until it returned.
        lock.unlock();
        const int result = m_write(frame);
        lock.lock();
        m_busy = false;
        ++m_counts.written;
        if (result != device::LINK_OK)
            ++m_counts.failed;
        // With another frame waiting the worker goes straight on, and Flush would only wake to
        // wait again.
        if (!m_waiting)
            m_idle.notify_all();
    }
    m_idle.notify_all();
}

} // namespace tarvelon::openrgb
