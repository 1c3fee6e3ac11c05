// The note in the title bar's empty middle: an OpenRGB client drives the
// lighting, or the server's port could not be had. Hidden otherwise.
#pragma once

#include <functional>

#include <QLabel>

namespace tarvelon::language {
class Language;
}
namespace tarvelon::openrgb {
class ServerControl;
}

namespace tarvelon::ui {

class OpenRgbNoteView final : public QLabel
{
public:
    // A child of window that follows the server's changes; clientSize gives
    // the window's client area, which places the note.
    OpenRgbNoteView(QWidget& window, openrgb::ServerControl& server, const language::Language& texts,
                    std::function<QSize()> clientSize);

private:
    void Follow();

    openrgb::ServerControl& m_server;
    const language::Language& m_texts;
    std::function<QSize()> m_clientSize;
};

} // namespace tarvelon::ui
