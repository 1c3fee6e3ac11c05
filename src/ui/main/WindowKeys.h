// The main window's own keys, seen before any of its controls: undo and redo
// of the key edits, Enter and Escape that must not close it (Enter clicks
// the focused button), and the arrows that must not walk the mode list.
#pragma once

#include <QObject>

class QWidget;

namespace tarvelon::session {
class KeyboardSession;
}

namespace tarvelon::ui {

class WindowKeys : public QObject
{
public:
    // Filters the keys of every widget in `window`; modeList may be null.
    WindowKeys(QWidget& window, session::KeyboardSession& session, QWidget* modeList);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    session::KeyboardSession& m_session;
    QWidget* m_modeList;
};

} // namespace tarvelon::ui
