// Where the keyboard focus goes next among controls placed by a skin: Tab in
// reading order, and the arrows between the keys of an on-screen keyboard.
// Pure geometry, so the order follows whatever the skin places.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include <QRect>

namespace tarvelon::skin {

struct FocusItem
{
    int panel = 0; // panels are visited in increasing number
    QRect rect;
};

// The Tab order of `items` as indexes: panel by panel, each panel in rows from
// the top, each row from the left. A control belongs to the row of the first
// control above it whose height spans its vertical centre.
std::vector<std::size_t> ReadingOrder(std::span<const FocusItem> items);

enum class Step { Left, Right, Up, Down };

// The key an arrow leads to from keys[from], as on a real keyboard: left and
// right the nearest key of the same row, up and down the nearest row above or
// below and in it the key nearest in x. Nothing at the keyboard's edge.
std::optional<std::size_t> NeighbourKey(std::span<const QRect> keys, std::size_t from, Step step);

} // namespace tarvelon::skin
