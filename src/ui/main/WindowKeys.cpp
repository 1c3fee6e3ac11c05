#include "ui/main/WindowKeys.h"

#include "session/KeyboardSession.h"
#include "skin/PngButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tarvelon::ui {

WindowKeys::WindowKeys(QWidget& window, session::KeyboardSession& session, QWidget* modeList)
    : QObject(&window), m_window(window), m_session(session), m_modeList(modeList)
{
    qApp->installEventFilter(this);
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!(press || event->type() == QEvent::KeyRelease) || !widget || widget->window() != &m_window)
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    // Undo and redo of the key edits win over a number box's own undo;
    // both redo keys people know are taken.
    if (press && keyEvent->matches(QKeySequence::Undo)) {
        m_session.Undo();
        return true;
    }
    if (press && (keyEvent->matches(QKeySequence::Redo) ||
                  keyEvent->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y))) {
        m_session.Redo();
        return true;
    }
    // Enter and Escape never close the window; Enter still clicks the button
    // Tab led to.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        // The window's focus widget, whether or not the window is active yet.
        if (!button || button != m_window.focusWidget())
            return true;
        // The skinned buttons click themselves; a picture button is clicked here.
        if (qobject_cast<skin::CPngButton*>(button))
            return false;
        if (press && !keyEvent->isAutoRepeat())
            button->click();
        return true;
    }
    if (key == Qt::Key_Escape)
        return true;
    // The arrows would walk the mode list and change the lighting; F4 or
    // Space opens it, and the arrows choose in the open list.
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    return arrow && m_modeList && m_modeList->hasFocus();
}

} // namespace tarvelon::ui
