/*
 * Shows or hides a label across the top of the window according to the OpenRGB server's setting
 * and status. The constructor registers Follow() with the server and also runs it once, so the
 * label is right before the first change arrives. Each run makes the whole choice again, text and
 * place included.
 */
#include "ui/main/OpenRgbNoteView.h"

#include "language/Language.h"
#include "language/TextFormat.h"
#include "openrgb/ServerControl.h"

#include <algorithm>
#include <utility>

namespace tarvelon::ui {

OpenRgbNoteView::OpenRgbNoteView(QWidget& window, openrgb::ServerControl& server,
                                 const language::Language& texts, std::function<QSize()> clientSize)
    : QLabel(&window), m_server(server), m_texts(texts), m_clientSize(std::move(clientSize))
{
    setObjectName(QStringLiteral("openRgbNote"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    // Clicks and drags go through the label to the window beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(
        QStringLiteral("QLabel { background: rgba(12, 14, 20, 215); color: #ffcf6e; border: 1px solid "
                       "#ffcf6e; border-radius: 4px; padding: 3px 10px; }"));
    hide();
    m_server.SetChanged([this] { Follow(); });
    Follow();
}

void OpenRgbNoteView::Follow()
{
    const openrgb::ServerSetting setting = m_server.Setting();
    QString text;
    switch (openrgb::NoteFor(setting, m_server.Status())) {
    case openrgb::ServerNote::None:
        hide();
        return;
    case openrgb::ServerNote::ClientDrives:
        text = QString::fromStdString(m_texts.Text("OPENRGB_DRIVING"));
        break;
    case openrgb::ServerNote::NotServing:
        text = QString::fromStdString(
            language::FormatText(m_texts.Text("OPENRGB_NOT_SERVING"), static_cast<long long>(setting.port)));
        break;
    }
    setText(text);
    setAccessibleName(text);
    // In the title bar's empty middle, between the name and the window's buttons:
    // seen at once, and over no control.
    const QSize client = m_clientSize();
    // Multiplied before dividing, as 27 / 100 alone is 0 in integers. A client 1000 pixels wide
    // gives left 270 and width 590, so the note ends at 860.
    const int left = client.width() * 27 / 100;
    const int width = client.width() * 59 / 100;
    // The skin's title bar is 54 pixels high: the note sits in its middle.
    constexpr int kTitleBarHeight = 54;
    // At most 46 pixels, which leaves 4 free above and below. A text 30 high sits at 12; one 60
    // high is held to 46 and sits at 4.
    const int height = std::min(heightForWidth(width), kTitleBarHeight - 8);
    setGeometry(left, (kTitleBarHeight - height) / 2, width, height);
    show();
    raise();
}

} // namespace tarvelon::ui
