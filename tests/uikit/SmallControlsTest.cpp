/*
 * Checks small widgets, a menu builder and a busy mark by operating them directly and reading back
 * their state. Colour dialogs and the shell are replaced by objects that give queued answers or
 * record calls, so no real dialog or browser opens. Each test builds its own widgets and shares
 * just the application object that the fixture asks for. Colours travel as integers with red in
 * the low byte, so 0x0000FF is painted as QColor(255, 0, 0).
 */
#include "SkinTestSupport.h"
#include "platform/Prompts.h"
#include "platform/ShellOpen.h"
#include "uikit/BusyIndicator.h"
#include "uikit/ColorComboBox.h"
#include "uikit/ColorPalette.h"
#include "uikit/ColorStatic.h"
#include "uikit/HyperLink.h"
#include "uikit/PopupMenu.h"
#include "uikit/SkinColorButton.h"

#include <vector>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvelon::uikit {
namespace {

class SmallControls : public ::testing::Test
{
protected:
    void SetUp() override { tarvelon::testing::TestApp(); }
};

TEST_F(SmallControls, ColourButtonTakesASwatchOrTheColourDialog)
{
    platform::ScriptedColorDialogs dialogs;
    CSkinColorButton button(&dialogs);
    button.SetAutomaticColor(0xFFFFFF);
    // With nothing chosen yet, the button reports its automatic colour.
    EXPECT_EQ(button.Color(), 0xFFFFFFu);
    std::vector<uint32_t> chosen;
    QObject::connect(&button, &CSkinColorButton::ColorChosen, [&](uint32_t c) { chosen.push_back(c); });

    button.click();
    ASSERT_NE(button.Palette(), nullptr);
    // Swatches are found by object name, "swatch" followed by the index in kStandardPalette, so
    // renaming them breaks this lookup.
    button.Palette()->findChild<QToolButton*>(QStringLiteral("swatch10"))->click();
    // The closed palette goes away through the event loop; after this the button must hold no
    // pointer to it.
    QApplication::processEvents();
    EXPECT_EQ(button.Palette(), nullptr);
    EXPECT_EQ(chosen, std::vector<uint32_t>{kStandardPalette[10].colour});

    // The answer has to be queued before the "other" button is clicked, since the dialog takes it
    // at that moment.
    dialogs.QueueAnswer(0x00123456);
    button.OpenPalette();
    button.Palette()->findChild<QPushButton*>(QStringLiteral("other"))->click();
    // The dialog starts from the button's current colour, which is still the swatch chosen above.
    EXPECT_EQ(dialogs.InitialColors(), std::vector<uint32_t>{kStandardPalette[10].colour});
    EXPECT_EQ(button.Color(), 0x00123456u);

    // A cancelled colour dialog changes nothing.
    QApplication::processEvents();
    button.OpenPalette();
    // The single queued answer is used up, so this dialog ends without a colour.
    button.Palette()->findChild<QPushButton*>(QStringLiteral("other"))->click();
    EXPECT_EQ(chosen, (std::vector<uint32_t>{kStandardPalette[10].colour, 0x00123456}));
    EXPECT_EQ(button.Color(), 0x00123456u);
}

TEST_F(SmallControls, PaletteHasTenColumns)
{
    ColorPalettePopup popup;
    const auto swatches = popup.findChildren<QToolButton*>();
    ASSERT_EQ(swatches.size(), static_cast<qsizetype>(kStandardPalette.size()));
    // The popup is never shown, so it is sized here before positions are read.
    popup.adjustSize();
    const int firstRowY = popup.findChild<QToolButton*>(QStringLiteral("swatch0"))->geometry().y();
    EXPECT_EQ(popup.findChild<QToolButton*>(QStringLiteral("swatch9"))->geometry().y(), firstRowY);
    // Swatches 0 and 9 share a y position and swatch 10 lies lower, so a row breaks after ten.
    EXPECT_GT(popup.findChild<QToolButton*>(QStringLiteral("swatch10"))->geometry().y(), firstRowY);
}

TEST_F(SmallControls, ColourComboKeepsColoursWithoutText)
{
    CColorComboBox combo;
    const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x0000FF};
    combo.SetColors(colours);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.ColorAt(2), 0x0000FF);
    // Index 3 is one past the end, and -1 cannot be mistaken for a colour such as black, which is
    // 0.
    EXPECT_EQ(combo.ColorAt(3), -1);
    EXPECT_TRUE(combo.itemText(1).isEmpty());
    combo.resize(80, 22);
    combo.setCurrentIndex(2);
    const QImage shown = combo.grab().toImage();
    // The point (12, 11) lies at half the height of 22 and inside the painted colour. The value
    // 0x0000FF must come out red there, not blue.
    EXPECT_EQ(QColor(shown.pixel(12, 11)), QColor(255, 0, 0));
}

