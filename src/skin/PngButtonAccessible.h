// What a screen reader sees of a picture button: a push button, or a check box
// for a toggle and for a key while mark mode is on, with its on, mark,
// selection and pressed states, and the press and toggle actions; a graphic
// for a picture the mouse passes through.
#pragma once

#include <QAccessibleWidget>

namespace tarvelon::skin {

class CPngButton;

class PngButtonAccessible : public QAccessibleWidget
{
public:
    explicit PngButtonAccessible(CPngButton* button);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    // The accessible name when one is set, else the caption without its mnemonic
    // mark; the accessible description.
    QString text(QAccessible::Text t) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    CPngButton* Button() const;
    // A picture laid over or under other controls (the mouse passes through it)
    // is shown as a graphic with nothing to do.
    bool IsPicture() const;
    bool Checkable() const;
};

// Makes every CPngButton answer with a PngButtonAccessible; call once before
// the first window is shown.
void InstallPngButtonAccessible();

} // namespace tarvelon::skin
