#include "ui/composite/CompositeDialog.h"

#include "keys/KeyCapture.h"
#include "keys/KeyTable.h"
#include "language/TextLookup.h"
#include "platform/Clock.h"
#include "session/CompositeEditor.h"
#include "session/MacroEditor.h"
#include "ui/composite/CompositeControls.h"
#include "ui/composite/CompositeNames.h"
#include "ui/composite/EditorStyle.h"
#include "ui/composite/MacroPageView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>

namespace tarvelon::ui {

namespace c = session::composite;

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

CTarvelon_DlgComposite::CTarvelon_DlgComposite(Services services, QWidget* parent)
    : skin::CBaseDialog(ids::kCompositeDialogId,
                        (services.programFolder / "Skins" / "Composite.ini").string(), parent),
      m_services(std::move(services))
{
    setObjectName(QStringLiteral("composite_editor"));
}

CTarvelon_DlgComposite::~CTarvelon_DlgComposite()
{
    qApp->removeEventFilter(this);
    // Gone without OK or Cancel: the editor still closes, and nothing is committed.
    if (!m_finished && m_services.model.IsOpen())
        m_services.model.Cancel();
    m_services.model.changed = nullptr;
}

void CTarvelon_DlgComposite::OpenForKey(int blockOffset, uint16_t recordIndex, int buttonId,
                                        const QRect& button, bool fromKeyboard)
{
    if (!m_services.model.Open(blockOffset, recordIndex, buttonId))
        return;
    if (!InitDialog())
        return;
    SetCapture(fromKeyboard ? KeyCapture::Waiting : KeyCapture::Always);
    // From the keyboard the editor starts on its key field, where Enter or Space starts the capture.
    // The dialog is not shown yet: the focus is taken when it becomes active.
    if (QWidget* keyName = Control(c::kKeyName); fromKeyboard && keyName && !keyName->isHidden())
        keyName->setFocus(Qt::TabFocusReason);
    m_placedBeside = button;
    // A Wayland client cannot place its top-level windows; a popup is placed by the compositor
    // relative to its parent (the main window), at the offset asked here. Being a popup, it
    // takes the keyboard from its parent and closes, as Cancel, on a click outside it.
    const bool popup =
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && parentWidget() != nullptr;
    if (popup)
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    const QRect screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    const session::ScreenPoint at = session::PlaceEditor(
        {width(), height()}, {button.left(), button.top(), button.right() + 1, button.bottom() + 1},
        {screen.left(), screen.top(), screen.right() + 1, screen.bottom() + 1},
        m_services.model.MacroEditMode());
    move(at.x, at.y);
    // The editor sees the keys before any of its controls does; media keys pass.
    qApp->installEventFilter(this);
    if (popup) {
        // The keyboard stays with the main window's surface and Qt hands its keys to the open
        // popup; a modal run would block the main window and drop them. A popup is as good as
        // modal: a click outside it closes it first.
        QEventLoop loop;
        connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
        show();
        loop.exec(QEventLoop::DialogExec);
    } else {
        exec();
    }
    qApp->removeEventFilter(this);
}

void CTarvelon_DlgComposite::CancelIfOpen()
{
    if (m_services.model.IsOpen() && !m_finished)
        OnCancel();
}

bool CTarvelon_DlgComposite::OnInitDialog()
{
    if (!skin::CBaseDialog::OnInitDialog())
        return false;
    m_faceSets = LoadCompositeFaces(m_services.programFolder, ClientSize());
    setStyleSheet(QString::fromLatin1(kEditorWellStyle));
    CreateCompositeControls(
        *this, m_faceSets[KeyFaces],
        {.model = m_services.model, .rendering = m_rendering, .render = [this] { Render(); }});
    m_macroPage = std::make_unique<MacroPageView>(*this, m_services.macros, m_services.texts);
    m_macroPage->Create(m_faceSets[MacroFaces]);
    m_macroPage->changed = [this] { Render(); };
    m_services.model.changed = [this] { Render(); };
    ApplyLanguage();
    Render();
    return true;
}

void CTarvelon_DlgComposite::ApplyLanguage()
{
    if (QWidget* keyName = Control(c::kKeyName))
        keyName->setAccessibleName(Q(m_services.texts.Text("KEY_CAPTURE_NAME")));
    SetCapture(m_capture);
    for (const session::ControlText& caption : m_services.model.CaptionTexts()) {
        QWidget* control = Control(caption.id);
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(Q(caption.text));
        else if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(Q(caption.text));
    }
    for (const session::ControlText& tip : m_services.model.TooltipTexts()) {
        if (auto* button = qobject_cast<skin::CPngButton*>(Control(tip.id)))
            button->SetToolTipText(Q(tip.text));
    }
    if (m_macroPage)
        m_macroPage->ApplyLanguage();
    NameCompositeControls(*this, m_services.texts, m_services.model.TooltipTexts());
}

void CTarvelon_DlgComposite::UseFaces(CompositeFaces set)
{
    if (set == m_shownFaces)
        return;
    m_shownFaces = set;
    for (skin::CPngButton* button : findChildren<skin::CPngButton*>(QString(), Qt::FindDirectChildrenOnly))
        button->SetSurfaces(m_faceSets[set]);
}

void CTarvelon_DlgComposite::Render()
{
    if (m_finished || !IsInitialized())
        return;
    m_rendering = true;
    const session::CompositeView view = m_services.model.View();
    switch (view.page) {
    case session::CompositePage::SingleKey:
        UseFaces(KeyFaces);
        break;
    case session::CompositePage::Macro:
        UseFaces(m_services.model.MacroEditMode() ? MacroEditFaces : MacroFaces);
        break;
    case session::CompositePage::Media:
        UseFaces(MediaFaces);
        break;
    case session::CompositePage::Function:
        UseFaces(FunctionFaces);
        break;
    }
    for (const session::ControlState& state : view.controls) {
        QWidget* control = Control(state.id);
        if (!control)
            continue;
        control->setVisible(state.visible);
        control->setEnabled(state.enabled);
        if (auto* box = qobject_cast<QCheckBox*>(control))
            box->setChecked(state.checked);
    }
    for (int id : {c::kPageKey, c::kPageMacro, c::kPageMedia, c::kPageFunction}) {
        if (auto* page = qobject_cast<skin::CPngButton*>(Control(id)))
            page->SetOnState(id == view.pressedPageButton);
    }
    if (auto* keyName = qobject_cast<QLineEdit*>(Control(c::kKeyName)))
        keyName->setText(Q(view.keyNameText));
    const std::pair<int, int> selections[] = {{c::kMouseCombo, view.mouseSelection},
                                              {c::kMediaCombo, view.mediaSelection},
                                              {c::kFunctionCombo, view.functionSelection}};
    for (const auto& [id, entry] : selections) {
        if (auto* box = qobject_cast<QComboBox*>(Control(id)))
            box->setCurrentIndex(entry);
    }
    if (m_macroPage) {
        m_macroPage->SetShown(view.macroPageVisible);
        m_macroPage->Render();
    }
    m_rendering = false;
}

void CTarvelon_DlgComposite::OnCommand(int id)
{
    switch (id) {
    case c::kOk:
        OnOK();
        return;
    case c::kCancel:
        OnCancel();
        return;
    case c::kOsk:
        if (m_services.openOnScreenKeyboard)
            m_services.openOnScreenKeyboard();
        return;
    default:
        break;
    }
    if (m_macroPage && m_macroPage->OnCommand(id)) {
        Render();
        return;
    }
    if (m_services.model.OnButton(id))
        Render();
}

void CTarvelon_DlgComposite::Finish()
{
    m_finished = true;
    qApp->removeEventFilter(this);
    m_services.model.changed = nullptr;
}

void CTarvelon_DlgComposite::OnOK()
{
    if (m_finished)
        return;
    if (m_macroPage)
        m_macroPage->EndCellEditing(true);
    m_services.model.Ok();
    Finish();
    skin::CBaseDialog::OnOK();
}

void CTarvelon_DlgComposite::OnCancel()
{
    if (m_finished)
        return;
    if (m_macroPage)
        m_macroPage->EndCellEditing(false);
    m_services.model.Cancel();
    Finish();
    skin::CBaseDialog::OnCancel();
}

bool CTarvelon_DlgComposite::Capturing() const
{
    return m_services.model.Page() == session::CompositePage::SingleKey && m_capture != KeyCapture::Waiting;
}

void CTarvelon_DlgComposite::SetCapture(KeyCapture capture)
{
    m_capture = capture;
    auto* keyName = qobject_cast<QLineEdit*>(Control(c::kKeyName));
    if (!keyName)
        return;
    // The field's description says what a key press does now; setting it
    // tells the screen reader, which reads it out on the focused field.
    const bool armed = capture == KeyCapture::Armed;
    const QString description = Q(m_services.texts.Text(armed ? "KEY_CAPTURE_ACTIVE" : "KEY_CAPTURE_HINT"));
    if (keyName->accessibleDescription() != description)
        keyName->setAccessibleDescription(description);
    if (keyName->property("capturing").toBool() != armed) {
        keyName->setProperty("capturing", armed);
        keyName->style()->unpolish(keyName);
        keyName->style()->polish(keyName);
    }
}

void CTarvelon_DlgComposite::keyPressEvent(QKeyEvent* event)
{
    // Enter never closes the editor; Escape is a key to assign while the editor
    // takes every key, and cancels it when opened from the keyboard.
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_capture == KeyCapture::Waiting)
            OnCancel();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    case Qt::Key_F1:
        if (m_services.model.HelpAllowed() && m_services.runHelp)
            m_services.runHelp();
        event->accept();
        return;
    default:
        skin::CBaseDialog::keyPressEvent(event);
        return;
    }
}

