#include "ui/main/AboutDialog.h"

#include "language/TextLookup.h"
#include "platform/ShellOpen.h"
#include "ui/main/WindowMessages.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvelon::ui {

CAboutDlg::CAboutDlg(std::string link, language::TextLookup& language, platform::Shell& shell,
                     std::function<void()> runHelp, QWidget* parent)
    : QDialog(parent), m_link(std::move(link)), m_language(language), m_shell(shell),
      m_runHelp(std::move(runHelp))
{
    setObjectName(QStringLiteral("about"));
    setStyleSheet(
        QStringLiteral("QDialog#about { background: #16191e; }"
                       "QLabel { color: #d8dde6; }"
                       "QLabel#title { color: #ffffff; font-size: 18px; font-weight: 600; }"
                       "QPushButton { background: #23a6d5; color: white; border: none; border-radius: 4px;"
                       " padding: 6px 22px; }"
                       "QPushButton:hover { background: #39b9e6; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Tarvelon"), this);
    title->setObjectName(QStringLiteral("title"));
    // Wrapped texts get a fixed column and start at its top, so a language's longer text adds
    // lines below instead of being centred and cut at both ends.
    auto wrapped = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setFixedWidth(kTextWidth);
        return label;
    };
    m_intro = wrapped("control_1206");
    m_copyright = wrapped("control_1205");
    m_linkLabel = new QLabel(this);
    m_linkLabel->setObjectName(QStringLiteral("control_1124"));
    // The address is escaped because it goes into rich text, as both the href and the visible
    // text; arg replaces both %1 marks.
    const QString address = QString::fromStdString(m_link).toHtmlEscaped();
    m_linkLabel->setText(QStringLiteral("<a style=\"color:#39b9e6\" href=\"%1\">%1</a>").arg(address));
    m_linkLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Opens the stored m_link, not the escaped form shown in the label.
    connect(m_linkLabel, &QLabel::linkActivated, this, [this] { m_shell.Open(m_link, "", "", true); });
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("control_1"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    layout->addWidget(title);
    layout->addWidget(m_intro);
    layout->addWidget(m_copyright);
    layout->addWidget(m_linkLabel);
    layout->addLayout(buttons);
}

int64_t CAboutDlg::Dispatch(uint32_t message, uint64_t wParam, int64_t /*lParam*/)
{
    // Both the message and its wParam must match; 0 tells the caller nothing was done, 1 that the
    // texts were replaced.
    if (message != UM_LANGUAGE || wParam != TAG_LANG)
        return 0;
    auto text = [this](const char* key) { return QString::fromStdString(m_language.Text(key)); };
    setWindowTitle(text("LANG_ABOUT_TITLE"));
    m_intro->setText(text("GUANYU_JIESHAO"));
    m_copyright->setText(text("GUANYU_BANQUAN"));
    m_ok->setText(text("LANG_ABOUT_OK"));
    // Must follow the setText calls, since it measures the labels' current texts.
    FitToTexts();
    return 1;
}

void CAboutDlg::FitToTexts()
{
    // A top-level window does not grow to its wrapped labels' height on its own: size it from the
    // height the texts need at the column's width, and keep it there. The style sheet's fonts
    // count, so polish first.
    ensurePolished();
    for (QLabel* label : {m_intro, m_copyright}) {
        // The width forces the wrapping and the huge height never limits it, so a text that breaks
        // into three lines at 400 pixels yields the height of three lines.
        const QRect column(0, 0, kTextWidth, QWIDGETSIZE_MAX / 2);
        const QRect needed = QFontMetrics(label->font())
                                 .boundingRect(column, Qt::TextWordWrap | label->alignment(), label->text());
        label->setFixedHeight(needed.height());
    }
    // Lifts the limits left by the last setFixedSize; otherwise adjustSize could not leave the old
    // size when a new language needs more or less room.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Makes the layout take in the new label heights before adjustSize asks for its size hint.
    layout()->activate();
    adjustSize();
    setFixedSize(size());
}

void CAboutDlg::keyPressEvent(QKeyEvent* event)
{
    // F1 is consumed here even when no help callback is set; other keys keep QDialog's handling,
    // such as Escape closing the box.
    if (event->key() == Qt::Key_F1) {
        if (m_runHelp)
            m_runHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tarvelon::ui
