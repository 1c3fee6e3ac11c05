/*
 * Links the lighting controls of the main window to the session's lighting model, in both
 * directions. A user's change arrives as a Qt signal, a window command, a slider move or a key
 * click; the handler passes it to the model and, where the panel shows the result, draws the
 * model's state again. Drawing also sets list selections, so m_rendering marks that time and the
 * list handlers ignore signals that come during it. Bind makes the connections and the first
 * drawing, so it has to run after the dialog has its controls. A control that the dialog lacks, or
 * that has another widget type, is skipped.
 */
#include "ui/main/LightingPanelView.h"

#include "language/TextLookup.h"
#include "lighting/ColourTables.h"
#include "platform/Prompts.h"
#include "session/KeyboardSession.h"
#include "skin/BaseDialog.h"
#include "skin/PngButton.h"
#include "skin/SkinPicture.h"
#include "uikit/BitmapSlider.h"
#include "uikit/ColorComboBox.h"
#include "uikit/PictureButton.h"
#include "uikit/SkinColorButton.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

namespace tarvelon::ui {

namespace {

using namespace lighting;

// Keeps the table's order, because the list handlers hand the selected index straight to the model
// as the position in the same table.
std::vector<uint32_t> Colours(std::span<const NamedColour> list)
{
    std::vector<uint32_t> colours;
    for (const NamedColour& entry : list)
        colours.push_back(entry.colour);
    return colours;
}

} // namespace

LightingPanelView::LightingPanelView(skin::CBaseDialog& dialog, session::KeyboardSession& session,
                                     const language::TextLookup& texts, platform::ColorDialogs& colours,
                                     std::filesystem::path skinFolder)
    : QObject(&dialog), m_dialog(dialog), m_session(session), m_texts(texts), m_colours(colours),
      m_skinFolder(std::move(skinFolder))
{}

LightingModel& LightingPanelView::Model()
{
    return m_session.Lighting();
}

QPixmap LightingPanelView::Picture(const std::string& name)
{
    // The dialog's pixel ratio goes along so that the picture suits the scale of the screen the
    // window is on.
    return skin::LoadPixmapFor((m_skinFolder / name).string(), m_dialog.devicePixelRatioF());
}

void LightingPanelView::Bind()
{
    for (int id : {kBrightnessSlider, kSpeedSlider}) {
        auto* slider = qobject_cast<uikit::CBitmapSlider*>(m_dialog.Control(id));
        if (!slider)
            continue;
        // Positions run from 0 to kSliderMax inclusive, hence the kSliderMax + 1 pictures asked
        // for below.
        slider->SetRange(0, kSliderMax);
        // Each position's picture is read when the slider first shows it.
        slider->SetBitmapSource(kSliderMax + 1,
                                [this, id](int position) { return Picture(SliderPicture(id, position)); });
        slider->SetPos(0);
    }
    if (auto* listA = qobject_cast<uikit::CColorComboBox*>(m_dialog.Control(kStaticColourList))) {
        const std::vector<uint32_t> colours = Colours(kColourListA);
        listA->SetColors(colours);
        // An index of -1 means that nothing is selected, as after a clear, and must not reach the
        // model. The m_rendering test keeps a selection set by Render from being taken for a
        // user's choice and starting another Render.
        connect(listA, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (!m_rendering && index >= 0) {
                Model().ChooseStaticColour(index);
                Render();
            }
        });
    }
    for (std::size_t i = 0; i < kLightColourLists.size(); ++i) {
        auto* list = qobject_cast<uikit::CColorComboBox*>(m_dialog.Control(kLightColourLists[i]));
        if (!list)
            continue;
        const std::vector<uint32_t> colours = Colours(kColourListB);
        list->SetColors(colours);
        // Groups count from 1 while the array counts from 0: the list at i = 0 reports group 1,
        // the one at i = 5 group 6. The number is captured by value, as i is gone when the signal
        // comes.
        connect(list, &QComboBox::currentIndexChanged, this,
                [this, group = static_cast<int>(i) + 1](int index) {
                    if (!m_rendering && index >= 0) {
                        Model().ChooseLightColour(group, index);
                        Render();
                    }
                });
    }
    if (auto* modes = qobject_cast<QComboBox*>(m_dialog.Control(kModeList))) {
        // Clicks and wheel steps both change the selection.
        connect(modes, &QComboBox::currentIndexChanged, this, [this](int position) {
            if (!m_rendering && position >= 0) {
                Model().ChooseMode(position);
                Render();
            }
        });
        modes->setContextMenuPolicy(Qt::CustomContextMenu);
        // The requested point is relative to the list, but a popup menu is placed in screen
        // coordinates.
        connect(modes, &QWidget::customContextMenuRequested, this,
                [this, modes](const QPoint& at) { ShowUserModeMenu(modes->mapToGlobal(at)); });
    }
    for (int id : {kColourButton10, kColourButton16}) {
        if (auto* button = qobject_cast<uikit::CSkinColorButton*>(m_dialog.Control(id))) {
            connect(button, &uikit::CSkinColorButton::ColorChosen, this, [this](uint32_t colour) {
                Model().ChooseEffectColour(colour);
                Render();
            });
        }
    }
    for (int id : ids::kNumberBoxes) {
        if (auto* box = qobject_cast<QLineEdit*>(m_dialog.Control(id))) {
            // setText emits textChanged again, so this handler runs a second time on the clamped
            // text. It ends there only as long as ClampColourText returns its own results
            // unchanged.
            connect(box, &QLineEdit::textChanged, box, [box](const QString& text) {
                const QString kept = QString::fromStdString(ClampColourText(text.toStdString()));
                // Rewritten only when it differs, so the rewrite does not come back here.
                if (kept != text)
                    box->setText(kept);
            });
        }
    }

