#include "skin/BaseDialog.h"

#include "skin/FocusOrder.h"
#include "skin/SkinPicture.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>

namespace tarvelon::skin {

namespace {

CBaseDialog::EndProcessHook& Hook()
{
    static CBaseDialog::EndProcessHook hook;
    return hook;
}

} // namespace

CBaseDialog::CBaseDialog(int dialogId, std::string skinIniPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_dialogId(dialogId),
      m_skin(std::move(skinIniPath))
{
    // The background covers every pixel: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

CBaseDialog::~CBaseDialog() = default;

void CBaseDialog::SetEndProcessHook(EndProcessHook hook)
{
    Hook() = std::move(hook);
}

void CBaseDialog::EndProcess(const std::string& why)
{
    // One line says why; the program has no window to show a message in yet.
    std::fprintf(stderr, "Tarvelon: %s\n", why.c_str());
    std::fflush(stderr);
    if (Hook()) {
        Hook()(0);
        return;
    }
    std::_Exit(0);
}

void CBaseDialog::PrefetchPictures(const std::string& skinIniPath, double devicePixelRatio)
{
    const SkinIni skin(skinIniPath);
    const std::optional<std::string> backgroundPath = skin.BackgroundPath();
    if (!backgroundPath)
        return;
    PrefetchPictureFor(*backgroundPath, devicePixelRatio);
    // The mask as ApplySkin reads it: at 1x, from the background only when that is 1x.
    const std::string maskPath = skin.MaskPath().value_or(*backgroundPath);
    if (maskPath != *backgroundPath || DensityFor(devicePixelRatio) != 1.0)
        PrefetchPictureFor(maskPath, 1.0);
}

bool CBaseDialog::InitDialog()
{
    if (m_initialized) {
        return true;
    }
    m_initialized = true;
    m_tabOrdered = false;
    const bool ok = OnInitDialog();
    if (ok && !m_tabOrdered)
        OrderTabByReading();
    return ok;
}

int CBaseDialog::TabPanel(const QWidget&) const
{
    return 0;
}

void CBaseDialog::OrderTabByReading()
{
    m_tabOrdered = true;
    std::vector<QWidget*> controls;
    std::vector<FocusItem> items;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !(child->focusPolicy() & Qt::TabFocus))
            continue;
        controls.push_back(child);
        items.push_back({TabPanel(*child), child->geometry()});
    }
    QWidget* previous = nullptr;
    for (std::size_t i : ReadingOrder(items)) {
        if (previous)
            setTabOrder(previous, controls[i]);
        previous = controls[i];
    }
}

void CBaseDialog::setVisible(bool visible)
{
    if (visible && !m_initialized) {
        InitDialog();
    }
    QDialog::setVisible(visible);
}

bool CBaseDialog::OnInitDialog()
{
    m_applyingSkin = true;
    const bool applied = ApplySkin();
    m_applyingSkin = false;
    return applied;
}

bool CBaseDialog::ApplySkin()
{
    const std::optional<std::string> backgroundPath = m_skin.BackgroundPath();
    if (!backgroundPath) {
        EndProcess("the skin " + m_skin.Path() + " names no background picture");
        return false;
    }
    // The background of the screen's density; the shape is in logical pixels,
    // which the window system scales, so it comes from the 1x mask.
    std::optional<QImage> background = LoadPictureFor(*backgroundPath, devicePixelRatioF());
    if (!background) {
        EndProcess("cannot load the skin background " + *backgroundPath);
        return false;
    }
    const std::string maskPath = m_skin.MaskPath().value_or(*backgroundPath);
    std::optional<QImage> mask = maskPath == *backgroundPath && background->devicePixelRatio() == 1.0
                                     ? background
                                     : LoadPictureFor(maskPath, 1.0);
    if (mask && mask->devicePixelRatio() != 1.0) {
        // Only a denser mask exists: its shape, brought to logical pixels.
        *mask = mask->scaled(mask->deviceIndependentSize().toSize(), Qt::IgnoreAspectRatio,
                             Qt::FastTransformation);
        mask->setDevicePixelRatio(1.0);
    }
    if (!mask) {
        EndProcess("cannot load the skin mask " + maskPath);
        return false;
    }
    m_background = std::move(*background);
    m_mask = std::move(*mask);
    resize(ClientSize());
    // An all-white mask gives an empty shape, which Qt takes as "no shape": the
    // whole window shows instead of none of it.
    setMask(ShapeFromMask(m_mask));
    update();
    return true;
}

QSize CBaseDialog::ClientSize() const
{
    return m_background.deviceIndependentSize().toSize();
}

bool CBaseDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    const bool ratioMayHaveChanged = event->type() == QEvent::ScreenChangeInternal
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
                                     || event->type() == QEvent::DevicePixelRatioChange
#endif
        ;
    if (ratioMayHaveChanged && !m_background.isNull()) {
        FollowScreen();
    }
    return handled;
}

void CBaseDialog::FollowScreen()
{
    // The buttons pick their faces at paint time; the background is the one
    // picture the dialog keeps, so it follows the screen here.
    const std::optional<std::string> path = m_skin.BackgroundPath();
    if (path && DensityFor(devicePixelRatioF()) != m_background.devicePixelRatio()) {
        if (std::optional<QImage> background = LoadPictureFor(*path, devicePixelRatioF())) {
            m_background = std::move(*background);
        }
    }
    // The window keeps its logical size whatever the window system kept, and its
    // shape is given again, for the window system holds it in device pixels.
    if (size() != ClientSize()) {
        resize(ClientSize());
    }
    const QRegion shape = mask();
    clearMask();
    setMask(shape);
    update();
}

void CBaseDialog::ReleaseSkin()
{
    m_background = QImage();
    m_mask = QImage();
    m_initialized = false;
}

void CBaseDialog::AddControl(int id, QWidget* control)
{
    m_controls[id] = control;
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QPointer<QAbstractButton> guard(button);
        connect(button, &QAbstractButton::clicked, this, [this, id, guard] {
            // Only the control still registered under the id may send its command.
            if (guard && Control(id) == guard) {
                OnCommand(id);
            }
        });
    }
}

QWidget* CBaseDialog::Control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

std::vector<int> CBaseDialog::ControlIds() const
{
    std::vector<int> ids;
    ids.reserve(m_controls.size());
    for (const auto& entry : m_controls)
        ids.push_back(entry.first);
    return ids;
}

void CBaseDialog::OnCommand(int id)
{
    if (id == 1) {
        OnOK();
    } else if (id == 2) {
        OnCancel();
    }
}

void CBaseDialog::OnOK()
{
    ReleaseSkin();
    QDialog::accept();
}

void CBaseDialog::OnCancel()
{
    ReleaseSkin();
    QDialog::reject();
}

void CBaseDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_background.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // A picture denser than the screen is scaled down smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          m_background.devicePixelRatio() != devicePixelRatioF());
    painter.drawImage(QPoint(0, 0), m_background);
}

void CBaseDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    // Grabbing the background moves the window like a caption would; the
    // window system does the move where it can (Wayland allows nothing else).
    if (QWindow* window = windowHandle(); window && window->startSystemMove()) {
        return;
    }
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CBaseDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CBaseDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
    }
    QDialog::mouseReleaseEvent(event);
}

} // namespace tarvelon::skin
