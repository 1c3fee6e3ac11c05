/*
 * A table widget set up as a list with single-row selection, cells made on demand, optional ticks
 * and one in-place editor at a time. Item creates and formats cells from the per-column colours
 * and alignments. Tick changes arrive in OnItemChanged, which m_updatingChecks silences while
 * cells are created or ticks are reset in bulk. An editor opened by EditWithList or
 * EditWithNumbers reports through its signals to FinishEdit, which closes it, asks the accept
 * handler and writes the text.
 */
#include "uikit/ReportCtrl.h"

#include "uikit/CellEditors.h"
#include "uikit/ColorRef.h"

#include <QMouseEvent>
#include <QPointer>

namespace tarvelon::uikit {

CReportCtrl::CReportCtrl(QWidget* parent) : QTableWidget(parent)
{
    setHorizontalHeader(new CHeaderCtrlCl(this));
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setSortingEnabled(false);
    // Tab leaves the list for the dialog's next control; the arrows walk the rows.
    setTabKeyNavigation(false);
    connect(this, &QTableWidget::itemChanged, this, &CReportCtrl::OnItemChanged);
}

int CReportCtrl::InsertColumn(int column, const QString& title, int width, Qt::Alignment alignment)
{
    column = std::clamp(column, 0, columnCount());
    insertColumn(column);
    auto* header = new QTableWidgetItem(title);
    header->setTextAlignment(alignment | Qt::AlignVCenter);
    setHorizontalHeaderItem(column, header);
    setColumnWidth(column, width);
    // Both vectors run parallel to the columns, so a column added in the middle shifts their later
    // entries too. Adding one with insertColumn alone would leave Item indexing past their end.
    m_columnColours.insert(m_columnColours.begin() + column, QColor());
    m_columnAlignment.insert(m_columnAlignment.begin() + column, alignment);
    return column;
}

void CReportCtrl::SetColumnTextColor(int column, uint32_t colourRef)
{
    if (column < 0 || column >= columnCount()) {
        return;
    }
    m_columnColours[static_cast<size_t>(column)] = ToQColor(colourRef);
    for (int row = 0; row < rowCount(); ++row) {
        if (QTableWidgetItem* cell = item(row, column)) {
            cell->setForeground(m_columnColours[static_cast<size_t>(column)]);
        }
    }
}

// Returns the cell, making it with its column's format when the table has none there, or null
// outside the table. The table owns the cell once setItem has taken it.
QTableWidgetItem* CReportCtrl::Item(int row, int column)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return nullptr;
    }
    QTableWidgetItem* cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem();
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (column == 0 && m_checkBoxes) {
            flags |= Qt::ItemIsUserCheckable;
            NameCheckCell(*cell);
        }
        cell->setFlags(flags);
        cell->setTextAlignment(m_columnAlignment[static_cast<size_t>(column)] | Qt::AlignVCenter);
        if (m_columnColours[static_cast<size_t>(column)].isValid()) {
            cell->setForeground(m_columnColours[static_cast<size_t>(column)]);
        }
        // Saved and restored rather than simply cleared: SetCheckBoxes calls this with the guard
        // already up, and clearing it here would let its remaining changes through as ticks.
        const bool wasUpdating = m_updatingChecks;
        m_updatingChecks = true;
        if (column == 0 && m_checkBoxes) {
            cell->setCheckState(Qt::Unchecked);
        }
        setItem(row, column, cell);
        m_updatingChecks = wasUpdating;
    }
    return cell;
}

int CReportCtrl::InsertRow(int row, const QStringList& texts)
{
    row = std::clamp(row, 0, rowCount());
    insertRow(row);
    for (int column = 0; column < columnCount(); ++column) {
        // Item makes each cell as needed, so missing texts give empty cells and surplus texts are
        // ignored.
        Item(row, column)->setText(column < texts.size() ? texts[column] : QString());
    }
    return row;
}