    Render();
}

// A command of the panel changes the model, leaves the switch and is drawn once at the end. An
// unknown id returns false from the default case before that drawing, so the caller can offer it
// elsewhere.
bool LightingPanelView::OnCommand(int id)
{
    LightingModel& model = Model();
    switch (id) {
    case kLightingSwitch:
        // The model gets the slot switch as a callback, so this view neither runs it itself nor
        // reads its result. Only a result of 1 from SwitchSlot counts as success; the slot is the
        // one active when the callback runs.
        model.ClickLightingSwitch([this] { return m_session.SwitchSlot(m_session.ActiveSlot()) == 1; });
        // The grid shows the key assignments again, or the tints from now on.
        m_dialog.update();
        break;
    case kDirectionOut:
    case kDirectionIn:
        model.ClickDirection(id);
        break;
    case kColourful10:
    case kColourful16:
        model.ToggleColourful();
        break;
    case kReportRate1:
    case kReportRate2:
    case kReportRate3:
    case kReportRate4:
        model.ClickReportRate(id);
        break;
    default: {
        // The place in kColourChoicePictures is the choice number given to the model: a match on
        // the third entry gives 2. Reordering that table therefore changes what each picture
        // chooses.
        const auto* choice = std::find_if(kColourChoicePictures.begin(), kColourChoicePictures.end(),
                                          [id](const ChoicePicture& p) { return p.id == id; });
        if (choice != kColourChoicePictures.end()) {
            model.ChooseColourChoice(static_cast<int>(choice - kColourChoicePictures.begin()));
            break;
        }
        return false;
    }
    }
    Render();
    return true;
}

// Draws only when the click painted the key, since only then have the tints changed here. The
// result goes back to the caller, which needs it to tell a painted or ignored click from one meant
// for the key editor.
KeyClick LightingPanelView::ClickGridKey(int id)
{
    const KeyClick click = Model().ClickKey(id);
    if (click == KeyClick::Painted)
        Render();
    return click;
}

