// The about box: one at a time, modeless, labelled from the language file.
#pragma once

#include <functional>
#include <string>

#include <QDialog>

class QLabel;
class QPushButton;

namespace tarvelon::platform {
class Shell;
}
namespace tarvelon::language {
class TextLookup;
}

namespace tarvelon::ui {

class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    CAboutDlg(std::string link, language::TextLookup& language, platform::Shell& shell,
              std::function<void()> runHelp, QWidget* parent = nullptr);

    // UM_LANGUAGE sets the texts and sizes the box to show them whole; other messages do nothing.
    int64_t Dispatch(uint32_t message, uint64_t wParam, int64_t lParam);

    // Width of the text column: long enough for the English intro on two lines.
    static constexpr int kTextWidth = 400;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FitToTexts();

    std::string m_link;
    language::TextLookup& m_language;
    platform::Shell& m_shell;
    std::function<void()> m_runHelp;
    QLabel* m_intro = nullptr;
    QLabel* m_copyright = nullptr;
    QLabel* m_linkLabel = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace tarvelon::ui
