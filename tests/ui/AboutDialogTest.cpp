// The about box in both shipped languages: every text shows whole in its control.
#include "ui/main/AboutDialog.h"

#include "TestApp.h"
#include "language/LanguageFileTexts.h"
#include "platform/ShellOpen.h"
#include "ui/main/WindowMessages.h"

#include <filesystem>
#include <string>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace tarvelon::ui {
namespace {

using language::LanguageFileTexts;
using testing::TestApp;

// The plain text a label shows (the link label holds markup).
QString ShownText(const QLabel* label)
{
    // Markup goes through a document first, so that tags and link targets are not measured as if
    // they were shown. Text without markup is returned as it is.
    if (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text()))
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// The parameter is the name of a language file in the resources folder.
class AboutDialogTest : public ::testing::TestWithParam<const char*>
{};

TEST_P(AboutDialogTest, EveryTextFitsItsControl)
{
    TestApp();
    LanguageFileTexts texts(std::filesystem::path(TARVELON_SOURCE_DIR) / "resources" / GetParam());
    platform::RecordingShell shell{33};
    // As the main window opens it: shown first, then given its texts.
    CAboutDlg about("https://nivora.example/x1", texts, shell, {});
    about.show();
    // The texts arrive with this message, so everything measured below depends on it having been
    // handled.
    ASSERT_EQ(about.Dispatch(UM_LANGUAGE, TAG_LANG, 0), 1);
    // Lets pending layout and resize events finish before any geometry is read.
    QApplication::processEvents();

    const auto labels = about.findChildren<QLabel*>();
    // A fixed count keeps the loop from passing on an empty list, and makes a new label show up
    // here.
    ASSERT_EQ(labels.size(), 4);
    for (const QLabel* label : labels) {
        const QString text = ShownText(label);
        ASSERT_FALSE(text.isEmpty()) << label->objectName().toStdString();
        // "#Error" is the answer for a key the language file lacks; it would fit its box and
        // otherwise go unnoticed.
        ASSERT_FALSE(text.contains(QStringLiteral("#Error"))) << label->objectName().toStdString();
        const QRect box = label->contentsRect();
        // Measured with the label's own alignment and wrapping, so the rectangle lies where the
        // text would be drawn. The contains check then catches a wrong position as well as a wrong
        // size.
        const int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect needed = QFontMetrics(label->font()).boundingRect(box, flags, text);
        EXPECT_TRUE(box.contains(needed))
            << label->objectName().toStdString() << " \"" << text.toStdString() << "\" needs "
            << needed.width() << "x" << needed.height() << "+" << needed.x() << "+" << needed.y() << " in "
            << box.width() << "x" << box.height();
        // geometry() is in the parent's coordinates, which match about.rect() for labels placed
        // directly in the dialog.
        EXPECT_TRUE(about.rect().contains(label->geometry())) << label->objectName().toStdString();
    }
    const QPushButton* ok = about.findChild<QPushButton*>(QStringLiteral("control_1"));
    ASSERT_NE(ok, nullptr);
    EXPECT_LE(QFontMetrics(ok->font()).horizontalAdvance(ok->text()), ok->width())
        << ok->text().toStdString();
    EXPECT_TRUE(about.rect().contains(ok->geometry()));
}

// The box is sized again at each language change: a longer text grows it, and going back
// shrinks it to what it was.
TEST(AboutDialog, FollowsTheLanguageBackAndForth)
{
    TestApp();
    struct Switching : LanguageFileTexts
    {
        using LanguageFileTexts::LanguageFileTexts;
        // Read at every lookup, so flipping it changes the answer for the next language message
        // without a new text object.
        bool longIntro = false;
        std::string Text(std::string_view key) const override
        {
            // Three copies of the introduction make a text long enough to need more lines.
            if (longIntro && key == "GUANYU_JIESHAO")
                return LanguageFileTexts::Text(key) + " " + LanguageFileTexts::Text(key) + " " +
                       LanguageFileTexts::Text(key);
            return LanguageFileTexts::Text(key);
        }
    };
    Switching texts(std::filesystem::path(TARVELON_SOURCE_DIR) / "resources" / "Lang0409.ini");
    platform::RecordingShell shell{33};
    CAboutDlg about("https://nivora.example/x1", texts, shell, {});
    about.Dispatch(UM_LANGUAGE, TAG_LANG, 0);
    // Taken after the first language message, because that message sizes the box; the size before
    // it would be no fair baseline.
    const QSize first = about.size();

    texts.longIntro = true;
    about.Dispatch(UM_LANGUAGE, TAG_LANG, 0);
    EXPECT_GT(about.height(), first.height());
    const QLabel* intro = about.findChild<QLabel*>(QStringLiteral("control_1206"));
    // Growing alone is not enough: the wrapped text must also fit the height the label was given.
    const QRect needed =
        QFontMetrics(intro->font()).boundingRect(intro->contentsRect(), Qt::TextWordWrap, intro->text());
    EXPECT_LE(needed.height(), intro->contentsRect().height());

    texts.longIntro = false;
    about.Dispatch(UM_LANGUAGE, TAG_LANG, 0);
    EXPECT_EQ(about.size(), first);
}

INSTANTIATE_TEST_SUITE_P(Languages, AboutDialogTest, ::testing::Values("Lang0409.ini", "Lang0804.ini"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // Test names may not hold a dot, so the extension is cut:
                             // "Lang0409.ini" becomes "Lang0409".
                             return std::string(param.param).substr(0, 8);
                         });

} // namespace
} // namespace tarvelon::ui
