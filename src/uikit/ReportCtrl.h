// The report list: columns, full-row selection, grid lines, optional check
// boxes and in-place cell editors.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QColor>
#include <QStringList>
#include <QTableWidget>

namespace tarvelon::uikit {

class CComboBox4ListCtrl;
class CEditBox;

// What an in-place editor gave: the text and, for a drop-down list, the entry.
struct CellEdit
{
    QString text;
    int index = -1;
};

class CReportCtrl : public QTableWidget
{
    Q_OBJECT
public:
    // Returns true to write `edit.text` into the cell.
    using AcceptFn = std::function<bool(int row, int column, const CellEdit& edit)>;
    using CancelFn = std::function<void(int row, int column)>;
    // A click in a cell of the row that was already selected.
    using CellClickFn = std::function<void(int row, int column)>;

    explicit CReportCtrl(QWidget* parent = nullptr);

    // Adds a column at `column` (appends when past the end); returns its index.
    int InsertColumn(int column, const QString& title, int width, Qt::Alignment alignment = Qt::AlignLeft);
    void SetColumnTextColor(int column, uint32_t colourRef);

    // Inserts a row at `row` (appends when past the end) with the texts from the
    // first column on; returns its index.
    int InsertRow(int row, const QStringList& texts);
    void SetItemText(int row, int column, const QString& text);
    // The text of a cell; "" for a cell that does not exist.
    QString ItemText(int row, int column) const;
    // Returns false when there is no such row.
    bool DeleteRow(int row);
    void DeleteAllRows();

    // Check boxes in the first column; with `single`, ticking one row unticks the rest.
    void SetCheckBoxes(bool on, bool single = false);
    void SetCheck(int row, bool checked);
    bool GetCheck(int row) const;
    // The first ticked row, or -1.
    int FirstCheckedRow() const;

    // The selected row, or -1.
    int SelectedRow() const;
    void SelectRow(int row);

    void SetCellClickHandler(CellClickFn handler) { m_onCellClick = std::move(handler); }
    void SetEditHandlers(AcceptFn accept, CancelFn cancel);
    // Opens a drop-down list of `entries` over the cell, at `current`.
    CComboBox4ListCtrl* EditWithList(int row, int column, const QStringList& entries, int current);
    // Opens a numbers-only field over the cell holding `text`.
    CEditBox* EditWithNumbers(int row, int column, const QString& text);
    bool IsEditing() const { return m_editor != nullptr; }
    // Ends an open editor, accepting or cancelling it.
    void EndEditing(bool accept);

signals:
    void CheckChanged(int row, bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QTableWidgetItem* Item(int row, int column);
    void NameCheckCell(QTableWidgetItem& cell) const;
    void PlaceEditor(QWidget* editor, int row, int column);
    void FinishEdit(int row, int column, bool accepted, const CellEdit& edit);
    void OnItemChanged(QTableWidgetItem* item);

    bool m_checkBoxes = false;
    bool m_singleCheck = false;
    bool m_updatingChecks = false;
    QWidget* m_editor = nullptr;
    AcceptFn m_onAccept;
    CancelFn m_onCancel;
    CellClickFn m_onCellClick;
    std::vector<QColor> m_columnColours; // invalid: the list's own colour
    std::vector<Qt::Alignment> m_columnAlignment;
};

} // namespace tarvelon::uikit
