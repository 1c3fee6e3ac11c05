/*
 * Builds the main window's controls from the MainControls() table, then skins and labels them in
 * separate passes. Creation registers each widget with the dialog under its id, and the later
 * passes look it up by that id, so they do nothing for a control that has not been created.
 * Pictures are loaded apart from the widgets, into a MainSkinPictures that the skinning pass only
 * reads. Labelling depends on the language alone, which lets the window repeat it on a language
 * change without skinning again.
 */
#include "ui/main/MainWindowSkin.h"

#include "language/Language.h"
#include "platform/Prompts.h"
#include "skin/BaseDialog.h"
#include "skin/DialogFaces.h"
#include "skin/SkinPicture.h"
#include "ui/main/MainControlNames.h"
#include "ui/main/MainControls.h"
#include "ui/main/MainDialogPrivate.h"
#include "uikit/BitmapSlider.h"
#include "uikit/ColorComboBox.h"
#include "uikit/HyperLink.h"
#include "uikit/PictureButton.h"
#include "uikit/SkinColorButton.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>

namespace tarvelon::ui {

using namespace main_dialog;

namespace {

// The lighting panel's own widgets on the dark panel: one palette, no style
// sheet, so that fifty more widgets cost the start next to nothing.
QPalette PanelPalette(const QPalette& base)
{
    QPalette palette = base;
    const QColor text(0xd8, 0xdd, 0xe6);
    const QColor field(0x15, 0x18, 0x1d);
    // Without a colour group, setColor fills the active, inactive and disabled groups alike, so a
    // disabled panel widget keeps the same text colour as an enabled one.
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Base, field);
    palette.setColor(QPalette::Button, field);
    palette.setColor(QPalette::Window, field);
    return palette;
}

// The dialog is the parent of whatever is made here and so deletes it. Position, palette, enabled
// state and captions are left to the callers; only what depends on the kind is set.
QWidget* CreateControl(const MainControl& c, skin::CBaseDialog& dialog, platform::ColorDialogs* colours,
                       const std::function<void(uint32_t, uintptr_t, intptr_t)>& sliderMoved)
{
    switch (c.kind) {
    case ControlKind::Button:
    case ControlKind::Sprite:
        return new skin::CPngButton(&dialog);
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(&dialog);
        // The limit is in characters and also cuts text set by code: "1234" becomes "123". It does
        // not restrict the input to digits.
        edit->setMaxLength(3);
        edit->setAlignment(Qt::AlignCenter);
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: #15181d; color: #e6e6e6; "
                                           "border: 1px solid #2f3540; border-radius: 3px; }"));
        return edit;
    }
    case ControlKind::Busy:
    case ControlKind::Label: {
        auto* label = new QLabel(&dialog);
        // Clicks pass through to whatever lies beneath, so a label or the busy indicator placed
        // over other controls does not block them.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        return label;
    }
    case ControlKind::Picture: {
        // Registering the control routes its clicks to OnCommand.
        auto* picture = new uikit::CPictureButton(&dialog);
        picture->setAutoRaise(true);
        return picture;
    }
    case ControlKind::ComboBox:
        return new QComboBox(&dialog);
    case ControlKind::ColourList:
        return new uikit::CColorComboBox(&dialog);
    case ControlKind::Slider: {
        auto* slider = new uikit::CBitmapSlider(c.id, &dialog);
        slider->SetOwner(sliderMoved);
        return slider;
    }
    case ControlKind::ColourButton:
        return new uikit::CSkinColorButton(colours, &dialog);
    }
    // Reached only for a kind without a case above. CreateMainControls uses the result unchecked,
    // so a new ControlKind needs its own case.
    return nullptr;
}

void SetCaptionFont(skin::CPngButton& button, ControlFont font)
{
    const QString face = QString::fromLatin1(skin::kSkinFont);
    switch (font) {
    case ControlFont::Caption:
        button.SetFontAndColours(true, 9, face, kCaptionColours);
        break;
    case ControlFont::ProfileManager:
        button.SetFontAndColours(true, 10, face, kLabelColours, kProfileButtonFormat);
        button.SetBoldAndEscapement(268, true);
        break;
    case ControlFont::Version:
        // Skinning empties this caption, so the version text has to be set after SkinMainControls,
        // and set again if the skin is applied anew.
        button.setText(QString());
        button.SetFontAndColours(true, 8, QString::fromLatin1(skin::kVersionFont), kLabelColours,
                                 kVersionFormat);
        break;
    case ControlFont::None:
        break;
    }
}

