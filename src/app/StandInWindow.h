// A hidden main window that answers the other instances until the full main
// window takes its place: it carries the marker, shows itself (or the
// no-keyboard box) on "OPEN" and ends the program on "KILL".
#pragma once

#include "platform/InstanceChannel.h"

#include <functional>
#include <memory>

#include <QDialog>

namespace tarvelon::platform {
class Prompt;
}
namespace tarvelon::skin {
class TextLookup;
}

namespace tarvelon::app {

class StandInWindow : public QDialog
{
    Q_OBJECT
public:
    struct Services
    {
        const skin::TextLookup& texts;
        platform::Prompt& prompt;
        std::function<int()> keyboardCount; // the last seen keyboard count
        std::function<void()> shutdown;     // the ordered end, run by the Exit command
    };
    explicit StandInWindow(Services services);
    ~StandInWindow() override;

    // Starts answering other instances; false when the socket cannot be made.
    bool Publish();

    // The dispatcher for messages from other processes and from this one.
    int64_t Dispatch(const platform::WindowMessage& message);

    void OpenAction();
    void ExitCommand();

private:
    Services m_services;
    std::unique_ptr<platform::InstanceServer> m_server;
};

} // namespace tarvelon::app
