// A clickable link label that opens its address with the desktop.
#pragma once

#include <string>

#include <QLabel>

namespace tarvelon::platform {
class Shell;
}

namespace tarvelon::uikit {

class CHyperLink : public QLabel
{
    Q_OBJECT
public:
    // `shell` opens the address; it must outlive the label.
    explicit CHyperLink(platform::Shell* shell, QWidget* parent = nullptr);

    // The address opened on a click; the shown text is the address unless set.
    void SetUrl(const QString& url);
    QString Url() const { return m_url; }
    void SetLinkText(const QString& text);
    // Opens the address now; returns the shell's result (above 32 is success),
    // or 0 when there is no shell or the address is not a web address.
    int Open();

    // Whether `url` is an http, https or mailto address. The address comes from
    // an editable skin file and the shell also starts programs, so nothing else
    // is handed to it.
    static bool IsWebAddress(const QString& url);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void UpdateLook(bool hover);

    platform::Shell* m_shell;
    QString m_url;
    QString m_text;
    bool m_visited = false;
};

} // namespace tarvelon::uikit