constexpr int kBusyFrameCount = 10;

// skins must already end in a slash. Frames count from 1, so the names run from jdt1.bmp to
// jdt10.bmp.
std::string BusyFramePath(const std::string& skins, int frame)
{
    return skins + "jdt" + std::to_string(frame) + ".bmp";
}

} // namespace

// The qualified name is needed: the using directive makes main_dialog's names visible here, but a
// plain WebAddressOr would define a second function in tarvelon::ui.
std::string main_dialog::WebAddressOr(const std::string& address, const std::string& fallback)
{
    return uikit::CHyperLink::IsWebAddress(QString::fromStdString(address)) ? address : fallback;
}

MainSkinPictures LoadMainSkinPictures(const std::filesystem::path& skinFolder, const skin::SkinIni& ini,
                                      QSize client, double ratio)
{
    MainSkinPictures p;
    const std::string skins = skinFolder.string() + "/";
    auto& cache = skin::SurfaceCache::Instance();
    p.faces =
        skin::LoadDialogFaces(kMainDialogId, skinFolder, "main", client, skin::FacePictures::All, ratio);
    p.arrowSprite = cache.Get(kMainDialogId, skins + "Arrow.jpg", client, ratio);
    // Full-window pictures of which the bank indicator shows its own small place:
    // only that block (one pixel up and left of the skin position, as faces are cut) is kept.
    const auto& controls = MainControls();
    // The result is dereferenced without a check, so the table must keep an entry for
    // ID_LOCK_BANK, with a skin key.
    const auto bankControl = std::find_if(controls.begin(), controls.end(),
                                          [](const MainControl& c) { return c.id == ID_LOCK_BANK; });
    const skin::SkinRect bank = ini.Rect(skin::kButtonSection, bankControl->skinKey);
    // A skin position of left 100, top 50, size 20 by 10 gives the block at 99, 49, still 20 by
    // 10.
    const QRect bankBlock(bank.left - 1, bank.top - 1, bank.width, bank.height);
    p.colour0 = skin::SurfaceImage::Part(skins + "main_color0.jpg", client, bankBlock);
    p.colour1 = skin::SurfaceImage::Part(skins + "main_color1.jpg", client, bankBlock);
    // The others wait for their first use.
    p.drawn = skin::PrefetchSurfaces({p.faces.normal, p.faces.disabled}, ratio);
    // Both busy functions capture the folder and ratio by value, so they can be called long after
    // this function's arguments are gone. Element 0 of the result holds frame 1.
    p.busyFrames = [skins, ratio] {
        std::vector<QPixmap> frames;
        for (int frame = 1; frame <= kBusyFrameCount; ++frame)
            frames.push_back(skin::LoadPixmapFor(BusyFramePath(skins, frame), ratio));
        return frames;
    };
    p.firstBusyFrame = [skins, ratio] { return skin::LoadPixmapFor(BusyFramePath(skins, 1), ratio); };
    return p;
}

void CreateMainControls(skin::CBaseDialog& dialog, platform::ColorDialogs* colours,
                        const std::function<void(uint32_t, uintptr_t, intptr_t)>& sliderMoved)
{
    const QPalette panel = PanelPalette(dialog.palette());
    for (const MainControl& c : MainControls()) {
        QWidget* widget = CreateControl(c, dialog, colours, sliderMoved);
        widget->setObjectName(QStringLiteral("control_%1").arg(c.id));
        // Relies on the declaration order of ControlKind: Label and the kinds after it get the
        // panel palette. Where a new kind is inserted in the enum decides its colours.
        if (c.kind >= ControlKind::Label)
            widget->setPalette(panel);
        widget->setEnabled(c.enabled);
        // A child hidden explicitly stays hidden when the dialog is shown; one set visible appears
        // together with the dialog.
        widget->setVisible(c.shown);
        dialog.AddControl(c.id, widget);
    }
}