void CReportCtrl::SetItemText(int row, int column, const QString& text)
{
    if (QTableWidgetItem* cell = Item(row, column)) {
        cell->setText(text);
    }
}

QString CReportCtrl::ItemText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

bool CReportCtrl::DeleteRow(int row)
{
    if (row < 0 || row >= rowCount()) {
        return false;
    }
    // Done before the removal because the editor's handlers hold a row number: with row 4 being
    // edited, removing row 1 would make them act on the former row 5.
    EndEditing(false);
    removeRow(row);
    return true;
}

void CReportCtrl::DeleteAllRows()
{
    EndEditing(false);
    setRowCount(0);
}

void CReportCtrl::NameCheckCell(QTableWidgetItem& cell) const
{
    // A tick box shows no text: a screen reader names it by its column.
    if (const QTableWidgetItem* header = horizontalHeaderItem(0))
        cell.setData(Qt::AccessibleTextRole, header->text());
}

void CReportCtrl::SetCheckBoxes(bool on, bool single)
{
    m_checkBoxes = on;
    m_singleCheck = single;
    // Resetting the ticks is not reported through CheckChanged.
    m_updatingChecks = true;
    for (int row = 0; row < rowCount(); ++row) {
        if (QTableWidgetItem* cell = Item(row, 0)) {
            cell->setFlags(on ? cell->flags() | Qt::ItemIsUserCheckable
                              : cell->flags() & ~Qt::ItemIsUserCheckable);
            if (on) {
                cell->setCheckState(Qt::Unchecked);
                NameCheckCell(*cell);
            } else {
                // An empty value removes the box; Unchecked would still draw an empty one.
                cell->setData(Qt::CheckStateRole, QVariant());
            }
        }
    }
    m_updatingChecks = false;
}

void CReportCtrl::SetCheck(int row, bool checked)
{
    if (!m_checkBoxes) {
        return;
    }
    if (QTableWidgetItem* cell = Item(row, 0)) {
        // Goes through OnItemChanged, which keeps a single tick.
        cell->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

bool CReportCtrl::GetCheck(int row) const
{
    const QTableWidgetItem* cell = item(row, 0);
    return m_checkBoxes && cell && cell->checkState() == Qt::Checked;
}

int CReportCtrl::FirstCheckedRow() const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (GetCheck(row)) {
            return row;
        }
    }
    return -1;
}

// Turns a change in the first column into CheckChanged. With single ticking on, the other rows are
// cleared and reported first: ticking row 5 while row 2 is ticked emits CheckChanged(2, false),
// then CheckChanged(5, true).
void CReportCtrl::OnItemChanged(QTableWidgetItem* changed)
{
    if (m_updatingChecks || !m_checkBoxes || changed->column() != 0) {
        return;
    }
    const bool checked = changed->checkState() == Qt::Checked;
    if (checked && m_singleCheck) {
        // Unticking a row raises itemChanged again; the guard stops that nested call from emitting
        // a second signal for the row.
        m_updatingChecks = true;
        for (int row = 0; row < rowCount(); ++row) {
            QTableWidgetItem* cell = item(row, 0);
            if (cell && cell != changed && cell->checkState() != Qt::Unchecked) {
                cell->setCheckState(Qt::Unchecked);
                emit CheckChanged(row, false);
            }
        }
        m_updatingChecks = false;
    }
    emit CheckChanged(changed->row(), checked);
}

int CReportCtrl::SelectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

void CReportCtrl::SelectRow(int row)
{
    // -1 or any other missing row means no selection, matching what SelectedRow returns.
    if (row < 0 || row >= rowCount()) {
        clearSelection();
        return;
    }
    selectRow(row);
    setCurrentCell(row, 0);
    scrollToItem(item(row, 0));
}

void CReportCtrl::SetEditHandlers(AcceptFn accept, CancelFn cancel)
{
    m_onAccept = std::move(accept);
    m_onCancel = std::move(cancel);
}

