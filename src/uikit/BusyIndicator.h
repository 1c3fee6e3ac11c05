// The busy mark: a picture label that cycles through its frames while work
// the user waits for runs, and stays a moment after it so that it is seen
// even when the work was quick.
#pragma once

#include <functional>
#include <vector>

#include <QBasicTimer>
#include <QObject>
#include <QPixmap>

class QLabel;

namespace tarvelon::uikit {

class BusyIndicator : public QObject
{
public:
    // The frames are read when the mark first shows, once: most runs never show it.
    using FrameLoader = std::function<std::vector<QPixmap>()>;
    BusyIndicator(QLabel& label, FrameLoader loadFrames, int periodMs);

    void SetBusy(bool busy);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QLabel& m_label;
    FrameLoader m_loadFrames;
    std::vector<QPixmap> m_frames;
    int m_periodMs;
    int m_frame = 0;
    bool m_busy = false;
    QBasicTimer m_animation;
    QBasicTimer m_linger;
};

} // namespace tarvelon::uikit