// Needs the dialog's skin and the created controls. Entries without a skin key keep the geometry
// they have.
void SkinMainControls(skin::CBaseDialog& dialog, const MainSkinPictures& pictures)
{
    const skin::SkinIni& ini = dialog.Skin();
    for (const MainControl& c : MainControls()) {
        QWidget* widget = dialog.Control(c.id);
        if (!widget || !c.skinKey)
            continue;
        // Null for the other kinds. It is used only in the Button and Sprite branches, for which
        // CreateControl makes a CPngButton.
        auto* button = qobject_cast<skin::CPngButton*>(widget);
        if (c.kind == ControlKind::Button) {
            button->Bind(ini, skin::kButtonSection, c.skinKey, pictures.faces);
            // Only ever switches off; an entry the table enables is not forced back on here.
            if (!c.enabled)
                button->setEnabled(false);
            SetCaptionFont(*button, c.font);
        } else if (c.kind == ControlKind::Sprite) {
            // The frame store starts at the first frame and nothing advances it.
            const bool left = c.id == ID_LEFT_ARROW;
            // ID_LEFT_ARROW gives DOWN_ARROW_LEFT1 and any other sprite DOWN_ARROW_RIGHT1, the
            // frames of the unflipped grid. ApplyFlip later rebinds the arrows, to UP_ARROW_LEFT1
            // and UP_ARROW_RIGHT1 when flipped.
            const std::string frame = std::string(left ? "DOWN_ARROW_LEFT" : "DOWN_ARROW_RIGHT") + "1";
            button->BindSprite(ini, skin::kButtonSection, c.skinKey, skin::kFrameSection, frame,
                               pictures.arrowSprite);
        } else {
            const skin::SkinRect r = ini.Rect(skin::kButtonSection, c.skinKey);
            widget->setGeometry(r.left, r.top, r.width, r.height);
        }
    }
    // Must follow the loop, which applies the skin's rectangle: a width of 0 or 1 after that
    // counts as no place.
    if (auto* busy = qobject_cast<QLabel*>(dialog.Control(ID_BUSY));
        busy && busy->width() <= 1 && pictures.firstBusyFrame) {
        // A skin without a place for it: centre the indicator over the window.
        const QSize size = pictures.firstBusyFrame().deviceIndependentSize().toSize();
        // Works in logical pixels: a frame 64 pixels wide at ratio 2 counts as 32, so in a window
        // 800 wide it starts at 384. The dialog must already have its final size.
        busy->setGeometry((dialog.width() - size.width()) / 2, (dialog.height() - size.height()) / 2,
                          size.width(), size.height());
    }
    if (auto* bank = qobject_cast<skin::CPngButton*>(dialog.Control(ID_LOCK_BANK)))
        bank->SetPairMode(true, pictures.colour0, pictures.colour1);
}

void LabelMainControls(skin::CBaseDialog& dialog, const language::Language& language)
{
    const auto text = [&](const char* key) { return QString::fromStdString(language.Text(key)); };
    const std::pair<int, const char*> tips[] = {{ID_HELP, "MAIN_HELP_PROMPT"},
                                                {ID_MINIMIZE, "MAIN_MINIMIZE_PROMPT"},
                                                {ID_BUTTON_MENU, "MAIN_MENU_PROMPT"},
                                                {ID_CLOSE, "MAIN_CLOSE_PROMPT"}};
    // qobject_cast gives null both for an id with no control and for a widget of another class, so
    // such entries are skipped in these loops.
    for (const auto& [id, key] : tips)
        if (auto* b = qobject_cast<skin::CPngButton*>(dialog.Control(id)))
            b->SetToolTipText(text(key));
    const std::pair<int, const char*> labels[] = {{ID_PROFILE_1, "PROFILE_1"},
                                                  {ID_PROFILE_2, "PROFILE_2"},
                                                  {ID_PROFILE_3, "PROFILE_3"},
                                                  {ID_MACRO_EDIT, "PROFILE_MACRO"},
                                                  {ID_PROFILE_DEFAULT, "PROFILE_DEFAULT"},
                                                  {IDOK, "PROFILE_OK"},
                                                  {IDCANCEL, "PROFILE_CANCLE"},
                                                  {ID_APPLY, "PROFILE_APPLY"}};
    for (const auto& [id, key] : labels)
        if (auto* b = qobject_cast<skin::CPngButton*>(dialog.Control(id)))
            b->setText(text(key));
    // These texts come from the table's lightText through Light(), not Text(). An entry whose
    // widget is not a QLabel is passed over silently.
    for (const MainControl& c : MainControls())
        if (c.lightText)
            if (auto* label = qobject_cast<QLabel*>(dialog.Control(c.id)))
                label->setText(QString::fromStdString(language.Light(c.lightText)));
    NameMainControls(dialog, language);
}

} // namespace tarvelon::ui
