// Popup menus built from (command id, text) items.
#pragma once

#include <memory>
#include <vector>

#include <QMenu>
#include <QPoint>
#include <QString>

namespace tarvelon::uikit {

struct MenuItem
{
    int commandId = 0; // 0 with empty text: a separator
    QString text;
    bool checked = false;
    bool enabled = true;
};

// The command id an action of a built menu carries, or 0.
int CommandOf(const QAction* action);

// Builds the menu; `defaultCommand` (when listed) is shown as the default item.
std::unique_ptr<QMenu> BuildPopupMenu(const std::vector<MenuItem>& items, int defaultCommand = 0,
                                      QWidget* parent = nullptr);

// Shows the menu at `globalPos` and waits; returns the chosen command id, or 0
// when the menu was closed without a choice.
int TrackPopupMenu(QMenu& menu, QPoint globalPos);

} // namespace tarvelon::uikit
