// The firmware update dialog (dialog 149 on Skins/UpdateDlg.ini): binds its
// text, combo box and buttons by id to the update model.
#pragma once

#include "skin/BaseDialog.h"
#include "skin/PngButton.h"

#include <filesystem>

class QComboBox;
class QLabel;

namespace tarvelon::session {
class UpdateModel;
}

namespace tarvelon::ui {

inline constexpr int kUpdateDialogId = 149;

enum UpdateControlId : int {
    ID_UPDATE_START = 1147,
    ID_UPDATE_COMBO = 1178, // placed by the skin, never filled
    ID_UPDATE_FILE_TEXT = 1179,
    ID_UPDATE_CANCEL = 1180,
    ID_UPDATE_OPEN = 1181,
    ID_UPDATE_BACKUP = 1182,
};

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
