/*
 * Shows the profile manager's rows in a list and passes the user's ticks and buttons to the model,
 * which holds the data. The model answers through its changed callback, and ShowModel() then
 * redraws the list and the Apply button. Two flags keep this circle from feeding itself: m_showing
 * while the code fills the list, m_ticking while a user's tick is on its way to the model. Each
 * opening of the model is ended once, by OK, by Cancel or by the destructor, and m_closed records
 * that one of the first two has done it.
 */
#include "ui/profile/ProfileDialog.h"

#include "language/TextLookup.h"
#include "session/ProfileManager.h"
#include "skin/DialogFaces.h"
#include "ui/SkinButtons.h"
#include "uikit/ReportCtrl.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace tarvelon::ui {

namespace {

constexpr SkinButton kButtons[] = {
    {ID_PROFILE_OK, "CONTROL_OK"},      {ID_PROFILE_CANCEL, "CONTROL_CANCEL"},
    {ID_PROFILE_ADD, "FUNC_ADD"},       {ID_PROFILE_LOAD, "FUNC_LOAD"},
    {ID_PROFILE_DELETE, "FUNC_DELETE"}, {ID_PROFILE_APPLY, "CONTROL2_APPLY"},
};

struct Column
{
    const char* textKey;
    int width;
};

// The order is that of the cells in ShowRows(): tick, name, folder. The last width is only a
// start, as that column stretches to fill the list.
constexpr Column kColumns[] = {
    {"PROFILE_COLUMN_ACTIVE", 60}, {"PROFILE_COLUMN_NAME", 120}, {"PROFILE_COLUMN_PATH", 230}};

// The list on the skin's dark panel.
constexpr const char* kListStyle =
    "QTableWidget { background: #0d1014; color: #d8dde6; gridline-color: #232830; border: 1px solid #232830;"
    " selection-background-color: #15445a; selection-color: #ffffff; }"
    "QHeaderView::section { background: #14171c; color: #8f99a8; border: none;"
    " border-bottom: 1px solid #232830; border-right: 1px solid #232830; padding: 4px 6px; }"
    "QTableCornerButton::section { background: #14171c; border: none; }"
    "QTableWidget::indicator { width: 12px; height: 12px; border: 1px solid #6b7686; border-radius: 3px;"
    " background: #0d1014; }"
    "QTableWidget::indicator:checked { background: #23a6d5; border-color: #39b9e6; }";

} // namespace

CTarvelon_DlgProfile::CTarvelon_DlgProfile(session::ProfileManagerModel& model,
                                           const language::TextLookup& texts,
                                           const std::filesystem::path& programFolder,
                                           std::function<void()> runHelp, QWidget* parent)
    : skin::CBaseDialog(kProfileDialogId, (programFolder / "Skins" / "Profile.ini").string(), parent),
      m_model(model), m_texts(texts), m_programFolder(programFolder), m_runHelp(std::move(runHelp))
{
    setObjectName(QStringLiteral("profile_manager"));
}

CTarvelon_DlgProfile::~CTarvelon_DlgProfile()
{
    // Gone without OK or Cancel (its owner went away): the open counter still comes down.
    if (!m_closed) {
        // Dropped before Cancel(), so that the model can't call back into a dialog that is being
        // destroyed.
        m_model.changed = nullptr;
        // Without a finished OnInitDialog() the model's Open() has no matching opening to end.
        if (IsInitialized())
            m_model.Cancel();
    }
}

