// Runs blocking transfers one after another on a thread of its own, so that a
// caller can stop waiting for a device that does not take its report.
//
// Each hidraw node gets its own writer: a stuck write to one interface (the
// vendor one busy with its flash) must not hold back a write to another (the
// LED status a reader thread sends when the bank key is pressed).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tarvelon::usbbridge {

class SerialWriter
{
public:
    SerialWriter();
    // Runs the jobs still queued, then ends the thread.
    ~SerialWriter();
    SerialWriter(const SerialWriter&) = delete;
    SerialWriter& operator=(const SerialWriter&) = delete;

    // Runs `work` after the jobs handed over before it and waits at most
    // `limit` for its result. When the wait ends first the result is nullopt,
    // and a job that has not begun by then is never run: its caller has said
    // it failed, and the device must not receive it after that. A job already
    // running cannot be taken back.
    std::optional<int> Run(std::function<int()> work, std::chrono::milliseconds limit);

private:
    struct Job;

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::shared_ptr<Job>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tarvelon::usbbridge