void CReportCtrl::PlaceEditor(QWidget* editor, int row, int column)
{
    m_editor = editor;
    // Editors are children of the viewport and visualRect is in viewport coordinates, so no
    // mapping is needed.
    editor->setGeometry(visualRect(model()->index(row, column)));
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
}

CComboBox4ListCtrl* CReportCtrl::EditWithList(int row, int column, const QStringList& entries, int current)
{
    // Accepts the previous editor first, as m_editor holds just one. Its accept handler may change
    // the rows, so the cell is looked up only afterwards.
    EndEditing(true);
    if (!Item(row, column)) {
        return nullptr;
    }
    auto* editor = new CComboBox4ListCtrl(viewport());
    editor->addItems(entries);
    // With three entries, 7 becomes 2 and -1 becomes 0; an empty list gives -1, no selection.
    editor->setCurrentIndex(
        std::clamp(current, entries.isEmpty() ? -1 : 0, static_cast<int>(entries.size()) - 1));
    connect(editor, &CComboBox4ListCtrl::Accepted, this, [this, editor, row, column](int index) {
        FinishEdit(row, column, true, CellEdit{editor->itemText(index), index});
    });
    connect(editor, &CComboBox4ListCtrl::Cancelled, this,
            [this, row, column] { FinishEdit(row, column, false, CellEdit{}); });
    PlaceEditor(editor, row, column);
    return editor;
}

CEditBox* CReportCtrl::EditWithNumbers(int row, int column, const QString& text)
{
    EndEditing(true);
    if (!Item(row, column)) {
        return nullptr;
    }
    auto* editor = new CEditBox(viewport());
    editor->setText(text);
    editor->selectAll();
    connect(editor, &CEditBox::Accepted, this, [this, row, column](const QString& value) {
        FinishEdit(row, column, true, CellEdit{value, -1});
    });
    connect(editor, &CEditBox::Cancelled, this,
            [this, row, column] { FinishEdit(row, column, false, CellEdit{}); });
    PlaceEditor(editor, row, column);
    return editor;
}

void CReportCtrl::FinishEdit(int row, int column, bool accepted, const CellEdit& edit)
{
    QWidget* editor = m_editor;
    // Cleared before any handler runs, so one that calls EndEditing or opens another editor does
    // not meet this one again.
    m_editor = nullptr;
    if (editor) {
        // Disconnected so that hiding it cannot finish the edit twice; deleted later because it
        // may be the sender of the signal being handled.
        editor->disconnect(this);
        editor->hide();
        editor->deleteLater();
    }
    // Rows may have gone while the editor was open.
    if (row >= rowCount() || column >= columnCount()) {
        return;
    }
    if (!accepted) {
        if (m_onCancel) {
            m_onCancel(row, column);
        }
        return;
    }
    // The handler may destroy the list, so self is checked before the write. It may also remove
    // rows, which SetItemText tolerates by checking the range again. Without a handler the text is
    // written as it is.
    QPointer<CReportCtrl> self(this);
    const bool write = m_onAccept ? m_onAccept(row, column, edit) : true;
    if (self && write) {
        SetItemText(row, column, edit.text);
    }
}

void CReportCtrl::EndEditing(bool accept)
{
    // With no editor open both casts give null and nothing happens.
    if (auto* edit = qobject_cast<CEditBox*>(m_editor)) {
        edit->Finish(accept);
    } else if (auto* list = qobject_cast<CComboBox4ListCtrl*>(m_editor)) {
        list->Finish(accept);
    }
}

void CReportCtrl::mousePressEvent(QMouseEvent* event)
{
    // Read before the base class moves the selection: with row 3 selected, a click in row 5 only
    // selects it, and the next click there calls the handler.
    const int selectedBefore = SelectedRow();
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid() && index.row() == selectedBefore &&
        m_onCellClick) {
        m_onCellClick(index.row(), index.column());
    }
}

} // namespace tarvelon::uikit
