// What a screen reader sees of the controls that paint themselves: the bitmap
// slider as a slider with its value; the picture buttons (skin) as buttons.
#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace tarvelon::uikit {

class CBitmapSlider;
class CPictureButton;

class BitmapSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit BitmapSliderAccessible(CBitmapSlider* slider);

    void* interface_cast(QAccessible::InterfaceType t) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    CBitmapSlider* Slider() const;
};

// A picture button: a push button, or a check box while it reports a checked state.
class PictureButtonAccessible : public QAccessibleWidget
{
public:
    explicit PictureButtonAccessible(CPictureButton* button);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    CPictureButton* Button() const;
};

// Installs the factories of every self-painted control (the skin's picture
// buttons among them); call once before the first window is shown.
void InstallAccessibleControls();

} // namespace tarvelon::uikit
