/*
 * Rebuilds the skinned dialogs with sample contents and saves a picture of each view.
 * SaveDialogShots goes through the table of views: it opens a CBaseDialog on the view's INI file,
 * lets a ShotBuilder fill it, grabs it, cuts it to the window shape and writes the PNG. The
 * builder walks the layout table and turns each control of the view into a widget according to its
 * kind and skin key, taking captions from SampleText. InitDialog must have succeeded before the
 * builder runs, and the dialog must live until the grab.
 */
#include "DialogShots.h"

#include "SampleTexts.h"
#include "SkinLayout.h"
#include "skin/BaseDialog.h"
#include "skin/PngButton.h"
#include "skin/SkinPicture.h"
#include "skin/SkinPlacement.h"
#include "skin/SkinSurfaces.h"

#include <array>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace tarvelon::skinview {
namespace {

using skin::CBaseDialog;
using skin::CPngButton;
using skin::FaceSurfaces;
using skin::Surface;
using skingen::Control;
using skingen::Dialog;
using skingen::Kind;
using skingen::Pane;

// One view to shoot. The pane chooses which of the dialog's controls are added, and the prefix
// starts the file names of its button pictures.
struct ShotSpec
{
    Dialog dialog;
    int dialogId;
    Pane pane;
    const char* prefix;
    const char* file;
};

// Composite appears twice because its two pages use different controls and pictures; each entry
// opens a dialog of its own. Prefixes must match the picture files in letter case too, as in
// "Profile", or a case-sensitive file system will not find them.
constexpr std::array<ShotSpec, 5> kShots{{
    {Dialog::Main, 102, Pane::All, "main", "main.png"},
    {Dialog::Composite, 134, Pane::KeyPage, "key", "composite-key.png"},
    {Dialog::Composite, 134, Pane::MacroPage, "macro", "composite-macro.png"},
    {Dialog::Profile, 131, Pane::All, "Profile", "profile.png"},
    {Dialog::Update, 149, Pane::All, "update", "update.png"},
}};

// The length is passed along because a string_view need not end in a zero byte.
QString Q(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// Fills one dialog for one view. The builder keeps references to the spec and the dialog, so both
// must outlive it. The Qt widgets it creates are children of the dialog, which deletes them, so
// they stay after the builder is gone.
class ShotBuilder
{
public:
    ShotBuilder(const QString& skinDir, const ShotSpec& spec, CBaseDialog& dialog)
        : m_skinDir(skinDir), m_spec(spec), m_dialog(dialog), m_ini(skingen::InfoOf(spec.dialog).iniName)
    {}

    void Build()
    {
        // The faces come first because BindButton hands m_faces to every button it makes,
        // including the page picture just below.
        m_faces = Faces(m_spec.prefix);
        if (m_spec.dialog == Dialog::Composite) {
            // The page picture lies under every other control of the page.
            BindButton("CONTROL_MASK", {})->lower();
        }
        // Controls marked Pane::All belong to every view of their dialog. A view whose own pane is
        // All takes just those, while the key page takes them and the KeyPage controls, but no
        // MacroPage ones.
        for (const Control& c : skingen::AllControls()) {
            if (c.dialog == m_spec.dialog && (c.pane == Pane::All || c.pane == m_spec.pane)) {
                Add(c);
            }
        }
    }

private:
    // Fetches a picture of the skin folder through the shared cache. The dialog's size at the time
    // of the call is part of the request, so the size must be settled before Build runs.
    Surface Picture(const QString& name)
    {
        const QString path = QDir(m_skinDir).filePath(name);
        return skin::SurfaceCache::Instance().Get(m_spec.dialogId, path.toStdString(), m_dialog.size());
    }

    // Builds the face set from the pictures named after the prefix. The fallback goes one step and
    // is not looked up itself: without key_over.jpg the hover face becomes key_normal.jpg, but a
    // skin that leaves out key_disable.jpg has to bring key_down.jpg.
    FaceSurfaces Faces(const QString& prefix)
    {
        auto face = [&](const char* suffix, const char* fallback) {
            const QString name = prefix + QLatin1String(suffix);
            return Picture(
                QFileInfo::exists(QDir(m_skinDir).filePath(name)) ? name : prefix + QLatin1String(fallback));
        };
        // Hover, pressed, disabled and on fall back to the nearest picture the dialog has.
        return {face("_normal.jpg", "_normal.jpg"), face("_over.jpg", "_normal.jpg"),
                face("_down.jpg", "_over.jpg"), face("_disable.jpg", "_down.jpg"),
                face("_down.jpg", "_over.jpg")};
    }

    // Creates a button bound to its skin entry and the view's faces. With empty text it sets
    // neither caption nor font, which suits controls that are pure picture, such as CONTROL_MASK
    // and CONTROL_TITLE. The button is returned so that callers can restack it or change its
    // state.
    CPngButton* BindButton(const std::string& key, std::string_view text)
    {
        auto* button = new CPngButton(&m_dialog);
        button->Bind(m_dialog.Skin(), skin::kButtonSection, key, m_faces);
        if (!text.empty()) {
            button->setText(Q(text));
            // The four page tabs of the composite dialog get size 10, other captions size 9.
            const bool page = key == "CONTROL_KEY" || key == "CONTROL_MACRO" || key == "CONTROL_MEDIA" ||
                              key == "CONTROL_FUNCTION";
            button->SetFontAndColours(true, page ? 10 : 9, QStringLiteral("Arial Unicode MS"),
                                      {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x7F7F7F, 0xFFFFFF});
        }
        return button;
    }

    // Positions a plain Qt widget from the same skin section that the buttons use. It returns the
    // widget with its own type, so a caller can go on with calls such as setChecked.
    template <typename W>
    W* Place(const std::string& key, W* widget)
    {
        skin::PlaceControl(*widget, m_dialog.Skin(), skin::kButtonSection, key);
        return widget;
    }

    // Maps one layout entry to a widget. The skin key serves twice, for the entry in the INI file
    // and for the sample text. Some keys are left out on purpose: a label without text, or a
    // Widget, Picture or Hidden control that is not named here, adds nothing to the shot.
    void Add(const Control& c)
    {
        const std::string key = skingen::SkinKey(c);
        const std::string_view text = SampleText(m_ini, key);
        switch (c.kind) {
        case Kind::Keycap:
        case Kind::Button:
        case Kind::Primary:
        case Kind::Tab:
        case Kind::Icon:
        case Kind::Slanted:
        case Kind::Flip:
        case Kind::Indicator:
        case Kind::Link:
            Decorate(key, BindButton(key, text));
            break;
        case Kind::Label:
            // The title is a picture, so it becomes a button without a caption instead of a text
            // label.
            if (key == "CONTROL_TITLE") {
                BindButton(key, {});
            } else if (!text.empty() && !(key == "KEY_SETTING" && m_spec.pane == Pane::MacroPage)) {
                // The key page's hint is hidden on the macro page.
                auto* label = Place(key, new QLabel(Q(text), &m_dialog));
                label->setWordWrap(true);
            }
            break;
        case Kind::Well:
            AddWell(key, text);
            break;
        case Kind::Widget:
            if (key == "FUNC_KEY_MOUSE_SELECT") {
                // Keyboard mode is on: the mouse list waits, disabled.
                auto* box = Place(key, new QComboBox(&m_dialog));
                box->addItem(QStringLiteral("Left button"));
                box->setEnabled(false);
            }
            if (key == "CONTROL_HXysButton") {
                // Colour button of the lighting mode shown.
                Place(key, new QPushButton(&m_dialog))
                    ->setStyleSheet(
                        QStringLiteral("background:#ff7a18; border:1px solid #ffb070; border-radius:4px;"));
            }
            break;
        case Kind::Picture:
            AddPicture(key);
            break;
        case Kind::Hidden:
            if (key == "FUNC_KEY_RADIO_KB" || key == "FUNC_KEY_RADIO_MOU" ||
                key == "FUNC_MACRO_RECORD_DELAY") {
                // Of these three boxes only the keyboard one is ticked, which agrees with the
                // disabled mouse list above.
                Place(key, new QCheckBox(&m_dialog))->setChecked(key == "FUNC_KEY_RADIO_KB");
            }
            break;
        case Kind::Sprite: {
            auto* arrow = new CPngButton(&m_dialog);
            // The flip setting is clear: the arrows point down at F1-F4.
            arrow->BindSprite(m_dialog.Skin(), skin::kButtonSection, key, skin::kFrameSection,
                              key == "LEFT_ARROW" ? "DOWN_ARROW_LEFT1" : "DOWN_ARROW_RIGHT1",
                              Picture(QStringLiteral("Arrow.jpg")));
            break;
        }
        }
    }

    // States the program would give the controls of this view.
    void Decorate(const std::string& key, CPngButton* button)
    {
        // Every key that begins with KEY_FLIP_ is disabled, along with the three named ones.
        const bool disabled =
            key == "FLIP_0" || key == "LOCK_CAPS" || key == "LOCK_SCROLL" || key.starts_with("KEY_FLIP_");
        button->setEnabled(!disabled);
        if (key == "LOCK_AB") {
            button->SetPairMode(true, Picture(QStringLiteral("main_color0.jpg")),
                                Picture(QStringLiteral("main_color1.jpg")));
        }
        // These two show the face for a setting that is on: the first profile and one of the
        // report rates.
        if (key == "FUNC_PROFILE1" || key == "FUNC_REPORT4") {
            button->SetOnState(true);
        }
        // The tab of the page in view is held down, so it shows its pressed picture.
        if ((m_spec.pane == Pane::KeyPage && key == "CONTROL_KEY") ||
            (m_spec.pane == Pane::MacroPage && key == "CONTROL_MACRO")) {
            button->setDown(true);
        }
        // Replaces the font and colours that BindButton has set, so Decorate must run after it.
        if (key == "FUNC_PROFILES") {
            button->SetFontAndColours(true, 10, QStringLiteral("Arial Unicode MS"),
                                      {0xFFFFFF, 0x0082FF, 0x049BFF, 0x7F7F7F, 0xFF6400}, 40);
            button->SetBoldAndEscapement(268, true);
        }
        if (key == "KEY_011" || key == "FUNC_ADD") {
            // Show the hover look on one key.
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            // sendEvent delivers the event before it returns, so the event may live on the stack
            // and the hover look is in place by the time of the grab.
            QApplication::sendEvent(button, &enter);
        }
    }

    // Chooses the widget for a recessed field by its key: a table, a framed label, a combo box or,
    // for the rest, a line edit.
    void AddWell(const std::string& key, std::string_view text)
    {
        // This test has to come before the combo test below, because both names contain "LIST" and
        // would end up as combo boxes. FUNC_MACRO_LIST, without the 2, does go on to become one.
        if (key == "FUNC_MACRO_LIST2" || key == "PROGRAM_LIST") {
            const bool macro = key == "FUNC_MACRO_LIST2";
            auto* table = Place(key, new QTableWidget(macro ? 5 : 3, macro ? 3 : 2, &m_dialog));
            table->verticalHeader()->hide();
            table->setShowGrid(false);
            table->setHorizontalHeaderLabels(
                macro ? QStringList{QStringLiteral("Key"), QStringLiteral("Action"), QStringLiteral("Delay")}
                      : QStringList{QStringLiteral("Name"), QStringLiteral("Folder")});
            // The row and column counts given to the table must match these arrays, since the
            // loops run to the table's counts: 5 by 3 for the macro, 3 by 2 for the profiles.
            const std::array<std::array<const char*, 3>, 5> macroRows{{{"Left Ctrl", "\u2193", "0"},
                                                                       {"C", "\u2193", "30"},
                                                                       {"C", "  \u2191", "60"},
                                                                       {"Left Ctrl", "  \u2191", "20"},
                                                                       {"V", "\u2193", "120"}}};
            const std::array<std::array<const char*, 2>, 3> profileRows{{{"Tournament.fwc", "~/Profiles/"},
                                                                         {"Raid night.fwc", "~/Profiles/"},
                                                                         {"Office.fwc", "~/Documents/"}}};
            for (int row = 0; row < table->rowCount(); ++row) {
                for (int col = 0; col < table->columnCount(); ++col) {
                    const char* cell = macro ? macroRows[row][col] : profileRows[row][col];
                    auto* item = new QTableWidgetItem(QString::fromUtf8(cell));
                    if (!macro && col == 0) {
                        // Setting a check state is what gives the cell its box; only the first
                        // profile is ticked.
                        item->setCheckState(row == 0 ? Qt::Checked : Qt::Unchecked);
                    }
                    // The table takes ownership of the item.
                    table->setItem(row, col, item);
                }
                if (macro) {
                    // Rows 0 to 4 give columns 0, 1, 2, 0, 1, so all three columns are set to 63.
                    // The last one then stretches over the width that remains.
                    table->setColumnWidth(row % 3, 63);
                }
            }
            if (!macro) {
                table->setColumnWidth(0, 220);
            }
            table->horizontalHeader()->setStretchLastSection(true);
            table->selectRow(macro ? 1 : 0);
            return;
        }
        if (key == "CONTROL_UPStatic") {
            // The object name ties the label to the QLabel#well rule of the style sheet in
            // SaveDialogShots.
            Place(key, new QLabel(Q(text), &m_dialog))->setObjectName(QStringLiteral("well"));
            return;
        }
        // The match is case-sensitive and finds the word anywhere in the key: CONTROL_XGcombox
        // matches through "combox", while COLOR_R matches nothing and becomes a line edit.
        const bool combo = key.find("LIST") != std::string::npos || key.find("SELECT") != std::string::npos ||
                           key.find("combox") != std::string::npos;
        if (combo) {
            auto* box = Place(key, new QComboBox(&m_dialog));
            box->addItem(text.empty() ? QStringLiteral("Play / Pause") : Q(text));
            return;
        }
        auto* edit = Place(key, new QLineEdit(Q(text), &m_dialog));
        if (key == "FUNC_KEY_INPUT") {
            QFont font = edit->font();
            font.setPixelSize(24);
            edit->setFont(font);
        }
    }

    // Shows a bitmap for the keys in the table below; a picture control with another key is left
    // out of the shot.
    void AddPicture(const std::string& key)
    {
        struct Shown
        {
            const char* key;
            const char* bitmap;
        };
        // The lighting panel in a mode with speed, colour and multicolour.
        constexpr std::array<Shown, 4> kShown{{{"CONTROL_DengStaPic", "dengdown.bmp"},
                                               {"CONTROL_LightSlider", "3.bmp"},
                                               {"CONTROL_SpeedSlider", "6.bmp"},
                                               {"CONTROL_HXsjsStaPic", "sjsdown.bmp"}}};
        for (const Shown& s : kShown) {
            if (key == s.key) {
                auto* label = Place(key, new QLabel(&m_dialog));
                label->setPixmap(
                    skin::LoadPixmapFor(QDir(m_skinDir).filePath(QString::fromLatin1(s.bitmap)).toStdString(),
                                        m_dialog.devicePixelRatioF()));
            }
        }
    }

    QString m_skinDir;
    const ShotSpec& m_spec;
    CBaseDialog& m_dialog;
    std::string_view m_ini;
    // Empty until Build fills it.
    FaceSurfaces m_faces;
};

// Pixels outside the window shape become transparent, as on a desktop.
QImage Shaped(const QImage& shot, const QImage& logicalMask)
{
    // The conversion guarantees an alpha channel, without which the transparent pixels written
    // below would be lost.
    QImage out = shot.convertToFormat(QImage::Format_ARGB32);
    // The mask is in logical pixels; a shot of a denser screen has more.
    const QImage mask = logicalMask.size() == out.size()
                            ? logicalMask
                            : logicalMask.scaled(out.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Stopping at the smaller of the two sizes means that an empty mask leaves the shot as it is.
    for (int y = 0; y < out.height() && y < mask.height(); ++y) {
        for (int x = 0; x < out.width() && x < mask.width(); ++x) {
            // The mask's alpha byte is ignored and only pure white counts as outside; 0xFEFEFE
            // would stay. That is why the mask is scaled without smoothing, which would mix grey
            // into its edge.
            if ((mask.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) {
                out.setPixel(x, y, qRgba(0, 0, 0, 0));
            }
        }
    }
    return out;
}

} // namespace

bool SaveDialogShots(const QString& skinDir, const QString& outDir)
{
    // The style sheet belongs to the application, so a QApplication must exist by now, and it
    // reaches every dialog opened below.
    qApp->setStyleSheet(QStringLiteral(
        "QLabel { color: #e4e4e4; background: transparent; }"
        "QLabel#well { background: #0a0d11; border: 1px solid #242b34; border-radius: 5px; padding: 0 8px;"
        " color: #c8d0da; }"
        "QLineEdit, QComboBox { background: #0a0d11; color: #e8eef4; border: 1px solid #2c343e;"
        " border-radius: 5px; padding: 0 8px; selection-background-color: #18d2ff; }"
        "QComboBox::drop-down { border: none; width: 22px; }"
        "QComboBox:disabled { color: #5a6470; }"
        "QTableWidget { background: #0a0d11; color: #c8d0da; border: 1px solid #242b34; border-radius: 5px;"
        " selection-background-color: #0f3a4a; selection-color: #ffffff; }"
        "QHeaderView::section { background: #161b21; color: #8a95a3; border: none; padding: 4px 6px; }"
        "QTableCornerButton::section { background: #161b21; border: none; }"
        "QHeaderView { background: #161b21; }"
        "QCheckBox { background: transparent; }"
        "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #3a4450; border-radius: 3px;"
        " background: #0a0d11; }"
        "QCheckBox::indicator:checked { background: #18d2ff; border-color: #7fe6ff; }"));
    QDir().mkpath(outDir);
    bool ok = true;
    for (const ShotSpec& spec : kShots) {
        const std::string iniPath =
            QDir(skinDir).filePath(Q(skingen::InfoOf(spec.dialog).iniName)).toStdString();
        CBaseDialog dialog(spec.dialogId, iniPath);
        // A dialog that cannot open costs only its own picture. The loop goes on, and the failure
        // shows in the return value.
        if (!dialog.InitDialog()) {
            ok = false;
            continue;
        }
        // The builder is gone after this statement, while its widgets stay in the dialog for the
        // grab.
        ShotBuilder(skinDir, spec, dialog).Build();
        const QImage shot = Shaped(dialog.grab().toImage(), dialog.MaskPicture());
        const QString path = QDir(outDir).filePath(QString::fromLatin1(spec.file));
        // The format follows from the file name's .png ending. A folder that could not be created
        // also shows up here, as a failed save.
        if (!shot.save(path)) {
            std::fprintf(stderr, "skinview: cannot write %s\n", qPrintable(path));
            ok = false;
        }
    }
    return ok;
}

} // namespace tarvelon::skinview
