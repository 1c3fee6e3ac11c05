/*
 * Turns a list of items into a QMenu and gives back the id of the chosen one. The id travels as a
 * dynamic property on the action: BuildPopupMenu writes it and CommandOf reads it.
 */
#include "uikit/PopupMenu.h"

namespace tarvelon::uikit {

namespace {

constexpr const char* kCommandProperty = "tarvelonCommand";

} // namespace

int CommandOf(const QAction* action)
{
    // An action without the property, such as a separator, gives an invalid variant, which
    // converts to 0.
    return action ? action->property(kCommandProperty).toInt() : 0;
}

std::unique_ptr<QMenu> BuildPopupMenu(const std::vector<MenuItem>& items, int defaultCommand, QWidget* parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    for (const MenuItem& item : items) {
        if (item.commandId == 0 && item.text.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.text);
        action->setProperty(kCommandProperty, item.commandId);
        action->setEnabled(item.enabled);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // A defaultCommand of 0 means no default, even if a captioned item has id 0.
        if (defaultCommand != 0 && item.commandId == defaultCommand) {
            // The default item is the one a double-click would run: shown bold.
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            menu->setDefaultAction(action);
        }
    }
    return menu;
}

int TrackPopupMenu(QMenu& menu, QPoint globalPos)
{
    // exec returns null when the menu is dismissed, and CommandOf turns that into 0.
    return CommandOf(menu.exec(globalPos));
}

} // namespace tarvelon::uikit