TEST_F(SmallControls, ColourStaticColoursItsText)
{
    ColorStatic label;
    label.SetTextColor(0xE4E4E4);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0xE4, 0xE4, 0xE4));
    label.SetTransparent(true);
    // Transparency is judged by whether Qt fills the label's background by itself.
    EXPECT_FALSE(label.autoFillBackground());
    label.SetTransparent(false);
    EXPECT_TRUE(label.autoFillBackground());
}

TEST_F(SmallControls, HyperLinkOpensItsAddressThroughTheShell)
{
    platform::RecordingShell shell;
    CHyperLink link(&shell);
    link.SetUrl(QStringLiteral("https://example.org/help"));
    // No text was set, so the link shows its address.
    EXPECT_EQ(link.text(), QStringLiteral("https://example.org/help"));
    link.resize(200, 20);
    const QPointF at(5, 5);
    // A left release inside the link is enough to open it; no press is sent first.
    QMouseEvent release(QEvent::MouseButtonRelease, at, link.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&link, &release);
    const auto calls = shell.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, "https://example.org/help");
    EXPECT_EQ(calls[0].parameters, "");

    CHyperLink empty(&shell);
    // Without an address Open returns 0 and leaves the shell alone, so the count below stays at
    // one.
    EXPECT_EQ(empty.Open(), 0);
    EXPECT_EQ(shell.Calls().size(), 1u);
}

TEST_F(SmallControls, HyperLinkHandsOnlyWebAddressesToTheShell)
{
    struct Case
    {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.org/", true},
        {"http://example.org/a?b=c", true},
        {" https://example.org ", true},
        {"mailto:support@example.org", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"/usr/bin/xterm", false},
        {"file:///etc/passwd", false},
        {"xterm -e sh", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"", false},
        {"ftp://example.org", false},
    };
    for (const Case& c : cases) {
        // A fresh shell for each case keeps its count at exactly one or zero.
        platform::RecordingShell shell;
        CHyperLink link(&shell);
        link.SetUrl(QString::fromUtf8(c.url));
        // A result above 32 means opened, the convention of ShellExecute.
        EXPECT_EQ(link.Open() > 32, c.opens) << c.url;
        EXPECT_EQ(shell.Calls().size(), c.opens ? 1u : 0u) << c.url;
    }
}

TEST_F(SmallControls, PopupMenuCarriesCommandsDefaultAndChecks)
{
    // Command 0 makes a separator. The third value is the tick and the fourth the enabled state,
    // so Profile 1 is ticked and Profile 2 is unticked and disabled.
    const std::vector<MenuItem> items{{32771, QStringLiteral("Open")},
                                      {0, QString()},
                                      {9001, QStringLiteral("Profile 1"), true},
                                      {9002, QStringLiteral("Profile 2"), false, false},
                                      {32774, QStringLiteral("Exit")}};
    const auto menu = BuildPopupMenu(items, 32771);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(menu->defaultAction(), actions[0]);
    EXPECT_TRUE(actions[0]->font().bold());
    EXPECT_TRUE(actions[2]->isChecked());
    EXPECT_FALSE(actions[3]->isChecked());
    EXPECT_FALSE(actions[3]->isEnabled());
    EXPECT_EQ(CommandOf(actions[4]), 32774);
    // A separator and a null action both give 0, so 0 can stand for "no command chosen".
    EXPECT_EQ(CommandOf(actions[1]), 0);
    EXPECT_EQ(CommandOf(nullptr), 0);
}

// The busy mark reads its frames when it first shows, once for the run.
TEST_F(SmallControls, BusyMarkReadsItsFramesWhenFirstShown)
{
    QLabel label;
    // Hidden explicitly, so that a visible label later is the work of SetBusy.
    label.hide();
    int reads = 0;
    auto* busy = new BusyIndicator(
        label,
        [&reads] {
            ++reads;
            std::vector<QPixmap> frames;
            // Red comes first, so a red pixel later proves that the first frame is showing.
            for (const QColor colour : {QColor(Qt::red), QColor(Qt::green)}) {
                QPixmap frame(8, 8);
                frame.fill(colour);
                frames.push_back(frame);
            }
            return frames;
        },
        50);
    EXPECT_EQ(reads, 0);
    busy->SetBusy(true);
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(label.isHidden());
    EXPECT_EQ(label.pixmap().toImage().pixel(0, 0), QColor(Qt::red).rgb());
    busy->SetBusy(false);
    busy->SetBusy(true);
    // The second showing reuses the stored frames, so the count does not move.
    EXPECT_EQ(reads, 1);
}

} // namespace
} // namespace tarvelon::uikit