bool CTarvelon_DlgComposite::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (m_finished || !widget || widget->window() != this)
        return skin::CBaseDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        NoteInputTime(static_cast<QInputEvent*>(event)->timestamp());
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Qt delivers a key event to the focus widget and again to each parent
        // that ignores it: only the first delivery counts.
        if (watched == (focusWidget() ? focusWidget() : this) && HandleKey(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::ShortcutOverride:
        // A captured key must not trigger a shortcut of the window behind.
        if (Capturing())
            event->accept();
        break;
    default:
        break;
    }
    return skin::CBaseDialog::eventFilter(watched, event);
}

void CTarvelon_DlgComposite::NoteInputTime(uint64_t timestamp)
{
    if (m_services.inputClock)
        m_services.inputClock->Set(timestamp);
}

bool CTarvelon_DlgComposite::HandleKey(QKeyEvent* event)
{
    NoteInputTime(event->timestamp());
    uint16_t key = keys::KeyFromNativeScanCode(event->nativeScanCode());
    if (key == 0)
        key = keys::KeyFromQtKey(event->key(), (event->modifiers() & Qt::KeypadModifier) != 0);
    // X delivers a held key as release-press pairs, both marked as repeats.
    const keys::KeyStroke stroke{.key = key,
                                 .release = event->type() == QEvent::KeyRelease,
                                 .repeat = event->isAutoRepeat(),
                                 .timeMs = static_cast<int64_t>(event->timestamp())};
    bool swallowed = false;
    if (m_services.model.KeysGoToMacroPage()) {
        swallowed = m_macroPage && m_macroPage->OnKey(stroke);
    } else if (m_capture == KeyCapture::Waiting) {
        // Enter or Space on the key field starts the capture; other keys work the dialog.
        const bool start = m_services.model.Page() == session::CompositePage::SingleKey &&
                           event->type() == QEvent::KeyPress && !event->isAutoRepeat() &&
                           focusWidget() == Control(c::kKeyName) &&
                           (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                            event->key() == Qt::Key_Space);
        if (start)
            SetCapture(KeyCapture::Armed);
        return start;
    } else {
        swallowed = m_services.model.OnKey(stroke);
        // One key is taken from the keyboard; its release goes by like any other.
        if (swallowed && m_capture == KeyCapture::Armed && !stroke.release && !stroke.repeat)
            SetCapture(KeyCapture::Waiting);
    }
    if (swallowed)
        Render();
    return swallowed;
}

} // namespace tarvelon::ui
