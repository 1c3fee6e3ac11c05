// What a screen reader is told about a picture button: its role, name, states
// and actions as the button's settings make them. (That a change is announced
// is seen on the accessibility bus, in tests/a11y: without a bridge Qt sends
// no accessibility events.)
#include "skin/PngButtonAccessible.h"

#include "TestApp.h"
#include "skin/PngButton.h"

#include <functional>

#include <QAccessible>

#include <gtest/gtest.h>

namespace tarvelon::skin {
namespace {

// GoogleTest builds a new fixture object for each test, so a setting made on m_button in one test
// cannot leak into the next.
class PngButtonAccessibleTest : public ::testing::Test
{
protected:
    // Runs before the first fixture object exists. That order matters because m_button is a widget
    // member, and Qt aborts when a widget is constructed without an application object; SetUp
    // would run too late.
    static void SetUpTestSuite()
    {
        tarvelon::testing::TestApp();
        InstallPngButtonAccessible();
    }

    // Qt keeps the returned interface in its own cache and owns it, so callers must not delete it.
    QAccessibleInterface* Interface() { return QAccessible::queryAccessibleInterface(&m_button); }

    CPngButton m_button;
};

struct LookCase
{
    const char* name;
    std::function<void(CPngButton&)> set;
    QAccessible::Role role;
    bool checkable;
    bool checked;
    bool selected;
    // The test compares this text with "Press" alone: any other text that is not empty expects the
    // toggle action.
    const char* action; // "" for none
};

const LookCase kLooks[] = {
    {"PlainButton", [](CPngButton&) {}, QAccessible::Button, false, false, false, "Press"},
    {"ToggleOff", [](CPngButton& b) { b.SetAccessibleToggle(true); }, QAccessible::CheckBox, true, false,
     false, "Toggle"},
    {"ToggleOn",
     [](CPngButton& b) {
         b.SetAccessibleToggle(true);
         b.SetOnState(true);
     },
     QAccessible::CheckBox, true, true, false, "Toggle"},
    // The on face of a button that is no toggle (a pressed page tab) is no check mark.
    {"OnButNoToggle", [](CPngButton& b) { b.SetOnState(true); }, QAccessible::Button, false, false, false,
     "Press"},
    {"UnmarkedKeyInMarkMode", [](CPngButton& b) { b.SetAccessibleMark(false); }, QAccessible::CheckBox, true,
     false, false, "Toggle"},
    {"MarkedKeyInMarkMode", [](CPngButton& b) { b.SetAccessibleMark(true); }, QAccessible::CheckBox, true,
     true, false, "Toggle"},
    {"KeyTheEditorIsOpenOn", [](CPngButton& b) { b.SetAccessibleSelected(true); }, QAccessible::Button, false,
     false, true, "Press"},
    {"Disabled", [](CPngButton& b) { b.setEnabled(false); }, QAccessible::Button, false, false, false, ""},
    // A picture the clicks pass through to the control under it.
    {"Picture", [](CPngButton& b) { b.setAttribute(Qt::WA_TransparentForMouseEvents); }, QAccessible::Graphic,
     false, false, false, ""},
};

class PngButtonLookTest : public PngButtonAccessibleTest, public ::testing::WithParamInterface<LookCase>
{};

TEST_P(PngButtonLookTest, RoleStatesAndActionFollowTheButton)
{
    const LookCase& c = GetParam();
    c.set(m_button);
    QAccessibleInterface* face = Interface();
    // A fatal check, because the lines below dereference the pointer.
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), c.role);
    const QAccessible::State state = face->state();
    EXPECT_EQ(bool(state.checkable), c.checkable);
    EXPECT_EQ(bool(state.checked), c.checked);
    EXPECT_EQ(bool(state.selected), c.selected);
    // The names come from Qt's own action functions, so the table's "Press" and "Toggle" are only
    // markers and are not compared with the reported text. value(0) yields an empty string on an
    // empty list, so a missing action fails the comparison instead of reading out of range. With
    // no action expected, just press and toggle are ruled out; other actions may still be listed.
    const QStringList actions = face->actionInterface()->actionNames();
    if (*c.action)
        EXPECT_EQ(actions.value(0), QString::fromLatin1(c.action) == "Press"
                                        ? QAccessibleActionInterface::pressAction()
                                        : QAccessibleActionInterface::toggleAction());
    else
        EXPECT_FALSE(actions.contains(QAccessibleActionInterface::pressAction()) ||
                     actions.contains(QAccessibleActionInterface::toggleAction()));
}

INSTANTIATE_TEST_SUITE_P(Looks, PngButtonLookTest, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<LookCase>& param) { return param.param.name; });

TEST_F(PngButtonAccessibleTest, NameIsTheAccessibleNameElseTheCaptionWithoutItsMnemonic)
{
    // In a caption "&&" stands for one literal ampersand and a single "&" marks the mnemonic, so
    // "Save && &Apply" reads as "Save & Apply". The caption stays set below, which shows that the
    // accessible name wins over it.
    m_button.setText("Save && &Apply");
    EXPECT_EQ(Interface()->text(QAccessible::Name), "Save & Apply");
    m_button.setAccessibleName("Apply all");
    m_button.setAccessibleDescription("sends B");
    EXPECT_EQ(Interface()->text(QAccessible::Name), "Apply all");
    EXPECT_EQ(Interface()->text(QAccessible::Description), "sends B");
}

TEST_F(PngButtonAccessibleTest, PressActionClicksTheButton)
{
    int clicks = 0;
    QObject::connect(&m_button, &QAbstractButton::clicked, [&] { ++clicks; });
    // The count is read with no event loop run in between, so the click has to happen inside
    // doAction itself.
    Interface()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
    m_button.setEnabled(false);
    Interface()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1) << "a disabled button does nothing";
}

} // namespace
} // namespace tarvelon::skin