void LightingPanelView::ShowUserModeMenu(const QPoint& at)
{
    // The first light colour list being shown serves as the sign that the user light mode is
    // active. In any other mode, or without user light modes, the right click does nothing.
    const PanelState state = Model().State();
    if (!Model().HasUserLightModes() || !state.At(kLightColourLists[0]).shown)
        return;
    LightingModel& model = Model();
    QMenu menu(&m_dialog);
    const std::vector<std::string>& names = model.UserLightModeNames();
    // Taken once when the menu is built: the tick and the rename below both refer to this entry.
    // The actions capture indexes, not names, and ask for the model anew when triggered.
    const int current = model.Vars().userModeIndex;
    for (std::size_t i = 0; i < names.size(); ++i) {
        QAction* use = menu.addAction(QString::fromStdString(names[i]));
        use->setCheckable(true);
        use->setChecked(static_cast<int>(i) == current);
        connect(use, &QAction::triggered, this, [this, i] {
            Model().ChooseUserLightMode(static_cast<int>(i));
            Render();
        });
    }
    menu.addSeparator();
    connect(menu.addAction(Light("UserModeRename")), &QAction::triggered, this, [this, current] {
        bool ok = false;
        const QString old =
            QString::fromStdString(Model().UserLightModeNames().at(static_cast<std::size_t>(current)));
        // Cancel leaves ok false. The name is trimmed first, so one made of spaces counts as empty
        // and the old name stays.
        const QString name = QInputDialog::getText(&m_dialog, Light("UserMode"), Light("UserModeName"),
                                                   QLineEdit::Normal, old, &ok)
                                 .trimmed();
        // A line break would end the INI value early.
        if (ok && !name.isEmpty() && !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r')))
            Model().RenameUserLightMode(current, name.toStdString());
        Render();
    });
    menu.addSeparator();
    const std::array<const char*, 2> tools{"UserModePaintTool", "UserModeBaseTool"};
    for (int tool = 0; tool < 2; ++tool) {
        QAction* choose = menu.addAction(Light(tools[static_cast<std::size_t>(tool)]));
        choose->setCheckable(true);
        choose->setChecked(model.Tool() == tool);
        connect(choose, &QAction::triggered, this, [this, tool] { Model().SetTool(tool); });
    }
    connect(menu.addAction(Light("UserModePaintColour")), &QAction::triggered, this, [this] {
        // Without a chosen colour the result is empty and the model keeps the colour it had.
        if (const auto colour = m_colours.PickColor(Model().PaintColour()))
            Model().SetPaintColour(*colour);
    });
    connect(menu.addAction(Light("UserModeBaseColour")), &QAction::triggered, this, [this] {
        if (const auto colour = m_colours.PickColor(Model().BaseColour()))
            Model().SetBaseColour(*colour);
    });
    // Blocks until the menu closes, which is why the menu can live on the stack while its actions
    // run.
    menu.exec(at);
}

QString LightingPanelView::Light(const char* key) const
{
    return QString::fromStdString(m_texts.Light(key));
}

// The drawing afterwards sets the slider to the value the model holds, so it ends up where the
// model put it even if that differs from the position reported.
void LightingPanelView::OnSlider(int slider, int position)
{
    Model().OnSlider(slider, position);
    Render();
}

void LightingPanelView::RenderModeList(const PanelState& state)
{
    auto* modes = qobject_cast<QComboBox*>(m_dialog.Control(kModeList));
    if (!modes)
        return;
    // Has to come before clear, addItems and setCurrentIndex, which would otherwise report
    // selections nobody made.
    const QSignalBlocker blocker(modes);
    // Names are looked up at every drawing, so a language change renames the entries.
    QStringList names;
    for (uint8_t code : state.modeCodes)
        names << QString::fromStdString(m_texts.Mode(std::to_string(code)));
    // The list is refilled only if its count or one of its texts differs. The count is compared
    // first, so with 3 entries against 4 names the loop does not start and itemText is not asked
    // for a missing row.
    bool same = modes->count() == names.size();
    for (int i = 0; same && i < names.size(); ++i)
        same = modes->itemText(i) == names[i];
    if (!same) {
        modes->clear();
        modes->addItems(names);
    }
    // The value is a position in the list, not a mode code, and matches what the handler gives to
    // ChooseMode. It is set on every drawing, as a refill loses the selection.
    modes->setCurrentIndex(state.At(kModeList).value);
    modes->setToolTip(state.At(kLightColourLists[0]).shown ? Light("UserModeTip") : QString());
}

void LightingPanelView::Render()
{
    // Stays set until the last line. A return added in between would leave it set, and the list
    // handlers would then ignore the user's choices.
    m_rendering = true;
    const PanelState state = Model().State();
    RenderModeList(state);
    for (const auto& [id, control] : state.controls) {
        QWidget* widget = m_dialog.Control(id);
        if (!widget)
            continue;
        // The order of the type tests matters. A tool button takes the picture branch only if the
        // state names a picture; with an empty name it goes on to the tests below.
        if (auto* slider = qobject_cast<uikit::CBitmapSlider*>(widget)) {
            slider->SetPos(control.value);
        } else if (auto* picture = qobject_cast<QToolButton*>(widget); picture && !control.picture.empty()) {
            // A hidden picture is read when a later state shows it.
            if (control.shown) {
                picture->setIcon(Picture(control.picture));
                picture->setIconSize(picture->size());
            }
            if (auto* toggle = qobject_cast<uikit::CPictureButton*>(widget))
                toggle->SetAccessibleChecked(control.value != 0);
        } else if (auto* colour = qobject_cast<uikit::CSkinColorButton*>(widget)) {
            colour->SetColor(static_cast<uint32_t>(control.value));
        } else if (auto* list = qobject_cast<uikit::CColorComboBox*>(widget)) {
            const QSignalBlocker blocker(list);
            // A value past the end shows no selection: with 8 entries, 7 selects the last one and
            // 8 gives -1.
            list->setCurrentIndex(control.value < list->count() ? control.value : -1);
        } else if (auto* button = qobject_cast<skin::CPngButton*>(widget)) {
            // The report rates: one of four, the chosen one on.
            button->SetAccessibleToggle(true);
            button->SetOnState(control.value != 0);
        }
        widget->setVisible(control.shown);
    }
    if (auto* userModes = qobject_cast<QComboBox*>(m_dialog.Control(kUserModeList))) {
        const QSignalBlocker blocker(userModes);
        // Refilled on every drawing, so that a renamed mode shows its new name; the index is set
        // last because clear drops it.
        userModes->clear();
        for (const std::string& name : Model().UserLightModeNames())
            userModes->addItem(QString::fromStdString(name));
        userModes->setCurrentIndex(Model().Vars().userModeIndex);
    }
    RenderTints();
    m_rendering = false;
}

void LightingPanelView::RenderTints()
{
    const std::map<int, uint32_t>& tints = Model().Tints();
    // Walks all key positions rather than the tints, so that a key which has lost its tint gets
    // its frame turned off.
    for (const KeyColourPosition& key : kKeyColourPositions) {
        auto* button = qobject_cast<skin::CPngButton*>(m_dialog.Control(key.button));
        if (!button)
            continue;
        const auto tint = tints.find(key.button);
        const bool on = tint != tints.end();
        // Touches a button only when something changes. A key that stays red is left alone, one
        // going from red to blue gets the new colour, and one no longer in the map is switched off
        // with colour 0.
        if (on != button->IsFrameMode() || (on && button->FrameColour() != tint->second))
            button->SetFrameMode(on ? tint->second : 0, 50, on);
    }
}

} // namespace tarvelon::ui
