// In-place editors of the report list: a drop-down list and a numbers-only edit.
// Each ends once, by accepting or cancelling.
#pragma once

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>

namespace tarvelon::uikit {

// A column header that does not react to clicks and shows no sort marks.
class CHeaderCtrlCl : public QHeaderView
{
    Q_OBJECT
public:
    explicit CHeaderCtrlCl(QWidget* parent = nullptr);
};

// Digits only. Enter or leaving the field accepts, Escape cancels.
class CEditBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit CEditBox(QWidget* parent = nullptr);
    bool IsFinished() const { return m_finished; }
    // Ends the edit once: later calls, Enter, Escape or leaving do nothing.
    void Finish(bool accept);

signals:
    void Accepted(const QString& text);
    void Cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_finished = false;
};

// Choosing an entry or leaving the list accepts, Escape cancels.
class CComboBox4ListCtrl : public QComboBox
{
    Q_OBJECT
public:
    explicit CComboBox4ListCtrl(QWidget* parent = nullptr);
    bool IsFinished() const { return m_finished; }
    // Ends the edit once: later calls, Enter, Escape or leaving do nothing.
    void Finish(bool accept);

signals:
    void Accepted(int index);
    void Cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_finished = false;
};

} // namespace tarvelon::uikit
