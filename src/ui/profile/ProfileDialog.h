// The profile manager (Skins/Profile.ini): binds its list and
// buttons by id to the profile manager's model and shows what it holds.
#pragma once

#include "ids/ProfileDialogIds.h"
#include "skin/BaseDialog.h"
#include "skin/PngButton.h"

#include <filesystem>
#include <functional>

namespace tarvelon::session {
class ProfileManagerModel;
}
namespace tarvelon::language {
class TextLookup;
}
namespace tarvelon::uikit {
class CReportCtrl;
}

namespace tarvelon::ui {

using namespace ids;

class CTarvelon_DlgProfile : public skin::CBaseDialog
{
    Q_OBJECT
public:
    CTarvelon_DlgProfile(session::ProfileManagerModel& model, const language::TextLookup& texts,
                         const std::filesystem::path& programFolder, std::function<void()> runHelp,
                         QWidget* parent = nullptr);
    ~CTarvelon_DlgProfile() override;

    uikit::CReportCtrl* List() const { return m_list; }

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override;
    void OnOK() override;
    void OnCancel() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowModel();
    void ShowRows();

    session::ProfileManagerModel& m_model;
    const language::TextLookup& m_texts;
    std::filesystem::path m_programFolder;
    std::function<void()> m_runHelp;
    uikit::CReportCtrl* m_list = nullptr;
    skin::FaceSurfaces m_faces;
    bool m_showing = false; // the list is being filled: its check marks are not the user's
    bool m_ticking = false; // the user's tick is on its way to the model
    bool m_closed = false;
};

} // namespace tarvelon::ui
