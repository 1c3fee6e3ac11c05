/*
 * Cycles the label's frames on one timer and hides it through a second, 100 ms one. Turning busy
 * on again stops the second timer, so back-to-back jobs keep the mark up without flicker.
 */
#include "uikit/BusyIndicator.h"

#include <utility>

#include <QLabel>
#include <QTimerEvent>

namespace tarvelon::uikit {

namespace {
constexpr int kLingerMs = 100;
}

BusyIndicator::BusyIndicator(QLabel& label, FrameLoader loadFrames, int periodMs)
    : QObject(&label), m_label(label), m_loadFrames(std::move(loadFrames)), m_periodMs(periodMs)
{}

void BusyIndicator::SetBusy(bool busy)
{
    m_busy = busy;
    if (!busy) {
        m_linger.start(kLingerMs, this);
        return;
    }
    m_linger.stop();
    // Exchanging the loader for null makes this run once; later calls reuse m_frames.
    if (m_loadFrames)
        m_frames = std::exchange(m_loadFrames, nullptr)();
    m_frame = 0;
    if (!m_frames.empty())
        m_label.setPixmap(m_frames.front());
    m_label.show();
    m_label.raise();
    if (!m_animation.isActive())
        m_animation.start(m_periodMs, this);
}

void BusyIndicator::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_linger.timerId()) {
        m_linger.stop();
        if (m_busy)
            return;
        m_animation.stop();
        m_label.hide();
    } else if (event->timerId() == m_animation.timerId() && !m_frames.empty()) {
        // Three frames run 0, 1, 2, 0.
        m_frame = (m_frame + 1) % static_cast<int>(m_frames.size());
        m_label.setPixmap(m_frames[static_cast<std::size_t>(m_frame)]);
    }
}

} // namespace tarvelon::uikit
