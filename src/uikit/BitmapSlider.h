// A slider drawn as one whole bitmap per position.
#pragma once

#include "uikit/WindowMessage.h"

#include <functional>
#include <vector>

#include <QPixmap>
#include <QWidget>

namespace tarvelon::uikit {

// Posts UM_SLIDER (wParam = control id, lParam = position) to its owner after a
// left press that moves the thumb, every change while dragged, every left release
// (also when nothing changed), the arrow, page and Home/End keys, and wheel steps
// once it has been clicked.
class CBitmapSlider : public QWidget
{
    Q_OBJECT
public:
    CBitmapSlider(int controlId, QWidget* parent = nullptr);

    void SetOwner(PostMessageFn post) { m_post = std::move(post); }
    int ControlId() const { return m_controlId; }

    // The range is inclusive; the position is kept inside it.
    void SetRange(int minimum, int maximum);
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    void SetPageSize(int page) { m_page = page > 0 ? page : 1; }
    // Moves the thumb without telling the owner (the program sets it from data).
    void SetPos(int position);
    int Pos() const { return m_position; }
    // Moves the thumb as a key press does and tells the owner (a screen reader sets the value).
    void SetPosAndTell(int position);
    // The picture shown at each position, from the minimum up; a position
    // without a picture shows nothing.
    void SetBitmaps(std::vector<QPixmap> bitmaps);
    void SetBitmap(int position, const QPixmap& bitmap);
    // Or `count` pictures from the minimum up, each asked of `source` when it is
    // first shown and kept: a slider shows one position at a time.
    using BitmapSource = std::function<QPixmap(int position)>;
    void SetBitmapSource(int count, BitmapSource source);
    // The position a press at x of the widget selects.
    int PositionAt(int x) const;
    // The size of the first picture.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int Clamp(int position) const;
    // Sets the position; returns whether it changed.
    bool Move(int position);
    void Post();
    // The picture at index (from the minimum), asked of the source if not yet.
    const QPixmap& Bitmap(std::size_t index) const;

    int m_controlId;
    PostMessageFn m_post;
    int m_minimum = 0;
    int m_maximum = 0;
    int m_position = 0;
    int m_page = 1;
    mutable std::vector<QPixmap> m_bitmaps;
    BitmapSource m_source;
    mutable std::vector<bool> m_sourced; // per index: asked of the source already
    bool m_dragging = false;
    bool m_clicked = false;
    int m_wheelRest = 0;
};

} // namespace tarvelon::uikit
