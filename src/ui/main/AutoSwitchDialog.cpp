/*
 * Shows a list of rules that pair an application name with a profile slot, plus an on/off box and
 * a default slot. The constructor creates the controls and registers them by id; OnInitDialog then
 * places them from the skin, fills them from m_editor and shows the state line. User edits go
 * straight into m_editor, and the add and remove commands rebuild the list and the name
 * suggestions from it after a success. The editor reports errors as text keys, where an empty key
 * means success, and ShowState displays them. Save is called only from OnOK.
 */
#include "ui/main/AutoSwitchDialog.h"

#include "language/Language.h"
#include "skin/DialogFaces.h"
#include "skin/SkinPlacement.h"
#include "ui/AccessibleText.h"
#include "uikit/ReportCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

namespace tarvelon::ui {

namespace {

constexpr const char* kStyle =
    "QLabel { color: #d8dde6; background: transparent; }"
    "QLabel#error { color: #ff8a65; }"
    "QCheckBox { color: #e6e6e6; background: transparent; spacing: 8px; }"
    "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #4a5563; border-radius: 3px; "
    "background: #15181d; }"
    "QCheckBox::indicator:checked { background: #23a6d5; border-color: #39b9e6; }"
    "QCheckBox::indicator:disabled { background: #202329; border-color: #30343b; }"
    "QComboBox { background: #15181d; color: #e6e6e6; border: 1px solid #2f3540; border-radius: 3px; "
    "padding-left: 6px; }"
    "QComboBox QAbstractItemView { background: #15181d; color: #e6e6e6; selection-background-color: #1b7fa6; "
    "}"
    "QTableWidget { background: #0d1014; color: #e6e6e6; border: none; gridline-color: #20252d; "
    "selection-background-color: #1b7fa6; }"
    "QHeaderView::section { background: #1a1e24; color: #9aa4b2; border: none; padding: 4px; }";

constexpr int kAddCommand = CAutoSwitchDlg::ID_AUTOSWITCH_ADD;
constexpr int kRemoveCommand = CAutoSwitchDlg::ID_AUTOSWITCH_REMOVE;

// Slots are shown as the profile numbers of the main window's buttons.
QString SlotName(int slot)
{
    // Slots count from 0 inside and from 1 on screen, so slot 0 reads "1" and slot 2 reads "3".
    return QString::number(slot + 1);
}

} // namespace

CAutoSwitchDlg::CAutoSwitchDlg(session::AutoSwitch& autoSwitch, language::Language& language,
                               const std::filesystem::path& skinFolder, QWidget* parent)
    : skin::CBaseDialog(kAutoSwitchDialogId, (skinFolder / "AutoSwitch.ini").string(), parent),
      m_editor(autoSwitch), m_language(language)
{
    setObjectName(QStringLiteral("autoswitch"));
    setStyleSheet(QString::fromLatin1(kStyle));
    m_faces = skin::LoadDialogFaces(kAutoSwitchDialogId, skinFolder, "autoswitch", QSize(520, 412),
                                    skin::FacePictures::NoDisable);
    // Disabled buttons reuse the pressed picture. This has to be settled before OnInitDialog binds
    // m_faces to the buttons.
    m_faces.disabled = m_faces.pressed;

    m_enable = new QCheckBox(this);
    m_state = new QLabel(this);
    m_list = new uikit::CReportCtrl(this);
    m_name = new QComboBox(this);
    m_name->setEditable(true);
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->lineEdit()->setMaxLength(static_cast<int>(session::kMaxRuleNameLength));
    m_slot = new QComboBox(this);
    m_defaultText = new QLabel(this);
    m_default = new QComboBox(this);
    AddControl(ID_AUTOSWITCH_ENABLE, m_enable);
    AddControl(ID_AUTOSWITCH_STATE, m_state);
    AddControl(ID_AUTOSWITCH_LIST, m_list);
    AddControl(ID_AUTOSWITCH_NAME, m_name);
    AddControl(ID_AUTOSWITCH_SLOT, m_slot);
    AddControl(ID_AUTOSWITCH_DEFAULT_TEXT, m_defaultText);
    AddControl(ID_AUTOSWITCH_DEFAULT, m_default);
    for (const int id : {1, 2, kAddCommand, kRemoveCommand})
        AddControl(id, new skin::CPngButton(this));

    // toggled also fires when code changes the box, which is why OnInitDialog blocks signals while
    // setting it.
    connect(m_enable, &QCheckBox::toggled, this, [this](bool on) {
        m_editor.SetEnabled(on);
        ShowState();
    });
    // activated fires only on a user's choice, so filling the box and setting its index in
    // OnInitDialog does not write back to the editor.
    connect(m_default, &QComboBox::activated, this,
            [this](int index) { m_editor.SetDefault(m_default->itemData(index).toInt()); });
}

QString CAutoSwitchDlg::Text(std::string_view key) const
{
    return QString::fromStdString(m_language.Text(key));
}

bool CAutoSwitchDlg::OnInitDialog()
{
    // The base class goes first, and its failure ends the setup before the skin is read or a
    // control is placed.
    if (!skin::CBaseDialog::OnInitDialog())
        return false;
    const skin::SkinIni& ini = Skin();
    const std::pair<QWidget*, const char*> placed[] = {
        {m_enable, "AUTOSWITCH_ENABLE"},   {m_state, "AUTOSWITCH_STATE"},
        {m_list, "AUTOSWITCH_LIST"},       {m_name, "AUTOSWITCH_NAME"},
        {m_slot, "AUTOSWITCH_SLOT"},       {m_defaultText, "AUTOSWITCH_DEFAULT_TEXT"},
        {m_default, "AUTOSWITCH_DEFAULT"},
    };
    for (const auto& [widget, key] : placed)
        skin::PlaceControl(*widget, ini, skin::kButtonSection, key);
    const std::pair<int, const char*> buttons[] = {
        {1, "CONTROL_OK"}, {2, "CONTROL_CANCEL"}, {kAddCommand, "FUNC_ADD"}, {kRemoveCommand, "FUNC_DELETE"}};
    // The cast relies on the constructor having registered a CPngButton under each of these four
    // ids; another widget type there would be undefined behaviour.
    for (const auto& [id, key] : buttons)
        static_cast<skin::CPngButton*>(Control(id))->Bind(ini, skin::kButtonSection, key, m_faces);

    setWindowTitle(Text("AUTOSWITCH_MENU"));
    m_enable->setText(Text("AUTOSWITCH_ENABLE"));
    m_defaultText->setText(Text("AUTOSWITCH_DEFAULT_TEXT"));
    m_list->InsertColumn(0, Text("AUTOSWITCH_COLUMN_APP"), 380);
    m_list->InsertColumn(1, Text("AUTOSWITCH_COLUMN_SLOT"), 96, Qt::AlignCenter);
    m_list->horizontalHeader()->setStretchLastSection(true);
    // The visible text is the 1-based number while the item data keeps the 0-based slot, and the
    // data is what gets passed to the editor.
    for (int slot = 0; slot < 3; ++slot) {
        m_slot->addItem(SlotName(slot), slot);
        m_default->addItem(SlotName(slot), slot);
    }
    // The entry for keeping the profile carries -1, which no real slot uses.
    m_default->addItem(Text("AUTOSWITCH_KEEP"), -1);
    NameControls();

    const session::AutoSwitchSettings& settings = m_editor.Settings();
    // Looks the entry up by its data: a default of 1 selects the item reading "2", and -1 selects
    // the last item. A value not in the list gives index -1, which leaves the box without a
    // selection.
    m_default->setCurrentIndex(m_default->findData(settings.defaultSlot));
    {
        // Without the blocker, ticking the box here would run the toggled handler as if the user
        // had made an edit. The stored setting may be on while the box stays unticked, when
        // switching is not available.
        const QSignalBlocker quiet(m_enable);
        m_enable->setChecked(settings.enabled && m_editor.Available());
    }
    // Where the desktop cannot tell the window in front, switching stays off.
    m_enable->setEnabled(m_editor.Available());
    FillList();
    FillNames();
    ShowState();
    return true;
}

void CAutoSwitchDlg::NameControls()
{
    // The buttons' captions are pictures; the fields are named by their columns.
    const std::pair<QWidget*, const char*> names[] = {
        {Control(1), "PROFILE_OK"},
        {Control(2), "PROFILE_CANCLE"},
        {Control(kAddCommand), "A11Y_RULE_ADD"},
        {Control(kRemoveCommand), "A11Y_RULE_DELETE"},
        {m_list, "A11Y_RULES"},
        {m_name, "AUTOSWITCH_COLUMN_APP"},
        {m_name->lineEdit(), "AUTOSWITCH_COLUMN_APP"},
        {m_slot, "AUTOSWITCH_COLUMN_SLOT"},
        {m_default, "AUTOSWITCH_DEFAULT_TEXT"},
    };
    for (const auto& [widget, key] : names)
        if (widget)
            SetAccessibleText(*widget, Text(key));
}

void CAutoSwitchDlg::ShowState(std::string_view errorKey)
{
    // The object name selects the QLabel#error colour in the style sheet; an empty name returns
    // the label to the plain colour.
    m_state->setObjectName(errorKey.empty() ? QString() : QStringLiteral("error"));
    m_state->setText(Text(errorKey.empty() ? m_editor.StateTextKey() : errorKey));
    m_state->setToolTip(m_state->text());
    // Qt does not re-evaluate style rules when an object name changes, so the label is unpolished
    // and polished again to pick up the new colour.
    m_state->style()->unpolish(m_state);
    m_state->style()->polish(m_state);
}

void CAutoSwitchDlg::FillList()
{
    // Rows are rebuilt from the first one in rule order, so a row number equals the rule's index;
    // the remove command depends on that.
    m_list->DeleteAllRows();
    const auto& rules = m_editor.Settings().rules;
    for (std::size_t row = 0; row < rules.size(); ++row)
        m_list->InsertRow(static_cast<int>(row),
                          {QString::fromStdString(rules[row].application), SlotName(rules[row].slot)});
}

void CAutoSwitchDlg::FillNames()
{
    // Clearing an editable combo box also wipes its edit field, and the first item added would
    // become its text, so the typed name is saved and put back afterwards.
    const QString typed = m_name->currentText();
    m_name->clear();
    for (const std::string& name : m_editor.Suggestions())
        m_name->addItem(QString::fromStdString(name));
    m_name->setEditText(typed);
}

void CAutoSwitchDlg::OnCommand(int id)
{
    if (id == kAddCommand) {
        // The typed text is passed, not the selected suggestion, so names outside the list can be
        // added too.
        const std::string_view error =
            m_editor.Add(m_name->currentText().toStdString(), m_slot->currentData().toInt());
        // On an error the typed name stays in the field for correction. On success it is emptied
        // before FillNames, which preserves whatever the field holds.
        if (error.empty()) {
            m_name->setEditText({});
            FillList();
            FillNames();
        }
        ShowState(error);
        return;
    }
    if (id == kRemoveCommand) {
        const std::string_view error = m_editor.Remove(m_list->SelectedRow());
        if (error.empty()) {
            FillList();
            FillNames();
        }
        // An empty error makes ShowState return to the editor's normal state text, which also
        // removes an earlier error.
        ShowState(error);
        return;
    }
    skin::CBaseDialog::OnCommand(id);
}

void CAutoSwitchDlg::OnOK()
{
    // A failed write keeps the dialog open with the edits, so nothing is lost.
    if (const std::string_view error = m_editor.Save(); !error.empty()) {
        ShowState(error);
        return;
    }
    skin::CBaseDialog::OnOK();
}

} // namespace tarvelon::ui
