/*
 * Drives a CReportCtrl with synthetic key and mouse events and checks its in-place editors, cell
 * clicks and check boxes. The fixture builds a small list whose edit handlers write each outcome
 * into a log, so a test opens an editor, sends keys, then compares the log with the cell text. The
 * accept handler returns a flag of the fixture, and that result decides whether the typed text
 * reaches the cell. Events go through sendEvent, so their handlers have run when the call returns;
 * deferred deletion still needs processEvents.
 */
#include "uikit/ReportCtrl.h"

#include "SkinTestSupport.h"
#include "uikit/CellEditors.h"

#include <string>
#include <vector>

#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace tarvelon::uikit {
namespace {

// Each character becomes one press with key code 0, so the target has just the text to go by. No
// release is sent.
void Type(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

// The press carries a key code and no text, which suits Return, Enter and Escape.
void Key(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// Both handlers append rather than overwrite, so an edit that ended twice would show as an extra
// entry.
struct EditLog
{
    std::vector<std::string> accepted; // "row,column,text,index"
    std::vector<std::string> cancelled;
};

class ReportList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is built, so this comes ahead of
        // the list.
        tarvelon::testing::TestApp();
        m_list = std::make_unique<CReportCtrl>();
        m_list->resize(300, 200);
        m_list->InsertColumn(0, QStringLiteral("Key"), 63);
        m_list->InsertColumn(1, QStringLiteral("Action"), 63);
        m_list->InsertColumn(2, QStringLiteral("Delay"), 63);
        // The tests count on these values: cell (0,2) starts as "10", cell (1,1) as "up" and cell
        // (1,2) as "20".
        for (const auto& row : {QStringList{"A", "down", "10"}, QStringList{"A", "up", "20"}}) {
            m_list->InsertRow(m_list->rowCount(), row);
        }
        m_list->SetEditHandlers(
            [this](int row, int column, const CellEdit& edit) {
                m_log.accepted.push_back(std::to_string(row) + "," + std::to_string(column) + "," +
                                         edit.text.toStdString() + "," + std::to_string(edit.index));
                // True lets the control store the new text; false leaves the cell as it was.
                return m_writeBack;
            },
            [this](int row, int column) {
                m_log.cancelled.push_back(std::to_string(row) + "," + std::to_string(column));
            });
        m_list->show();
    }

    std::unique_ptr<CReportCtrl> m_list;
    EditLog m_log;
    bool m_writeBack = true;
};

struct NumberCase
{
    const char* name;
    QString typed;
    int endKey;
    std::vector<std::string> accepted;
    std::vector<std::string> cancelled;
    // The edited cell starts as "20", so "20" here means the edit left it alone.
    QString cellAfter;
};

class ReportNumberEdit : public ReportList, public ::testing::WithParamInterface<NumberCase>
{};

TEST_P(ReportNumberEdit, AcceptsDigitsOnly)
{
    CEditBox* editor = m_list->EditWithNumbers(1, 2, m_list->ItemText(1, 2));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(m_list->IsEditing());
    // Removes the starting "20", so the result comes from the typed characters alone. With nothing
    // typed the editor stays empty.
    editor->clear();
    Type(editor, GetParam().typed);
    Key(editor, GetParam().endKey);
    EXPECT_FALSE(m_list->IsEditing());
    EXPECT_EQ(m_log.accepted, GetParam().accepted);
    EXPECT_EQ(m_log.cancelled, GetParam().cancelled);
    EXPECT_EQ(m_list->ItemText(1, 2), GetParam().cellAfter);
    // Hiding and deleting the finished editor must not end the edit a second time.
    QApplication::processEvents();
    EXPECT_EQ(m_log.accepted.size() + m_log.cancelled.size(), 1u);
}

// In "4a-5.0x" the letters, the sign and the point are dropped and 4, 5, 0 remain. The number
// editor reports index -1, and an empty text leaves two commas together in "1,2,,-1".
const NumberCase kNumberCases[] = {
    {"EnterAccepts", "450", Qt::Key_Return, {"1,2,450,-1"}, {}, "450"},
    {"LettersAndSignsAreDropped", "4a-5.0x", Qt::Key_Enter, {"1,2,450,-1"}, {}, "450"},
    {"EscapeCancels", "999", Qt::Key_Escape, {}, {"1,2"}, "20"},
    {"EmptyIsAccepted", "", Qt::Key_Return, {"1,2,,-1"}, {}, ""},
};

INSTANTIATE_TEST_SUITE_P(Keys, ReportNumberEdit, ::testing::ValuesIn(kNumberCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The typed 5 replaces the selected "10" and the handler is called once, but its false result
// keeps "10" in the cell.
TEST_F(ReportList, AcceptHandlerCanRefuseTheWriteBack)
{
    m_writeBack = false;
    CEditBox* editor = m_list->EditWithNumbers(0, 2, QStringLiteral("10"));
    Type(editor, QStringLiteral("5"));
    Key(editor, Qt::Key_Return);
    ASSERT_EQ(m_log.accepted.size(), 1u);
    EXPECT_EQ(m_list->ItemText(0, 2), QStringLiteral("10"));
}

TEST_F(ReportList, DropDownAcceptsChoiceAndCancels)
{
    // The second entry starts with two spaces, and both the log and the cell must keep them.
    const QStringList entries{QStringLiteral("\u2193"), QStringLiteral("  \u2191")};
    CComboBox4ListCtrl* list = m_list->EditWithList(0, 1, entries, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), 0);
    list->setCurrentIndex(1);
    // QComboBox emits activated for a user's choice, not for setCurrentIndex, so the test emits it
    // to finish the edit.
    emit list->activated(1);
    EXPECT_EQ(m_log.accepted, std::vector<std::string>{"0,1,  \u2191,1"});
    EXPECT_EQ(m_list->ItemText(0, 1), QStringLiteral("  \u2191"));

    list = m_list->EditWithList(1, 1, entries, 7); // out of range: the last entry
    EXPECT_EQ(list->currentIndex(), 1);
    Key(list, Qt::Key_Escape);
    // The first edit was accepted, so the cancel log holds this one entry.
    EXPECT_EQ(m_log.cancelled, std::vector<std::string>{"1,1"});
    EXPECT_EQ(m_list->ItemText(1, 1), QStringLiteral("up"));
}

// Opening another cell accepts the pending edit instead of dropping it; the second editor is then
// cancelled explicitly.
TEST_F(ReportList, OpeningASecondEditorEndsTheFirst)
{
    CEditBox* first = m_list->EditWithNumbers(0, 2, QStringLiteral("10"));
    Type(first, QStringLiteral("0"));
    m_list->EditWithNumbers(1, 2, QStringLiteral("20"));
    // The old value starts selected, so typing replaces it.
    EXPECT_EQ(m_log.accepted, std::vector<std::string>{"0,2,0,-1"});
    m_list->EndEditing(false);
    EXPECT_EQ(m_log.cancelled, std::vector<std::string>{"1,2"});
    EXPECT_FALSE(m_list->IsEditing());
}

TEST_F(ReportList, DeletingRowsCancelsTheEditor)
{
    m_list->EditWithNumbers(1, 2, QStringLiteral("20"));
    m_list->DeleteAllRows();
    EXPECT_FALSE(m_list->IsEditing());
    // Rows that are going away must not receive a late accept.
    EXPECT_TRUE(m_log.accepted.empty());
    EXPECT_EQ(m_list->rowCount(), 0);
}

TEST_F(ReportList, ClickOpensOnlyInTheSelectedRow)
{
    std::vector<std::pair<int, int>> clicks;
    m_list->SetCellClickHandler([&](int row, int column) { clicks.emplace_back(row, column); });
    const auto click = [&](int row, int column) {
        // visualRect answers in viewport coordinates, so the events are sent to the viewport and
        // not to the list itself.
        const QPoint at = m_list->visualRect(m_list->model()->index(row, column)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, m_list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_list->viewport(), &press);
        // The button state is empty here because the left button is no longer held once it is
        // released.
        QMouseEvent release(QEvent::MouseButtonRelease, at, m_list->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_list->viewport(), &release);
    };
    click(0, 1); // selects the row
    EXPECT_EQ(m_list->SelectedRow(), 0);
    click(0, 2); // a cell of the selected row
    click(1, 2); // another row: selects it only
    // Of three clicks one is reported: (0,1) and (1,2) each landed in a row that was not yet
    // selected.
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(m_list->SelectedRow(), 1);
}

TEST_F(ReportList, SingleCheckKeepsAtMostOneTick)
{
    m_list->InsertRow(2, {QStringLiteral("B"), QStringLiteral("down"), QStringLiteral("30")});
    m_list->SetCheckBoxes(true, true);
    std::vector<std::pair<int, bool>> changes;
    QObject::connect(m_list.get(), &CReportCtrl::CheckChanged,
                     [&](int row, bool checked) { changes.emplace_back(row, checked); });
    // Row 0 is ticked first so that ticking row 2 has something to clear.
    m_list->SetCheck(0, true);
    m_list->SetCheck(2, true);
    EXPECT_FALSE(m_list->GetCheck(0));
    EXPECT_TRUE(m_list->GetCheck(2));
    EXPECT_EQ(m_list->FirstCheckedRow(), 2);
    // The old tick is cleared before the new one is announced, so a listener never sees two ticked
    // rows between signals.
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{0, true}, {0, false}, {2, true}}));
    m_list->SetCheck(2, false);
    // Clearing the last tick is allowed, and -1 then means that no row is ticked.
    EXPECT_EQ(m_list->FirstCheckedRow(), -1);
    // A row added later gets an empty box too.
    m_list->InsertRow(3, {QStringLiteral("C")});
    m_list->SetCheck(3, true);
    EXPECT_EQ(m_list->FirstCheckedRow(), 3);
}

TEST_F(ReportList, ListLookAndBounds)
{
    EXPECT_FALSE(m_list->horizontalHeader()->sectionsClickable());
    EXPECT_TRUE(m_list->showGrid());
    EXPECT_EQ(m_list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(m_list->columnWidth(2), 63);
    // The list has rows 0 and 1, so row 5 is out of range: the text is empty, the deletion reports
    // false and no editor opens.
    EXPECT_EQ(m_list->ItemText(5, 0), QString());
    EXPECT_FALSE(m_list->DeleteRow(5));
    EXPECT_EQ(m_list->EditWithNumbers(5, 0, QString()), nullptr);
    EXPECT_FALSE(m_list->GetCheck(0)); // no check boxes asked for
    // The three channels are equal, so this check does not depend on their byte order.
    m_list->SetColumnTextColor(0, 0x808080);
    EXPECT_EQ(m_list->item(1, 0)->foreground().color(), QColor(0x80, 0x80, 0x80));
}

} // namespace
} // namespace tarvelon::uikit