bool CTarvelon_DlgProfile::OnInitDialog()
{
    if (!skin::CBaseDialog::OnInitDialog())
        return false;

    m_list = new uikit::CReportCtrl(this);
    m_list->setObjectName(QStringLiteral("control_%1").arg(ID_PROFILE_LIST));
    for (int column = 0; column < static_cast<int>(std::size(kColumns)); ++column) {
        m_list->InsertColumn(column, QString::fromStdString(m_texts.Text(kColumns[column].textKey)),
                             kColumns[column].width);
    }
    m_list->SetCheckBoxes(true, true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setShowGrid(true);
    m_list->horizontalHeader()->setSectionsClickable(false);
    // Long folders keep their start and their end readable.
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setStyleSheet(QString::fromLatin1(kListStyle));
    AddControl(ID_PROFILE_LIST, m_list);
    connect(m_list, &uikit::CReportCtrl::CheckChanged, this, [this](int row, bool checked) {
        // Ticks set by ShowRows() come from the model and must not be written back to it.
        if (m_showing)
            return;
        // The list already shows the user's tick; only Apply follows.
        m_ticking = true;
        // The model may call changed during this call. ShowModel() then sees m_ticking and leaves
        // the rows alone, so the list isn't rebuilt inside its own signal.
        m_model.SetTicked(row, checked);
        m_ticking = false;
    });

    // The three faces are drawn once for the run and shared by every opening.
    m_faces = skin::LoadDialogFaces(kProfileDialogId, m_programFolder / "Skins", "Profile", ClientSize(),
                                    skin::FacePictures::NoDisable);
    // The pressed face doubles as the disabled one, and a button that is on looks like a normal
    // one.
    m_faces.disabled = m_faces.pressed;
    m_faces.on = m_faces.normal;
    AddSkinButtons(*this, kButtons, m_faces);
    auto* unused = new skin::CPngButton(this);
    unused->setEnabled(false);
    unused->hide();
    AddControl(ID_PROFILE_UNUSED, unused);
    const skin::SkinRect r = Skin().Rect(skin::kButtonSection, "PROGRAM_LIST");
    m_list->setGeometry(r.left, r.top, r.width, r.height);

    // Set before Open(), so that a change reported while opening already fills the list. By now
    // the list and the Apply button exist, which ShowModel() needs.
    m_model.changed = [this] { ShowModel(); };
    m_model.Open();
    return true;
}

void CTarvelon_DlgProfile::ShowModel()
{
    if (!m_list)
        return;
    if (!m_ticking) {
        ShowRows();
    }
    if (QWidget* apply = Control(ID_PROFILE_APPLY))
        apply->setEnabled(m_model.ApplyEnabled());
}

void CTarvelon_DlgProfile::ShowRows()
{
    m_showing = true;
    // Read before the rows are deleted, since the selection goes with them.
    const int selected = m_list->SelectedRow();
    m_list->DeleteAllRows();
    const std::vector<session::ProfileRow>& rows = m_model.Rows();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const session::ProfileRow& r = rows[static_cast<size_t>(row)];
        // The first cell has no text because it carries only the tick.
        m_list->InsertRow(row, {QString(), QString::fromStdString(r.name), QString::fromStdString(r.folder)});
        m_list->SetCheck(row, r.ticked);
    }
    // The selection is kept by row number, not by profile. If row 2 was selected and only two rows
    // are left, nothing is selected again.
    if (selected >= 0 && selected < static_cast<int>(rows.size()))
        m_list->SelectRow(selected);
    m_showing = false;
}

void CTarvelon_DlgProfile::OnCommand(int id)
{
    switch (id) {
    case ID_PROFILE_ADD:
        m_model.Add();
        break;
    case ID_PROFILE_LOAD:
        m_model.Load();
        break;
    case ID_PROFILE_DELETE: {
        // -1 tells the model that there is no list to take a row from. A negative answer leaves
        // the selection as it is.
        const int next = m_model.Delete(m_list ? m_list->SelectedRow() : -1);
        if (m_list && next >= 0)
            m_list->SelectRow(next);
        break;
    }
    case ID_PROFILE_APPLY:
        m_model.Apply();
        break;
    // OK and Cancel are not handled above and go to the base class with the remaining ids.
    default:
        skin::CBaseDialog::OnCommand(id);
        break;
    }
}

void CTarvelon_DlgProfile::OnOK()
{
    // The question about unapplied edits may keep the dialog open.
    if (!m_model.Ok())
        return;
    // Keeps the destructor from cancelling what OK has just accepted.
    m_closed = true;
    m_model.changed = nullptr;
    skin::CBaseDialog::OnOK();
}

void CTarvelon_DlgProfile::OnCancel()
{
    // Marked first, so that the destructor doesn't call Cancel() a second time. The callback is
    // dropped before the model cancels, so the closing list isn't redrawn.
    m_closed = true;
    m_model.changed = nullptr;
    m_model.Cancel();
    skin::CBaseDialog::OnCancel();
}

void CTarvelon_DlgProfile::keyPressEvent(QKeyEvent* event)
{
    // F1 is used up here even when no help function was given.
    if (event->key() == Qt::Key_F1) {
        if (m_runHelp)
            m_runHelp();
        return;
    }
    skin::CBaseDialog::keyPressEvent(event);
}

} // namespace tarvelon::ui
