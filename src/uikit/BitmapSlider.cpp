/*
 * Turns mouse, key and wheel input into a position within the range and paints the bitmap at index
 * position minus minimum. The input handlers call Move, which stores and repaints, then Post,
 * which tells the owner; SetPos uses Move alone. Pictures are either handed over ready or asked of
 * a source on first use, with m_sourced marking the indexes already settled. Because indexes count
 * from the minimum, changing it shifts which position each stored picture belongs to.
 */
#include "uikit/BitmapSlider.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace tarvelon::uikit {

CBitmapSlider::CBitmapSlider(int controlId, QWidget* parent) : QWidget(parent), m_controlId(controlId)
{
    setFocusPolicy(Qt::StrongFocus);
}

void CBitmapSlider::SetRange(int minimum, int maximum)
{
    // Swapped bounds are put in order, so (10, 0) gives 0 to 10. A position pulled inside the new
    // range is not posted to the owner.
    m_minimum = std::min(minimum, maximum);
    m_maximum = std::max(minimum, maximum);
    m_position = Clamp(m_position);
    update();
}

int CBitmapSlider::Clamp(int position) const
{
    return std::clamp(position, m_minimum, m_maximum);
}

void CBitmapSlider::SetPos(int position)
{
    Move(position);
}

bool CBitmapSlider::Move(int position)
{
    const int clamped = Clamp(position);
    // The comparison uses the clamped value: at a maximum of 10, a move to 11 counts as no change.
    if (clamped == m_position) {
        return false;
    }
    m_position = clamped;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_position);
        QAccessible::updateAccessibility(&event);
    }
    return true;
}

void CBitmapSlider::SetPosAndTell(int position)
{
    Move(position);
    Post();
}

void CBitmapSlider::SetBitmaps(std::vector<QPixmap> bitmaps)
{
    m_bitmaps = std::move(bitmaps);
    // Without dropping the source and its flags, Bitmap could overwrite the pictures just given.
    m_source = nullptr;
    m_sourced.clear();
    update();
}

void CBitmapSlider::SetBitmapSource(int count, BitmapSource source)
{
    m_bitmaps.assign(static_cast<std::size_t>(std::max(count, 0)), QPixmap());
    m_sourced.assign(m_bitmaps.size(), false);
    m_source = std::move(source);
    update();
}

const QPixmap& CBitmapSlider::Bitmap(std::size_t index) const
{
    if (m_source && index < m_sourced.size() && !m_sourced[index]) {
        // The flag is set before the call, so a source that returns a null picture is not asked
        // again on every paint. With a minimum of -5, index 2 asks for position -3.
        m_sourced[index] = true;
        m_bitmaps[index] = m_source(m_minimum + static_cast<int>(index));
    }
    return m_bitmaps[index];
}

void CBitmapSlider::SetBitmap(int position, const QPixmap& bitmap)
{
    const int index = position - m_minimum;
    if (index < 0) {
        return;
    }
    // Gaps are filled with null pictures: setting index 4 in an empty list makes five entries, and
    // the first four paint nothing.
    if (static_cast<size_t>(index) >= m_bitmaps.size()) {
        m_bitmaps.resize(static_cast<size_t>(index) + 1);
    }
    m_bitmaps[static_cast<size_t>(index)] = bitmap;
    // Marking the index as asked keeps the source from replacing this picture later.
    if (static_cast<size_t>(index) < m_sourced.size()) {
        m_sourced[static_cast<size_t>(index)] = true;
    }
    update();
}

int CBitmapSlider::PositionAt(int x) const
{
    const int steps = m_maximum - m_minimum;
    // A width of 1 would make the divisor below zero.
    if (steps == 0 || width() <= 1) {
        return m_minimum;
    }
    // With a width of 101 and a range of 0 to 10, x = 47 gives 0.47, then 4.7, which rounds to 5.
    // A drag beyond either edge is held to that end.
    const double fraction = std::clamp(static_cast<double>(x) / (width() - 1), 0.0, 1.0);
    return m_minimum + static_cast<int>(std::lround(fraction * steps));
}

void CBitmapSlider::Post()
{
    if (m_post) {
        m_post(UM_SLIDER, static_cast<uintptr_t>(m_controlId), static_cast<intptr_t>(m_position));
    }
}

QSize CBitmapSlider::sizeHint() const
{
    // With a source set, this asks for pictures in turn until one is not null, usually just the
    // first.
    for (std::size_t i = 0; i < m_bitmaps.size(); ++i) {
        if (const QPixmap& bitmap = Bitmap(i); !bitmap.isNull()) {
            return bitmap.deviceIndependentSize().toSize();
        }
    }
    return QSize(100, 20);
}

void CBitmapSlider::paintEvent(QPaintEvent*)
{
    // The position is never below the minimum, so the difference cannot wrap when made unsigned.
    const size_t index = static_cast<size_t>(m_position - m_minimum);
    if (index < m_bitmaps.size() && !Bitmap(index).isNull()) {
        QPainter painter(this);
        painter.drawPixmap(QPoint(0, 0), Bitmap(index));
    }
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Nothing clears this flag, so one left click enables the wheel for the slider's whole life.
    m_clicked = true;
    m_dragging = true;
    setFocus(Qt::MouseFocusReason);
    if (Move(PositionAt(event->position().toPoint().x()))) {
        Post();
    }
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event)
{
    // The button is checked as well, so a drag whose release never arrived does not go on
    // following the mouse.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        if (Move(PositionAt(event->position().toPoint().x()))) {
            Post();
        }
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    // The owner hears every release, so it can settle on the final position.
    Post();
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event)
{
    int target = m_position;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        target = m_position - 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        target = m_position + 1;
        break;
    case Qt::Key_PageUp:
        target = m_position - m_page;
        break;
    case Qt::Key_PageDown:
        target = m_position + m_page;
        break;
    case Qt::Key_Home:
        target = m_minimum;
        break;
    case Qt::Key_End:
        target = m_maximum;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Move clamps the target, and the owner is told even when a key at the end of the range
    // changes nothing.
    Move(target);
    Post();
}

void CBitmapSlider::wheelEvent(QWheelEvent* event)
{
    // The wheel only works once the user has clicked the slider.
    if (!m_clicked) {
        event->ignore();
        return;
    }
    // Fine-grained wheels send parts of a 120-unit step, so the remainder is carried over: 80
    // gives no step, and another 80 makes 160, one step with 40 left.
    m_wheelRest += event->angleDelta().y();
    const int steps = m_wheelRest / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRest -= steps * QWheelEvent::DefaultDeltasPerStep;
    // Turning the wheel away from the user (a positive delta) lowers the position.
    for (int i = 0; i < std::abs(steps); ++i) {
        // Moving singly posts one message per step instead of one for the whole turn.
        Move(m_position + (steps > 0 ? -1 : 1));
        Post();
    }
    event->accept();
}

} // namespace tarvelon::uikit
