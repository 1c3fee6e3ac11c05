#include "uikit/CellEditors.h"

#include <optional>
#include <utility>

#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace tarvelon::uikit {
namespace {

// What a key does to an in-place editor: Enter accepts (true), Escape cancels
// (false); any other key is the control's own.
std::optional<bool> EndingKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    case Qt::Key_Escape:
        return false;
    default:
        return std::nullopt;
    }
}

// Ends an editor once: the first call runs `accepted` or `cancelled`, later
// ones do nothing.
template <typename Accepted, typename Cancelled>
void EndOnce(bool& finished, bool accept, Accepted accepted, Cancelled cancelled)
{
    if (std::exchange(finished, true)) {
        return;
    }
    if (accept) {
        accepted();
    } else {
        cancelled();
    }
}

} // namespace

CHeaderCtrlCl::CHeaderCtrlCl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setSortIndicatorShown(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSectionResizeMode(QHeaderView::Fixed);
}

CEditBox::CEditBox(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}

void CEditBox::Finish(bool accept)
{
    EndOnce(
        m_finished, accept, [this] { emit Accepted(text()); }, [this] { emit Cancelled(); });
}

void CEditBox::keyPressEvent(QKeyEvent* event)
{
    if (const auto accept = EndingKey(*event)) {
        Finish(*accept);
    } else {
        QLineEdit::keyPressEvent(event);
    }
}

void CEditBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    Finish(true);
}

CComboBox4ListCtrl::CComboBox4ListCtrl(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] { Finish(true); });
}

void CComboBox4ListCtrl::Finish(bool accept)
{
    EndOnce(
        m_finished, accept, [this] { emit Accepted(currentIndex()); }, [this] { emit Cancelled(); });
}

void CComboBox4ListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (const auto accept = EndingKey(*event)) {
        Finish(*accept);
    } else {
        QComboBox::keyPressEvent(event);
    }
}

void CComboBox4ListCtrl::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // The open list takes the focus for a moment; that is not leaving the editor.
    if (event->reason() != Qt::PopupFocusReason) {
        Finish(true);
    }
}

} // namespace tarvelon::uikit
