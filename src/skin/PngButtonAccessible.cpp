/*
 * Qt asks the factory for an interface to an object, and the factory answers for picture buttons
 * and gives null for other objects, which leaves them to other factories. The interface holds no
 * copy of the button's state: role, state, text and actions are worked out from the live button at
 * each call. Two tests, picture and checkable, steer both the role and the offered actions, so
 * what is announced and what can be done agree.
 */
#include "skin/PngButtonAccessible.h"

#include "skin/PngButton.h"

namespace tarvelon::skin {

namespace {

QAccessibleInterface* PngButtonFactory(const QString& className, QObject* object)
{
    // Qt repeats the query with the name of each base class in turn, so an object of a derived
    // class is matched when the walk reaches this name.
    if (className != QLatin1String(CPngButton::staticMetaObject.className()))
        return nullptr;
    auto* button = qobject_cast<CPngButton*>(object);
    return button ? new PngButtonAccessible(button) : nullptr;
}

// The caption without the "&" that marks a mnemonic ("&&" is a literal "&").
QString StripMnemonic(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skipping one "&" and copying whatever follows handles both cases: "&Cut && Go" becomes
        // "Cut & Go". A lone "&" at the end has nothing to mark and is kept.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

} // namespace

PngButtonAccessible::PngButtonAccessible(CPngButton* button) : QAccessibleWidget(button, QAccessible::Button)
{}

CPngButton* PngButtonAccessible::Button() const
{
    return static_cast<CPngButton*>(widget());
}

bool PngButtonAccessible::IsPicture() const
{
    return widget()->testAttribute(Qt::WA_TransparentForMouseEvents);
}

bool PngButtonAccessible::Checkable() const
{
    return Button()->IsAccessibleToggle() || Button()->AccessibleMark().has_value();
}

QAccessible::Role PngButtonAccessible::role() const
{
    if (IsPicture())
        return QAccessible::Graphic;
    return Checkable() ? QAccessible::CheckBox : QAccessible::Button;
}

QAccessible::State PngButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    const CPngButton* button = Button();
    s.pressed = button->isDown();
    if (Checkable()) {
        s.checkable = true;
        // The toggle's own state wins when a button is a toggle and has a mark as well.
        s.checked = button->IsAccessibleToggle() ? button->IsOn() : button->AccessibleMark().value_or(false);
    }
    if (button->IsAccessibleSelected()) {
        s.selectable = true;
        s.selected = true;
    }
    return s;
}

QString PngButtonAccessible::text(QAccessible::Text t) const
{
    const CPngButton* button = Button();
    switch (t) {
    case QAccessible::Name:
        if (!button->accessibleName().isEmpty())
            return button->accessibleName();
        return StripMnemonic(button->text());
    case QAccessible::Description:
        return button->accessibleDescription();
    default:
        return QAccessibleWidget::text(t);
    }
}

QStringList PngButtonAccessible::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled() && !IsPicture())
        names << (Checkable() ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
}

void PngButtonAccessible::doAction(const QString& actionName)
{
    if (!widget()->isEnabled() || IsPicture())
        return;
    // A click as the mouse gives it: the dialog's command runs.
    if (actionName == pressAction() || actionName == toggleAction())
        Button()->click();
    else
        QAccessibleWidget::doAction(actionName);
}

void InstallPngButtonAccessible()
{
    QAccessible::installFactory(&PngButtonFactory);
}

} // namespace tarvelon::skin
