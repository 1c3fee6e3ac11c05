#include "uikit/CellEditors.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace tarvelon::uikit {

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
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (accept) {
        emit Accepted(text());
    } else {
        emit Cancelled();
    }
}

void CEditBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Finish(true);
        return;
    case Qt::Key_Escape:
        Finish(false);
        return;
    default:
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
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (accept) {
        emit Accepted(currentIndex());
    } else {
        emit Cancelled();
    }
}

void CComboBox4ListCtrl::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Finish(true);
        return;
    case Qt::Key_Escape:
        Finish(false);
        return;
    default:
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
