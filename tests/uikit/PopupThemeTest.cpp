#include "uikit/PopupTheme.h"

#include "SkinTestSupport.h"

#include <cmath>

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTreeView>

#include <gtest/gtest.h>

namespace tarvelon::uikit {
namespace {

using tarvelon::testing::SkinFolder;
using tarvelon::testing::TestApp;

// WCAG contrast ratio of two colours: 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The shipped colours must read: text at least 7:1 on the surface it sits on, the hovered item
// 4.5:1 (WCAG AA), and a greyed item apart from both its surface and an enabled item.
TEST(PopupPalette, ShippedColoursHaveReadableContrast)
{
    struct Surface
    {
        const char* name;
        QPalette palette;
        QPalette::ColorRole role; // where the style paints the popup's body
    };
    const Surface surfaces[] = {
        {"dialog", PopupPalette(skin::DefaultPopupColours()), QPalette::Window},
        {"menu", MenuPalette(skin::DefaultPopupColours()), QPalette::Base},
    };
    for (const Surface& s : surfaces) {
        const QPalette& p = s.palette;
        auto contrast = [&](QPalette::ColorGroup group, QPalette::ColorRole a, QPalette::ColorRole b) {
            return Contrast(p.color(group, a), p.color(group, b));
        };
        EXPECT_GE(contrast(QPalette::Active, QPalette::WindowText, s.role), 7.0) << s.name;
        EXPECT_GE(contrast(QPalette::Active, QPalette::Text, QPalette::Base), 7.0) << s.name;
        EXPECT_GE(contrast(QPalette::Active, QPalette::ButtonText, QPalette::Button), 7.0) << s.name;
        EXPECT_GE(contrast(QPalette::Active, QPalette::HighlightedText, QPalette::Highlight), 4.5) << s.name;
        EXPECT_GE(contrast(QPalette::Active, QPalette::Link, s.role), 4.5) << s.name;
        // The hover band stands out from the body it sits on.
        EXPECT_GE(contrast(QPalette::Active, QPalette::Highlight, s.role), 2.0) << s.name;
        // A greyed item still reads, and does not pass for an enabled one.
        EXPECT_GE(contrast(QPalette::Disabled, QPalette::WindowText, s.role), 2.5) << s.name;
        EXPECT_GE(Contrast(p.color(QPalette::Active, QPalette::WindowText),
                           p.color(QPalette::Disabled, QPalette::WindowText)),
                  2.5)
            << s.name;
    }
}

// The popups and everything in them take the skin's palette; the skinned dialogs and their
// labels keep the application's own.
TEST(PopupTheme, ReachesPopupsAndTheirChildrenOnly)
{
    QApplication& app = TestApp();
    const QPalette before = QApplication::palette();
    SkinFolder folder;
    folder.WriteText("Main.ini", "[POPUP]\nWindow=1,2,3\nText=250,240,230\nBase=4,5,6\nButton=7,8,9\n");
    ApplyPopupTheme(app, folder.Path("Main.ini"));

    // Menus sit on the raised button surface; the dialogs on the window colour.
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    menu.ensurePolished();
    EXPECT_EQ(menu.palette().color(QPalette::Base), QColor(7, 8, 9));
    EXPECT_EQ(menu.palette().color(QPalette::WindowText), QColor(250, 240, 230));
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("text"),
                    QMessageBox::Yes | QMessageBox::No);
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog, true);
    for (QWidget* popup : {static_cast<QWidget*>(&box), static_cast<QWidget*>(&files)}) {
        popup->ensurePolished();
        EXPECT_EQ(popup->palette().color(QPalette::Window), QColor(1, 2, 3))
            << popup->metaObject()->className();
        EXPECT_EQ(popup->palette().color(QPalette::WindowText), QColor(250, 240, 230))
            << popup->metaObject()->className();
    }
    // Children: the box's buttons and label, the file dialog's views and name field.
    const QAbstractButton* yes = box.button(QMessageBox::Yes);
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->palette().color(QPalette::Button), QColor(7, 8, 9));
    for (const QLabel* label : box.findChildren<QLabel*>())
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(250, 240, 230));
    const auto views = files.findChildren<QTreeView*>();
    ASSERT_FALSE(views.isEmpty());
    EXPECT_EQ(views.front()->palette().color(QPalette::Base), QColor(4, 5, 6));
    const auto fields = files.findChildren<QLineEdit*>();
    ASSERT_FALSE(fields.isEmpty());
    EXPECT_EQ(fields.front()->palette().color(QPalette::Text), QColor(250, 240, 230));

    QDialog skinned;
    auto* label = new QLabel(QStringLiteral("caption"), &skinned);
    EXPECT_EQ(skinned.palette().color(QPalette::Window), before.color(QPalette::Window));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), before.color(QPalette::WindowText));
}

} // namespace
} // namespace tarvelon::uikit
