/*
 * Builds the firmware update dialog from its skin file and turns button ids into calls on the
 * update model. OnInitDialog creates the label that ShowUpdateFile writes to, so it must succeed
 * before the open command is handled. The dialog keeps no copy of the chosen path: it reads it
 * back from the model after each choice.
 */
#include "ui/update/UpdateDialog.h"

#include "session/FirmwareUpdate.h"
#include "skin/DialogFaces.h"
#include "ui/SkinButtons.h"

#include <QComboBox>
#include <QLabel>

namespace tarvelon::ui {

namespace {

constexpr SkinButton kButtons[] = {
    {ID_UPDATE_CANCEL, "CONTROL_CUPButton"},
    {ID_UPDATE_START, "CONTROL_UPButton"},
    {ID_UPDATE_OPEN, "CONTROL_OPENButton"},
    {ID_UPDATE_BACKUP, "CONTROL_BACKUPButton"},
};

void Place(QWidget* widget, const skin::SkinIni& ini, const char* key)
{
    const skin::SkinRect r = ini.Rect(skin::kButtonSection, key);
    widget->setGeometry(r.left, r.top, r.width, r.height);
}

} // namespace

CTarvelon_DlgUpdate::CTarvelon_DlgUpdate(session::UpdateModel& model,
                                         const std::filesystem::path& programFolder, QWidget* parent)
    : skin::CBaseDialog(kUpdateDialogId, (programFolder / "Skins" / "UpdateDlg.ini").string(), parent),
      m_model(model), m_programFolder(programFolder)
{
    setObjectName(QStringLiteral("firmware_update"));
}

bool CTarvelon_DlgUpdate::OnInitDialog()
{
    // The base runs first; if it fails, no child is created and m_fileText and m_combo stay null.
    if (!skin::CBaseDialog::OnInitDialog())
        return false;

    // The chosen package lives on between openings, but each opening starts with an empty text.
    m_fileText = new QLabel(this);
    m_fileText->setObjectName(QStringLiteral("control_%1").arg(ID_UPDATE_FILE_TEXT));
    m_fileText->setStyleSheet(QStringLiteral("color: #d8dde6; padding: 0 8px;"));
    // Plain text keeps a path holding characters such as < or & from being read as markup.
    m_fileText->setTextFormat(Qt::PlainText);
    Place(m_fileText, Skin(), "CONTROL_UPStatic");
    AddControl(ID_UPDATE_FILE_TEXT, m_fileText);
    m_combo = new QComboBox(this);
    // The combo box stays hidden here, yet it is still placed and registered under its id.
    m_combo->hide();
    Place(m_combo, Skin(), "CONTROL_UPCombox");
    AddControl(ID_UPDATE_COMBO, m_combo);

    m_faces = skin::LoadDialogFaces(kUpdateDialogId, m_programFolder / "Skins", "update", ClientSize(),
                                    skin::FacePictures::NormalAndOver);
    // Only normal and hover pictures are requested, so the disabled face borrows the hover one
    // before the buttons receive the set.
    m_faces.disabled = m_faces.hover;
    AddSkinButtons(*this, kButtons, m_faces);
    return true;
}

void CTarvelon_DlgUpdate::ShowUpdateFile()
{
    // A long path keeps its folder's start and the package's name in view.
    const QString path = QString::fromStdString(m_model.UpdateFile());
    // The 16 matches the style sheet's padding of 8 on each side: a width of 300 leaves 284 for
    // text.
    const int room = m_fileText->contentsRect().width() - 16;
    m_fileText->setText(m_fileText->fontMetrics().elidedText(path, Qt::ElideMiddle, room));
    m_fileText->setToolTip(path);
}

void CTarvelon_DlgUpdate::OnCommand(int id)
{
    switch (id) {
    case ID_UPDATE_OPEN:
        m_model.ChooseFile();
        ShowUpdateFile();
        repaint();
        break;
    case ID_UPDATE_START:
        // A false result leaves the dialog open for another try.
        if (m_model.Update())
            OnCancel();
        break;
    case ID_UPDATE_CANCEL:
        m_model.CancelUpdate();
        OnCancel();
        break;
    case ID_UPDATE_BACKUP:
        m_model.Backup();
        break;
    default:
        skin::CBaseDialog::OnCommand(id);
        break;
    }
}

} // namespace tarvelon::ui
