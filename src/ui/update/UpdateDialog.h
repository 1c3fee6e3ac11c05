// The firmware update dialog (Skins/UpdateDlg.ini): binds its
// text, combo box and buttons by id to the update model.
#pragma once

#include "ids/UpdateDialogIds.h"
#include "skin/BaseDialog.h"
#include "skin/PngButton.h"

#include <filesystem>

class QComboBox;
class QLabel;

namespace tarvelon::session {
class UpdateModel;
}

namespace tarvelon::ui {

using namespace ids;

class CTarvelon_DlgUpdate : public skin::CBaseDialog
{
    Q_OBJECT
public:
    CTarvelon_DlgUpdate(session::UpdateModel& model, const std::filesystem::path& programFolder,
                        QWidget* parent = nullptr);

    QLabel* FileText() const { return m_fileText; }

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;

private:
    void ShowUpdateFile();

    session::UpdateModel& m_model;
    std::filesystem::path m_programFolder;
    QLabel* m_fileText = nullptr;
    QComboBox* m_combo = nullptr;
    skin::FaceSurfaces m_faces;
};

} // namespace tarvelon::ui
