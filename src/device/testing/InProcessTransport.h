// A virtual cable inside the process: the twelve transport functions bound to a
// simulated keyboard, with the same threading shape as the real library (the
// write returns at once, the reply arrives through the callback on the cable's
// own thread). For tests and benchmarks of every area.
#pragma once

#include "device/CommandReport.h"
#include "device/Transport.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace tarvelon::device {

// The keyboard end of the cable.
class SimulatedKeyboard
{
public:
    virtual ~SimulatedKeyboard() = default;
    // One report written on the vendor interface; append the replies (usually one,
    // none for a dropped reply or the boot-mode report).
    virtual void OnVendorReport(std::span<const std::uint8_t, USBBRIDGE_REPORT_SIZE> report,
                                std::vector<Report>& replies) = 0;
    // Data written to the LED interface (BankStatus).
    virtual void OnLedStatus(std::span<const std::uint8_t> data) { (void)data; }
    // Extra time the keyboard takes before the replies of the report it was
    // given last (added to the cable's latency); asked right after OnVendorReport.
    virtual std::chrono::microseconds ReplyLatency() const { return {}; }
};

struct InProcessOptions
{
    // Deliver replies inside the write call on the caller's thread: deterministic
    // for unit tests that script each reply. Off: a cable thread delivers them.
    bool inlineDelivery = false;
    // Time between a report being written and its reply reaching the callback.
    std::chrono::microseconds latency{0};
    int keyboards = 1; // attached at start
};

class InProcessTransport
{
public:
    explicit InProcessTransport(SimulatedKeyboard& keyboard, InProcessOptions options = {});
    ~InProcessTransport(); // unbinds; stops the cable thread
    InProcessTransport(const InProcessTransport&) = delete;
    InProcessTransport& operator=(const InProcessTransport&) = delete;

    // The twelve functions, talking to this cable. Their Init(0) gives 1. Only one
    // cable is reachable through them at a time (they are plain C functions): the
    // most recently constructed one that is still alive.
    Transport Functions() const;

    // Attach or remove keyboards; a change is announced on every "CTRL" channel.
    void SetKeyboardCount(int count);
    void Plug() { SetKeyboardCount(1); }
    void Unplug() { SetKeyboardCount(0); }
    // The keyboard raises an event on the consumer interface ("CONS" channels).
    void RaiseEvent(std::uint16_t code);
    void SetLatency(std::chrono::microseconds latency);

    // What crossed the cable, for checks.
    std::vector<Report> WrittenReports() const;
    std::size_t WriteCount() const;
    int RejectedCalls() const; // calls refused for a wrong CheckValue or bad argument
    // How late, in total, the cable thread delivered replies after their due time
    // (scheduling of the simulated cable, not of the link using it).
    std::chrono::microseconds DeliveryLateness() const;
    // Waits until the cable thread has delivered everything queued so far.
    void Drain();

    // Implementation of the bound C functions (public for the thunks only).
    struct Channel
    {
        std::uint32_t unitId;
        DeviceSelector selector;
        BridgeCallback callback;
        std::uint32_t tag;
    };
    int DoGetDeviceCount(const DeviceSelector* selector, BridgeCallback cb, std::uint32_t tag,
                         std::uint32_t check);
    int DoDelete(std::uint32_t unitId);
    int DoWriteOne(const DeviceSelector* selector, BridgeCallback cb, std::uint32_t tag,
                   const std::uint8_t* data, std::uint32_t length, std::uint32_t check);
    int DoStatusWrite(const DeviceSelector* selector, BridgeCallback cb, std::uint32_t tag,
                      const std::uint8_t* data, std::uint32_t length, std::uint32_t check,
                      std::uint32_t* unitIdOut);
    int DoAsyncRead(const DeviceSelector* selector, BridgeCallback cb, std::uint32_t tag, std::uint32_t check,
                    std::uint32_t* unitIdOut);

private:
    struct Delivery
    {
        std::chrono::steady_clock::time_point due;
        std::uint32_t kind;
        std::uint32_t tag;
        std::vector<std::uint8_t> data; // kind DATA
        std::uint32_t count;            // kind COUNT_CHANGED
        bool isEvent;
    };
    void Enqueue(Delivery delivery);
    void Deliver(const Delivery& delivery);
    void CableThread();
    bool CheckOk(const DeviceSelector* selector, BridgeCallback cb, std::uint32_t tag,
                 const std::uint8_t* data, std::size_t length, std::uint32_t check);

    SimulatedKeyboard& m_keyboard;
    const bool m_inline;
    InProcessTransport* m_previous = nullptr;

    mutable std::mutex m_mutex; // state below
    std::condition_variable m_cv;
    std::chrono::microseconds m_latency;
    int m_count;
    std::uint32_t m_nextUnit = 1;
    std::vector<Channel> m_channels;
    std::vector<Report> m_written;
    int m_rejected = 0;
    std::chrono::steady_clock::duration m_lateness{};
    std::deque<Delivery> m_queue;
    bool m_delivering = false;
    bool m_stop = false;

    std::mutex m_keyboardMutex; // the keyboard sees one report at a time
    std::thread m_thread;
};

} // namespace tarvelon::device
