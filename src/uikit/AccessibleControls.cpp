/*
 * Gives Qt's accessibility layer an interface for the bitmap sliders and picture buttons.
 * InstallAccessibleControls registers the factories, and Qt calls them when it needs an interface
 * for an object. The interfaces keep no value or checked state of their own: queries read the
 * widget, and changes go through SetPosAndTell or click, so the owner is told as it is for user
 * input.
 */
#include "uikit/AccessibleControls.h"

#include "skin/PngButtonAccessible.h"
#include "uikit/BitmapSlider.h"
#include "uikit/PictureButton.h"

namespace tarvelon::uikit {

namespace {

QAccessibleInterface* SliderFactory(const QString& className, QObject* object)
{
    // Qt tries an object's own class name and then those of its base classes, so this exact match
    // serves subclasses too.
    if (className != QLatin1String(CBitmapSlider::staticMetaObject.className()))
        return nullptr;
    auto* slider = qobject_cast<CBitmapSlider*>(object);
    return slider ? new BitmapSliderAccessible(slider) : nullptr;
}

QAccessibleInterface* PictureButtonFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String(CPictureButton::staticMetaObject.className()))
        return nullptr;
    auto* button = qobject_cast<CPictureButton*>(object);
    return button ? new PictureButtonAccessible(button) : nullptr;
}

} // namespace

BitmapSliderAccessible::BitmapSliderAccessible(CBitmapSlider* slider)
    : QAccessibleWidget(slider, QAccessible::Slider)
{}

CBitmapSlider* BitmapSliderAccessible::Slider() const
{
    return static_cast<CBitmapSlider*>(widget());
}

void* BitmapSliderAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The value interface is a second base class with its own address inside the object, so the
    // void pointer must be made from exactly that type.
    if (t == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QVariant BitmapSliderAccessible::currentValue() const
{
    return Slider()->Pos();
}

void BitmapSliderAccessible::setCurrentValue(const QVariant& value)
{
    // A disabled slider refuses the change, as it would from the mouse. A value that is no number
    // converts to 0, which the slider then clamps to its range.
    if (widget()->isEnabled())
        Slider()->SetPosAndTell(value.toInt());
}

QVariant BitmapSliderAccessible::maximumValue() const
{
    return Slider()->Maximum();
}

QVariant BitmapSliderAccessible::minimumValue() const
{
    return Slider()->Minimum();
}

QVariant BitmapSliderAccessible::minimumStepSize() const
{
    return 1;
}

PictureButtonAccessible::PictureButtonAccessible(CPictureButton* button)
    : QAccessibleWidget(button, QAccessible::Button)
{}

CPictureButton* PictureButtonAccessible::Button() const
{
    return static_cast<CPictureButton*>(widget());
}

QAccessible::Role PictureButtonAccessible::role() const
{
    // This tests whether a checked state exists, not its value: a button reporting false is still
    // a check box.
    return Button()->AccessibleChecked() ? QAccessible::CheckBox : QAccessible::Button;
}

QAccessible::State PictureButtonAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.pressed = Button()->isDown();
    if (const std::optional<bool> checked = Button()->AccessibleChecked()) {
        s.checkable = true;
        s.checked = *checked;
    }
    return s;
}

QStringList PictureButtonAccessible::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled())
        names << (Button()->AccessibleChecked() ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
}

void PictureButtonAccessible::doAction(const QString& actionName)
{
    if (!widget()->isEnabled())
        return;
    // Either name leads to the same click, so a caller holding the older name still works after
    // the role changes.
    if (actionName == pressAction() || actionName == toggleAction())
        Button()->click();
    else
        QAccessibleWidget::doAction(actionName);
}

void InstallAccessibleControls()
{
    skin::InstallPngButtonAccessible();
    QAccessible::installFactory(&SliderFactory);
    QAccessible::installFactory(&PictureButtonFactory);
}

} // namespace tarvelon::uikit
