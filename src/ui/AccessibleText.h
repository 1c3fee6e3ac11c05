// Names and descriptions a screen reader reads, set only when they change: each
// change is announced, and the views set them at every refresh.
#pragma once

#include <QString>
#include <QWidget>

namespace tarvelon::ui {

inline void SetAccessibleText(QWidget& widget, const QString& name, const QString& description = {})
{
    if (widget.accessibleName() != name)
        widget.setAccessibleName(name);
    if (widget.accessibleDescription() != description)
        widget.setAccessibleDescription(description);
}

} // namespace tarvelon::ui
