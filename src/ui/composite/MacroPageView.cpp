/*
 * Builds the macro page's controls on the shared dialog and keeps them in step with the macro
 * editor's model. User input reaches the model through the handlers connected in Create, through
 * OnCommand for buttons and through OnKey for key strokes; afterwards the controls are painted
 * again from the model. While Render writes to the controls, m_rendering is set, so that signals
 * raised by the painting are not taken for the user's input. Create has to run first, since the
 * other methods work on the controls it registers by id.
 */
#include "ui/composite/MacroPageView.h"

#include "language/TextLookup.h"
#include "macros/MacroRecord.h"
#include "session/MacroEditor.h"
#include "skin/BaseDialog.h"
#include "skin/SkinPlacement.h"
#include "ui/SkinButtons.h"
#include "ui/composite/EditorStyle.h"
#include "uikit/ReportCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

namespace tarvelon::ui {

namespace {

constexpr SkinButton kButtons[] = {
    {session::kMacroAddId, "FUNC_MACRO_ADD"},
    {session::kMacroDeleteId, "FUNC_MACRO_DELETE"},
    {session::kMacroRecordId, "FUNC_MACRO_RECORD"},
    {session::kMacroDeleteActionId, "FUNC_MACRO_DELETE2"},
    {session::kMacroClearId, "FUNC_MACRO_CLEAR"},
    {session::kMacroTopId, "FUNC_MACRO_UP_TOP"},
    {session::kMacroUpId, "FUNC_MACRO_UP"},
    {session::kMacroDownId, "FUNC_MACRO_DOWN"},
    {session::kMacroBottomId, "FUNC_MACRO_DOWN_BOTTOM"},
};

// Everything that SetShown hides and Render enables or disables as a group. A control added in
// Create must be listed here too, or it would stay visible on the editor's other pages.
constexpr int kPageControls[] = {
    session::kMacroListId,      session::kMacroActionListId,   session::kMacroAddId,
    session::kMacroDeleteId,    session::kMacroRecordId,       session::kMacroDeleteActionId,
    session::kMacroClearId,     session::kMacroTopId,          session::kMacroUpId,
    session::kMacroDownId,      session::kMacroBottomId,       session::kMacroRecordDelayId,
    session::kMacroPlayCountId, session::kMacroPlayCountLabel, session::kMacroRecordDelayLabel,
};

constexpr skin::FaceColours kCaptionColours{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x7F7F7F, 0xFFFFFF};
// The key and action columns in the system's grey-text colour.
const QColor kGreyText(0x8f, 0x99, 0xa8);

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

MacroPageView::MacroPageView(skin::CBaseDialog& dialog, session::MacroEditor& model,
                             const language::TextLookup& texts)
    : m_dialog(dialog), m_model(model), m_texts(texts)
{}

// Each control is placed from its skin entry and registered with the dialog under its id, which is
// how later calls find it again.
void MacroPageView::Create(const skin::FaceSurfaces& faces)
{
    AddSkinButtons(m_dialog, kButtons, faces);
    // Add and Delete are passed over: they do not get the caption font and colours.
    for (const SkinButton& b : kButtons) {
        if (auto* button = qobject_cast<skin::CPngButton*>(m_dialog.Control(b.id)))
            if (b.id != session::kMacroAddId && b.id != session::kMacroDeleteId)
                button->SetFontAndColours(true, 9, QString::fromLatin1(skin::kSkinFont), kCaptionColours);
    }

    m_list = new QComboBox(&m_dialog);
    m_list->setEditable(true);
    // Pressing Enter in the field must not add an entry: the entries come from the model alone,
    // through ShowList.
    m_list->setInsertPolicy(QComboBox::NoInsert);
    // The field names the macro: completing the typing into another macro's
    // name would only make a name the editor refuses.
    m_list->setCompleter(nullptr);
    // The limit counts the field's UTF-16 units, not the bytes of the UTF-8 string handed to the
    // model.
    m_list->lineEdit()->setMaxLength(static_cast<int>(macros::kMaxNameChars));
    QFont listFont = m_list->font();
    listFont.setPointSize(12);
    m_list->setFont(listFont);
    skin::PlaceControl(*m_list, m_dialog.Skin(), skin::kButtonSection, "FUNC_MACRO_LIST");
    m_dialog.AddControl(session::kMacroListId, m_list);
    QObject::connect(m_list, &QComboBox::activated, &m_dialog, [this](int index) {
        if (m_rendering)
            return;
        m_model.SelectMacro(index);
        Changed();
    });
    // A name takes effect as it is typed (an empty list gets its macro at the
    // first letter): the skinned buttons take no focus, so OK or Record may
    // come while the field still has it and its editing never finishes.
    QObject::connect(m_list->lineEdit(), &QLineEdit::textEdited, &m_dialog, [this](const QString& typed) {
        if (m_rendering)
            return;
        m_model.TypeMacroName(typed.toStdString());
        Changed();
    });
    // The name is judged (taken or empty) when the typing is done.
    QObject::connect(m_list->lineEdit(), &QLineEdit::editingFinished, &m_dialog, [this] {
        // Qt also reports the end of editing when the field merely loses focus. The modified mark
        // tells typed text that still has to be judged from text that was only visited.
        if (m_rendering || !m_list->lineEdit()->isModified())
            return;
        // Cleared before the rename, so that the repaint in Changed no longer counts as typing and
        // may write the model's name into the list. It also keeps a focus loss after Enter from
        // judging the same name twice.
        m_list->lineEdit()->setModified(false);
        m_model.RenameMacro(m_list->lineEdit()->text().toStdString());
        Changed();
    });

    m_rows = new uikit::CReportCtrl(&m_dialog);
    QFont rowFont = m_rows->font();
    rowFont.setPointSize(8);
    m_rows->setFont(rowFont);
    const char* headers[] = {"MACRO_KEYS_TISHI", "MACRO_ACTION_TISHI", "MACRO_DELAY_MS"};
    for (int column = 0; column < 3; ++column)
        m_rows->InsertColumn(column, Q(m_texts.Text(headers[column])), 63);
    m_rows->horizontalHeader()->setStretchLastSection(true);
    // The colour is packed with blue in the high byte and red in the low one: 8f, 99, a8 becomes
    // 0xA8998F.
    m_rows->SetColumnTextColor(session::kMacroKeyColumn,
                               (kGreyText.blue() << 16) | (kGreyText.green() << 8) | kGreyText.red());
    m_rows->SetColumnTextColor(session::kMacroActionColumn,
                               (kGreyText.blue() << 16) | (kGreyText.green() << 8) | kGreyText.red());
    m_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows->setSelectionMode(QAbstractItemView::SingleSelection);
    skin::PlaceControl(*m_rows, m_dialog.Skin(), skin::kButtonSection, "FUNC_MACRO_LIST2");
    m_dialog.AddControl(session::kMacroActionListId, m_rows);
    // ShowRows selects and clears rows as well, which raises this same signal; without the guard a
    // repaint would write its own selection back to the model.
    QObject::connect(m_rows, &QTableWidget::itemSelectionChanged, &m_dialog, [this] {
        if (!m_rendering)
            m_model.SelectRow(m_rows->SelectedRow());
    });
    m_rows->SetCellClickHandler([this](int row, int column) { OnCellClick(row, column); });
    // Key and action cells hand over the index chosen in their list, the delay cell its text, for
    // which an empty answer from the model means refused. The handler returns false in either
    // case; `accepted` only decides whether the page is painted again.
    m_rows->SetEditHandlers(
        [this](int row, int column, const uikit::CellEdit& edit) {
            bool accepted = false;
            switch (column) {
            case session::kMacroKeyColumn:
                accepted = m_model.AcceptKeyCell(row, edit.index);
                break;
            case session::kMacroActionColumn:
                accepted = m_model.AcceptDirectionCell(row, edit.index);
                break;
            case session::kMacroDelayColumn:
                accepted = !m_model.AcceptDelayCell(row, edit.text.toStdString()).empty();
                break;
            default:
                break;
            }
            // The rows are drawn again from the model, which may have corrected the text.
            if (accepted)
                Changed();
            return false;
        },
        [](int, int) {});

    auto* delays = new QCheckBox(&m_dialog);
    delays->setStyleSheet(QString::fromLatin1(kEditorCheckStyle));
    skin::PlaceControl(*delays, m_dialog.Skin(), skin::kButtonSection, "FUNC_MACRO_RECORD_DELAY");
    m_dialog.AddControl(session::kMacroRecordDelayId, delays);
    // Connected to clicked, not toggled: setChecked in Render raises only the latter, so painting
    // the tick cannot flip the setting again.
    QObject::connect(delays, &QCheckBox::clicked, &m_dialog, [this] {
        m_model.ToggleRecordDelays();
        Render();
    });

    m_playCount = new QLineEdit(&m_dialog);
    // The range keeps out a fourth digit, such as 1000, but an empty field and a lone minus pass
    // as unfinished input, which is why the handler below has to leave them alone.
    m_playCount->setValidator(new QIntValidator(-999, 999, m_playCount));
    skin::PlaceControl(*m_playCount, m_dialog.Skin(), skin::kButtonSection, "FUNC_MACRO_CYCLES");
    m_dialog.AddControl(session::kMacroPlayCountId, m_playCount);
    QObject::connect(m_playCount, &QLineEdit::textEdited, &m_dialog, [this](const QString& text) {
        // An empty field is left alone while the user types the next digits.
        if (text.isEmpty() || text == QLatin1String("-"))
            return;
        // The model answers with the text it settled on. It is written only when it differs,
        // because setText moves the cursor to the end; setText does not raise textEdited, so the
        // handler does not call itself.
        const QString corrected = Q(m_model.SetPlayCountText(text.toStdString()));
        if (corrected != text)
            m_playCount->setText(corrected);
        Changed();
    });

    for (const auto& [id, key] : {std::pair{session::kMacroPlayCountLabel, "FUNC_MACRO_CYCLES_PROMPT"},
                                  std::pair{session::kMacroRecordDelayLabel, "FUNC_MACRO_RECORD_DELAY2"}}) {
        auto* label = new QLabel(&m_dialog);
        label->setStyleSheet(QString::fromLatin1(kEditorLabelStyle));
        skin::PlaceControl(*label, m_dialog.Skin(), skin::kButtonSection, key);
        m_dialog.AddControl(id, label);
    }
    // Takes changes the model reports by itself. Those raised during a paint are dropped, as
    // passing them on would start another paint from within. `changed` is tested at each call
    // because the dialog sets it only after Create has returned.
    m_model.SetChangedCallback([this] {
        if (!m_rendering && changed)
            changed();
    });
    SetShown(false);
}

void MacroPageView::ApplyLanguage()
{
    // The model is told first, so that the texts Render fetches from it follow the new language.
    m_model.LanguageChanged();
    Render();
}

void MacroPageView::SetShown(bool shown)
{
    m_shown = shown;
    for (int id : kPageControls)
        if (QWidget* control = m_dialog.Control(id))
            control->setVisible(shown);
}

// Brings every control in line with the model and can be called at any time; before Create it does
// nothing.
void MacroPageView::Render()
{
    if (!m_list)
        return;
    // No return may be added between here and the reset at the end: with the flag left on, the
    // name, list and selection handlers would ignore the user.
    m_rendering = true;
    ShowList();
    ShowRows();
    for (int id : kPageControls)
        if (QWidget* control = m_dialog.Control(id))
            control->setEnabled(m_model.Enabled(id));
    if (auto* record = qobject_cast<skin::CPngButton*>(m_dialog.Control(session::kMacroRecordId))) {
        record->setText(Q(m_texts.Text(m_model.RecordButtonTextKey())));
        record->SetOnState(m_model.Recording());
    }
    if (auto* delays = qobject_cast<QCheckBox*>(m_dialog.Control(session::kMacroRecordDelayId)))
        delays->setChecked(m_model.RecordDelays() == 1);
    // A focused field is left to its own handler, so a half-typed count is not overwritten. Once
    // the focus is elsewhere, the next paint puts the model's count back, also over an empty
    // field.
    if (!m_playCount->hasFocus())
        m_playCount->setText(Q(m_model.PlayCountText()));
    m_rendering = false;
}

// Updates the entries in place when their number is unchanged and rebuilds the list otherwise, in
// both cases sparing a name that is being typed.
void MacroPageView::ShowList()
{
    const std::vector<std::string> names = m_model.MacroNames();
    const int current = m_model.CurrentIndex();
    // While the user types, the field already shows the current macro's name:
    // writing it again would move the cursor and drop the field's undo steps.
    QLineEdit* field = m_list->lineEdit();
    // The test for a negative index comes before the lookup in names, since there may be no
    // current macro.
    const bool typing =
        field->isModified() && current >= 0 && field->text() == Q(names[static_cast<std::size_t>(current)]);
    if (m_list->count() != static_cast<int>(names.size())) {
        // Refilling the list can rewrite the field, losing cursor and modified mark. Both are put
        // back while typing: when the first letter creates the first macro, the count goes from 0
        // to 1, and the name must still be judged once editing ends.
        const int cursor = field->cursorPosition();
        m_list->clear();
        for (const std::string& name : names)
            m_list->addItem(Q(name));
        m_list->setCurrentIndex(current);
        if (typing) {
            field->setCursorPosition(cursor);
            field->setModified(true);
        }
        return;
    }
    for (int i = 0; i < m_list->count(); ++i) {
        const QString name = Q(names[static_cast<std::size_t>(i)]);
        // Changing the current entry's text would also write the field. While typing, that entry
        // therefore keeps its old text, and the first paint after the modified mark is cleared
        // brings it up to date.
        if (!(typing && i == current) && m_list->itemText(i) != name)
            m_list->setItemText(i, name);
    }
    if (m_list->currentIndex() != current)
        m_list->setCurrentIndex(current);
}

// Reuses the rows already there and touches only what differs. With 5 rows and 3 actions, rows 4
// and 3 go and 0 to 2 are compared; with 3 rows and 5 actions, rows 3 and 4 are inserted.
void MacroPageView::ShowRows()
{
    // An open cell editor must not have its row changed or deleted beneath it; a later paint
    // catches up.
    if (m_rows->IsEditing())
        return;
    const int count = static_cast<int>(m_model.ActionCount());
    while (m_rows->rowCount() > count)
        m_rows->DeleteRow(m_rows->rowCount() - 1);
    for (int row = 0; row < count; ++row) {
        const session::MacroRowTexts texts = m_model.RowTexts(static_cast<std::size_t>(row));
        const QStringList cells{Q(texts.key), Q(texts.direction), Q(texts.delay)};
        if (row >= m_rows->rowCount()) {
            m_rows->InsertRow(row, cells);
            continue;
        }
        for (int column = 0; column < 3; ++column)
            if (m_rows->ItemText(row, column) != cells[column])
                m_rows->SetItemText(row, column, cells[column]);
    }
    const int selected = m_model.SelectedRow();
    // Scrolling happens only when the selection differs from the model's, so an ordinary repaint
    // leaves the user's scroll position alone.
    if (m_rows->SelectedRow() != selected) {
        if (selected >= 0) {
            m_rows->SelectRow(selected);
            m_rows->scrollTo(m_rows->model()->index(selected, 0));
        } else {
            m_rows->clearSelection();
        }
    }
}

void MacroPageView::OnCellClick(int row, int column)
{
    // The model decides which editor the cell gets and with which entries. Asking can itself
    // change the model, so the page is painted afterwards even when no editor opens.
    const session::MacroCellEditor editor = m_model.BeginCellEdit(row, column);
    QStringList entries;
    for (const std::string& entry : editor.entries)
        entries << Q(entry);
    switch (editor.kind) {
    case session::MacroCellEditor::Kind::KeyList:
    case session::MacroCellEditor::Kind::DirectionList:
        m_rows->EditWithList(row, column, entries, editor.selected);
        break;
    case session::MacroCellEditor::Kind::DelayEdit:
        m_rows->EditWithNumbers(row, column, Q(editor.text));
        break;
    case session::MacroCellEditor::Kind::None:
        break;
    }
    // The delay editor stops a recording first.
    Changed();
}

bool MacroPageView::OnCommand(int id)
{
    switch (id) {
    case session::kMacroAddId:
        m_model.AddMacro();
        break;
    case session::kMacroDeleteId:
        m_model.DeleteMacro();
        break;
    case session::kMacroRecordId:
        m_model.ToggleRecording();
        break;
    case session::kMacroDeleteActionId:
        m_model.DeleteAction();
        break;
    case session::kMacroClearId:
        m_model.ClearActions();
        break;
    case session::kMacroTopId:
        m_model.MoveAction(session::MacroMove::Top);
        break;
    case session::kMacroUpId:
        m_model.MoveAction(session::MacroMove::Up);
        break;
    case session::kMacroDownId:
        m_model.MoveAction(session::MacroMove::Down);
        break;
    case session::kMacroBottomId:
        m_model.MoveAction(session::MacroMove::Bottom);
        break;
    default:
        // An id that is not the page's goes back to the dialog, which then offers it to the
        // composite editor. For the page's own ids the answer is true whatever the model made of
        // the command.
        return false;
    }
    Changed();
    return true;
}

bool MacroPageView::OnKey(const keys::KeyStroke& stroke)
{
    // False lets the key travel on to the focused control. A taken key needs only Render here,
    // since the dialog paints itself when it gets true.
    if (!m_model.OnKeyStroke(stroke))
        return false;
    Render();
    return true;
}

// The dialog calls this before it closes the model, with true for OK and false for Cancel, so no
// cell editor is still open by then.
void MacroPageView::EndCellEditing(bool accept)
{
    if (m_rows && m_rows->IsEditing())
        m_rows->EndEditing(accept);
}

// Follows an edit made on this page: the page is painted first, then the dialog through its hook,
// which paints the page once more. The comparisons in ShowList and ShowRows keep that second pass
// from disturbing the controls.
void MacroPageView::Changed()
{
    Render();
    if (changed)
        changed();
}

} // namespace tarvelon::ui
