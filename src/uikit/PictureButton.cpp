/*
 * Keeps the checked state meant for screen readers and announces changes to it.
 */
#include "uikit/PictureButton.h"

#include <QAccessible>

namespace tarvelon::uikit {

CPictureButton::CPictureButton(QWidget* parent) : QToolButton(parent) {}

void CPictureButton::SetAccessibleChecked(std::optional<bool> checked)
{
    if (checked == m_checked)
        return;
    QAccessible::State changed;
    // The flags mark what changed, not the new values: from none to false sets checkable alone,
    // from none to true sets both.
    changed.checkable = checked.has_value() != m_checked.has_value();
    changed.checked = checked.value_or(false) != m_checked.value_or(false);
    m_checked = checked;
    if (QAccessible::isActive()) {
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace tarvelon::uikit
