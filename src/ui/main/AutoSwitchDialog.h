// The automatic switching dialog: binds its skinned controls to the headless
// AutoSwitchEditor and draws what it reports; one at a time, modeless.
#pragma once

#include "session/AutoSwitchEditor.h"
#include "skin/BaseDialog.h"
#include "skin/PngButton.h"

#include <filesystem>

class QCheckBox;
class QComboBox;
class QLabel;

namespace tarvelon::language {
class Language;
}
namespace tarvelon::uikit {
class CReportCtrl;
}

namespace tarvelon::ui {

inline constexpr int kAutoSwitchDialogId = 160;

class CAutoSwitchDlg : public skin::CBaseDialog
{
    Q_OBJECT
public:
    // Control ids of the dialog; OK and Cancel are 1 and 2 as everywhere.
    enum : int {
        ID_AUTOSWITCH_ENABLE = 1601,
        ID_AUTOSWITCH_STATE = 1602,
        ID_AUTOSWITCH_LIST = 1603,
        ID_AUTOSWITCH_NAME = 1604,
        ID_AUTOSWITCH_SLOT = 1605,
        ID_AUTOSWITCH_ADD = 1606,
        ID_AUTOSWITCH_REMOVE = 1607,
        ID_AUTOSWITCH_DEFAULT_TEXT = 1608,
        ID_AUTOSWITCH_DEFAULT = 1609,
    };

    CAutoSwitchDlg(session::AutoSwitch& autoSwitch, language::Language& language,
                   const std::filesystem::path& skinFolder, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;

private:
    QString Text(std::string_view key) const;
    void NameControls();
    void ShowState(std::string_view errorKey = {});
    void FillList();
    void FillNames();

    session::AutoSwitchEditor m_editor;
    language::Language& m_language;
    skin::FaceSurfaces m_faces;
    QCheckBox* m_enable = nullptr;
    QLabel* m_state = nullptr;
    uikit::CReportCtrl* m_list = nullptr;
    QComboBox* m_name = nullptr;
    QComboBox* m_slot = nullptr;
    QLabel* m_defaultText = nullptr;
    QComboBox* m_default = nullptr;
};

} // namespace tarvelon::ui
