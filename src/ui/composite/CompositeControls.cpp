/*
 * Builds the controls of the composite dialog: buttons, a key field, mode boxes, drop-downs and
 * labels, at the places the skin gives. The tables at the top tie ids to skin keys.
 * LoadCompositeFaces loads a picture set per page, while CreateCompositeControls takes a single
 * set for its buttons and registers what it creates with the dialog by id. User input reaches the
 * editor model through the hooks, whose rendering flag keeps the handlers from changing the model
 * while it is set.
 */
#include "ui/composite/CompositeControls.h"

#include "ids/CompositeIds.h"
#include "session/CompositeEditor.h"
#include "skin/BaseDialog.h"
#include "skin/DialogFaces.h"
#include "skin/SkinPlacement.h"
#include "ui/SkinButtons.h"
#include "ui/composite/EditorStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace tarvelon::ui {

namespace c = ids::composite;

namespace {

// kMask and kTitle stand here because they take their faces from the skin like buttons;
// CreateCompositeControls makes them inert afterwards.
constexpr SkinButton kButtons[] = {
    {c::kOk, "CONTROL_OK"},           {c::kCancel, "CONTROL_CANCEL"},
    {c::kPageKey, "CONTROL_KEY"},     {c::kPageMacro, "CONTROL_MACRO"},
    {c::kPageMedia, "CONTROL_MEDIA"}, {c::kPageFunction, "CONTROL_FUNCTION"},
    {c::kClear, "CONTROL_CLEAR"},     {c::kMask, "CONTROL_MASK"},
    {c::kTitle, "CONTROL_TITLE"},     {c::kOsk, "CONTROL_OSK"},
    {c::kApply, "CONTROL2_APPLY"},
};

struct LabelRow
{
    int id;
    const char* skinKey;
    bool hint; // the pages' hint texts, in the larger face
};

constexpr LabelRow kLabels[] = {
    {c::kKeyboardModeLabel, "FUNC_KEY_RADIO_KB_STATIC", false},
    {c::kMouseModeLabel, "FUNC_KEY_RADIO_MOU_STATIC", false},
    {c::kHintTitle, "KEY_SETTING", true},
    {c::kHintMacro, "MARCO_NAME_SETTING", true},
    {c::kHintKey, "TISHI_SINGLE_STATIC", true},
    {c::kHintMedia, "MEDIA_SETTING_TISHI", true},
    {c::kHintFunction, "FUNCTION_KEY_SETTING_TISHI", true},
};

constexpr skin::FaceColours kCaptionColours{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x7F7F7F, 0xFFFFFF};

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

CompositeFaceSets LoadCompositeFaces(const std::filesystem::path& programFolder, QSize client)
{
    CompositeFaceSets sets{};
    // One set of full-dialog pictures per page; each shows its page in the mask's place.
    const std::filesystem::path skins = programFolder / "Skins";
    // The second argument tells whether the set has disabled pictures: only macro and macro2 load
    // all, the others go without.
    const auto faces = [&](const char* prefix, bool hasDisabled) {
        return skin::LoadDialogFaces(ids::kCompositeDialogId, skins, prefix, client,
                                     hasDisabled ? skin::FacePictures::All : skin::FacePictures::NoDisable);
    };
    sets[KeyFaces] = faces("key", false);
    sets[MacroFaces] = faces("macro", true);
    sets[MacroEditFaces] = faces("macro2", true);
    sets[MediaFaces] = faces("media", false);
    sets[FunctionFaces] = faces("function", false);
    return sets;
}

void CreateCompositeControls(skin::CBaseDialog& dialog, const skin::FaceSurfaces& faces,
                             CompositeControlHooks hooks)
{
    // Must come first: the mask, title and font steps below find these buttons through
    // dialog.Control. The dialog is their parent and so deletes them.
    AddSkinButtons(dialog, kButtons, faces);
    // The page picture lies under every control of the page.
    if (QWidget* mask = dialog.Control(c::kMask)) {
        mask->lower();
        mask->setAttribute(Qt::WA_TransparentForMouseEvents);
        mask->setFocusPolicy(Qt::NoFocus);
    }
    // Pictures, not buttons: neither the pointer nor Tab stops there.
    if (QWidget* title = dialog.Control(c::kTitle)) {
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        title->setFocusPolicy(Qt::NoFocus);
    }
    for (int id : {c::kPageKey, c::kPageMacro, c::kPageMedia, c::kPageFunction}) {
        // The cast gives null for an id that is missing or not a CPngButton, and that one is
        // skipped.
        if (auto* page = qobject_cast<skin::CPngButton*>(dialog.Control(id)))
            page->SetFontAndColours(true, 10, QString::fromLatin1(skin::kSkinFont), kCaptionColours);
    }
    for (int id : {c::kOk, c::kCancel, c::kApply}) {
        if (auto* button = qobject_cast<skin::CPngButton*>(dialog.Control(id)))
            button->SetFontAndColours(true, 9, QString::fromLatin1(skin::kSkinFont), kCaptionColours);
    }

    auto* keyName = new QLineEdit(&dialog);
    keyName->setReadOnly(true);
    // Reached by Tab from the keyboard; Enter or Space there starts the capture.
    keyName->setFocusPolicy(Qt::TabFocus);
    keyName->setObjectName(QStringLiteral("key_field"));
    QFont big = keyName->font();
    big.setPointSizeF(18);
    keyName->setFont(big);
    skin::PlaceControl(*keyName, dialog.Skin(), skin::kButtonSection, "FUNC_KEY_INPUT");
    dialog.AddControl(c::kKeyName, keyName);

    for (const auto& [id, key] :
         {std::pair{c::kKeyboardMode, "FUNC_KEY_RADIO_KB"}, std::pair{c::kMouseMode, "FUNC_KEY_RADIO_MOU"}}) {
        auto* box = new QCheckBox(&dialog);
        box->setStyleSheet(QString::fromLatin1(kEditorCheckStyle));
        skin::PlaceControl(*box, dialog.Skin(), skin::kButtonSection, key);
        dialog.AddControl(id, box);
        const bool mouse = id == c::kMouseMode;
        // clicked is emitted for user clicks, not for setChecked, so a refresh that sets the boxes
        // does not come back here. The handler ignores the box's own state: a click on the mouse
        // box asks for mouse mode and one on the keyboard box for keyboard mode, even if it
        // cleared the check. hooks is copied because the handler outlives this call.
        QObject::connect(box, &QCheckBox::clicked, &dialog, [hooks, mouse] {
            if (!hooks.rendering)
                hooks.model.SetMouseMode(mouse);
            // Comes after the model call, so that it works from the new mode.
            hooks.render();
        });
    }

    // Builds one drop-down whose chosen index goes straight to `select`, so the entries must stand
    // in the order the model counts them.
    const auto combo = [&](int id, const char* key, const std::vector<std::string>& entries, double points,
                           void (session::CompositeEditor::*select)(int)) {
        auto* box = new QComboBox(&dialog);
        for (const std::string& entry : entries)
            box->addItem(Q(entry));
        QFont font = box->font();
        font.setPointSizeF(points);
        box->setFont(font);
        if (key)
            skin::PlaceControl(*box, dialog.Skin(), skin::kButtonSection, key);
        dialog.AddControl(id, box);
        // activated fires on a user's choice, even of the entry already shown, and not when code
        // sets the index.
        QObject::connect(box, &QComboBox::activated, &dialog, [hooks, select](int entry) {
            if (!hooks.rendering)
                (hooks.model.*select)(entry);
        });
    };
    combo(c::kMouseCombo, "FUNC_KEY_MOUSE_SELECT", hooks.model.MouseEntries(), 12,
          &session::CompositeEditor::SelectMouse);
    combo(c::kMediaCombo, "FUNC_MEDIA_SELECT", hooks.model.MediaEntries(), 12,
          &session::CompositeEditor::SelectMedia);
    combo(c::kFunctionCombo, "FUNC_FUNCTION_SELECT", hooks.model.FunctionEntries(), 12,
          &session::CompositeEditor::SelectFunction);

    // Labels start without text; their ids let other code reach them through the dialog. Wrapping
    // keeps long texts within the width the skin gives.
    for (const LabelRow& row : kLabels) {
        auto* label = new QLabel(&dialog);
        label->setStyleSheet(QString::fromLatin1(kEditorLabelStyle));
        label->setWordWrap(true);
        if (row.hint) {
            QFont font(QString::fromLatin1(skin::kSkinFont));
            font.setPointSizeF(10.8);
            label->setFont(font);
        }
        skin::PlaceControl(*label, dialog.Skin(), skin::kButtonSection, row.skinKey);
        dialog.AddControl(row.id, label);
    }
}

} // namespace tarvelon::ui
