/*
 * Gives the main window, its controls and the colour palettes spoken names in the current
 * language. A fixed table pairs control ids with text keys, and one pass looks up each text and
 * sets it on the widget. The palette swatches and the flip-only keys get their names in separate
 * steps, as theirs come from other tables. The texts are read at the time of the call and nothing
 * here follows a later change, so the naming has to run again after the language changes, and not
 * before the controls exist.
 */
#include "ui/main/MainControlNames.h"

#include "ids/MainWindowIds.h"
#include "language/TextLookup.h"
#include "skin/BaseDialog.h"
#include "ui/AccessibleText.h"
#include "uikit/ColorPalette.h"
#include "uikit/SkinColorButton.h"

#include <string>

namespace tarvelon::ui {

namespace {

using namespace ids;

// Selects the lookup a key belongs to: TextLookup::Text or TextLookup::Light. A key means
// something only together with its section.
enum class Section { Text, Light };

// One row of the table below. Several ids may share a key, as both colour buttons do with "Color",
// since they stand for the same setting in different modes.
struct ControlName
{
    int id;
    Section section;
    // Points to a string literal, so the table owns nothing and can be constexpr.
    const char* key;
};

// Controls whose caption is a picture, or a text that is not what they do.
constexpr ControlName kNames[] = {
    // The profile manager's caption is the profile's name.
    {ID_PROFILE_MANAGER, Section::Text, "A11Y_PROFILE_MANAGER"},
    {ID_HELP, Section::Text, "MAIN_HELP_PROMPT"},
    {ID_MINIMIZE, Section::Text, "MAIN_MINIMIZE_PROMPT"},
    {ID_CLOSE, Section::Text, "MAIN_CLOSE_PROMPT"},
    {ID_BUTTON_MENU, Section::Text, "MAIN_MENU_PROMPT"},
    {ID_LOCK_CAPS, Section::Text, "A11Y_CAPS_LOCK"},
    {ID_LOCK_NUM, Section::Text, "A11Y_NUM_LOCK"},
    {ID_LOCK_SCROLL, Section::Text, "A11Y_SCROLL_LOCK"},
    {ID_LOCK_BANK, Section::Text, "A11Y_BANK"},
    {ID_FLIP_0, Section::Text, "A11Y_FLIP"},
    {ID_FLIP_1, Section::Text, "A11Y_FLIP"},
    {ID_FLIP_2, Section::Text, "A11Y_FLIP"},
    {ID_LEFT_ARROW, Section::Text, "A11Y_FLIP"},
    {ID_RIGHT_ARROW, Section::Text, "A11Y_FLIP"},
    {ID_VERSION, Section::Text, "A11Y_VERSION"},
    {ID_FN, Section::Text, "A11Y_KEY_FN"},
    {ID_WEB_1, Section::Text, "A11Y_WEB_1"},
    {ID_WEB_2, Section::Text, "A11Y_WEB_2"},
    {ID_WEB_3, Section::Text, "A11Y_WEB_3"},
    {kReportRate1, Section::Text, "A11Y_REPORT_RATE_1"},
    {kReportRate2, Section::Text, "A11Y_REPORT_RATE_2"},
    {kReportRate3, Section::Text, "A11Y_REPORT_RATE_3"},
    {kReportRate4, Section::Text, "A11Y_REPORT_RATE_4"},
    // The lighting panel, by the labels beside its controls.
    {kLightingSwitch, Section::Light, "Deng"},
    {kModeList, Section::Light, "Mode"},
    {kBrightnessSlider, Section::Light, "Light"},
    {kSpeedSlider, Section::Light, "Speed"},
    {kDirectionOut, Section::Light, "FXOut"},
    {kDirectionIn, Section::Light, "FXIn"},
    {kColourButton16, Section::Light, "Color"},
    {kColourButton10, Section::Light, "Color"},
    {kColourful16, Section::Light, "DC"},
    {kColourful10, Section::Light, "DC"},
    {kStaticColourList, Section::Light, "Color"},
    {kLightColourList1, Section::Light, "UserDeng1"},
    {kLightColourList2, Section::Light, "UserDeng2"},
    {kLightColourList3, Section::Light, "UserDeng3"},
    {kLightColourList4, Section::Light, "UserDeng4"},
    {kLightColourList5, Section::Light, "UserDeng5"},
    {kLightColourList6, Section::Light, "UserDeng6"},
    {kChoiceRed, Section::Light, "ChoiceRed"},
    {kChoiceYellow, Section::Light, "ChoiceYellow"},
    {kChoiceGreen, Section::Light, "ChoiceGreen"},
    {kChoiceBlue, Section::Light, "ChoiceBlue"},
    {kUserModeList, Section::Light, "UserMode"},
    {kColourR, Section::Light, "Red"},
    {kColourG, Section::Light, "Green"},
    {kColourB, Section::Light, "Blue"},
};

} // namespace

// Can be called repeatedly: each run overwrites the names set before. Controls the dialog does not
// have are passed over, so the table may list more than a given window shows.
void NameMainControls(skin::CBaseDialog& dialog, const language::TextLookup& texts)
{
    // The window's own text is the profile file's name, which says little aloud.
    SetAccessibleText(dialog, QString::fromStdString(texts.Text("MAIN_CAPTION")));
    for (const ControlName& c : kNames) {
        // Hidden controls are named as well, so a control that the lighting mode shows later
        // already has its name.
        if (QWidget* widget = dialog.Control(c.id)) {
            const std::string text = c.section == Section::Light ? texts.Light(c.key) : texts.Text(c.key);
            SetAccessibleText(*widget, QString::fromStdString(text));
        }
    }
    // The colour palettes' swatches and "other".
    uikit::PaletteNames palette;
    // The names go in by position, in the order of kStandardPalette, so each swatch's name must
    // stay at the index of its colour.
    for (const uikit::PaletteColour& entry : uikit::kStandardPalette)
        palette.colours << QString::fromStdString(texts.Light(entry.key));
    palette.other = QString::fromStdString(texts.Light("PaletteOther"));
    // Both buttons get the same list, because each opens the palette for its own lighting modes.
    for (const int id : {kColourButton16, kColourButton10})
        if (auto* button = qobject_cast<uikit::CSkinColorButton*>(dialog.Control(id)))
            button->SetPaletteNames(palette);
    // The keys that stand for no key of their own are told apart by their place.
    const QString flipKey = QString::fromStdString(texts.Text("A11Y_FLIP_KEY"));
    // Counted from 1 for the listener: the button at i = 0 gets the flip text followed by " 1",
    // the next one " 2". The order of kFlipOnlyButtons thus decides the spoken numbers.
    for (std::size_t i = 0; i < kFlipOnlyButtons.size(); ++i)
        if (QWidget* widget = dialog.Control(kFlipOnlyButtons[i]))
            SetAccessibleText(*widget, flipKey + QLatin1Char(' ') + QString::number(i + 1));
}

} // namespace tarvelon::ui
