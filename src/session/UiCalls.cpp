#include "session/UiCalls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace tarvelon::session {

namespace {

const QEvent::Type kRunCalls = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

UiCalls::~UiCalls() = default;

void UiCalls::Post(std::function<void()> call)
{
    QEvent* wake = nullptr;
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
        // Made under the lock: the UI thread takes the lock before it reads the event.
        wake = new QEvent(kRunCalls);
    }
    QCoreApplication::postEvent(this, wake);
}

bool UiCalls::OnOwnThread() const
{
    return QThread::currentThread() == thread();
}

bool UiCalls::event(QEvent* event)
{
    std::unique_lock lock(m_mutex);
    if (event->type() != kRunCalls) {
        lock.unlock();
        return QObject::event(event);
    }
    // One call at a time: a call may post more, or run a nested event loop.
    while (!m_calls.empty()) {
        std::function<void()> call = std::move(m_calls.front());
        m_calls.pop_front();
        lock.unlock();
        call();
        lock.lock();
    }
    return true;
}

} // namespace tarvelon::session
