// Calls from other threads, run in order on the thread that created the queue
// (the UI thread) by its event loop. The calls travel through a queue of our
// own under a std::mutex, so that what a thread did before posting is seen by
// the call it posted, also by tools that cannot look inside Qt's event queue.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include <QObject>

namespace tarvelon::session {

class UiCalls final : public QObject
{
public:
    UiCalls() = default;
    ~UiCalls() override; // calls not yet run are dropped

    // From any thread.
    void Post(std::function<void()> call);
    bool OnOwnThread() const;

protected:
    bool event(QEvent* event) override;

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};

} // namespace tarvelon::session
