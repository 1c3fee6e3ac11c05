// A button that is only a picture, as the lighting panel's switch, direction,
// multicolour and colour choices are: its pressed look is a picture of its own,
// so what a screen reader hears of that look is kept beside it.
#pragma once

#include <optional>

#include <QToolButton>

namespace tarvelon::uikit {

class CPictureButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CPictureButton(QWidget* parent = nullptr);

    // A toggle or one of a choice: checked while its picture shows it pressed;
    // nothing for a plain button.
    void SetAccessibleChecked(std::optional<bool> checked);
    std::optional<bool> AccessibleChecked() const { return m_checked; }

private:
    std::optional<bool> m_checked;
};

} // namespace tarvelon::uikit
