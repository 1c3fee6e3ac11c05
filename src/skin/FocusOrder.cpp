/*
 * Works out focus moves from rectangles alone and answers with indexes into the caller's span, so
 * it holds no state. SameRow is the shared test of what counts as a row: ReadingOrder uses it to
 * cut sorted controls into rows, NeighbourKey to keep its candidates within one row. Centres and
 * the distances between them stay doubled throughout, which leaves comparisons among them valid.
 */
#include "skin/FocusOrder.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace tarvelon::skin {

namespace {

// Twice the centre, so odd sizes compare without rounding.
int CentreX2(const QRect& r)
{
    return 2 * r.left() + r.width();
}
int CentreY2(const QRect& r)
{
    return 2 * r.top() + r.height();
}

// b's vertical centre lies within a's height, or a's within b's.
bool SameRow(const QRect& a, const QRect& b)
{
    const auto within = [](const QRect& outer, const QRect& inner) {
        const int y2 = CentreY2(inner);
        // Half open: with top 0 and height 20, doubled centres 0 to 39 are inside, and a centre at
        // y 20 falls to whatever lies below.
        return y2 >= 2 * outer.top() && y2 < 2 * (outer.top() + outer.height());
    };
    return within(a, b) || within(b, a);
}

} // namespace

std::vector<std::size_t> ReadingOrder(std::span<const FocusItem> items)
{
    std::vector<std::size_t> byTop(items.size());
    std::iota(byTop.begin(), byTop.end(), std::size_t{0});
    // Panel comes first so each panel's controls lie together, which the row scan needs; equal
    // tops keep the caller's order.
    std::stable_sort(byTop.begin(), byTop.end(), [&](std::size_t a, std::size_t b) {
        if (items[a].panel != items[b].panel)
            return items[a].panel < items[b].panel;
        return items[a].rect.top() < items[b].rect.top();
    });
    // Rows within each panel: a control joins the row whose first control spans it.
    std::vector<std::size_t> order;
    order.reserve(items.size());
    std::size_t rowStart = 0;
    while (rowStart < byTop.size()) {
        const FocusItem& first = items[byTop[rowStart]];
        std::size_t rowEnd = rowStart + 1;
        // Each candidate is held against the row's first control, so a staircase cannot drift into
        // one row: with tops 0, 8 and 16 and height 20, the second joins and the third starts a
        // new row.
        while (rowEnd < byTop.size() && items[byTop[rowEnd]].panel == first.panel &&
               SameRow(first.rect, items[byTop[rowEnd]].rect))
            ++rowEnd;
        std::vector<std::size_t> row(byTop.begin() + static_cast<std::ptrdiff_t>(rowStart),
                                     byTop.begin() + static_cast<std::ptrdiff_t>(rowEnd));
        std::stable_sort(row.begin(), row.end(), [&](std::size_t a, std::size_t b) {
            return items[a].rect.left() < items[b].rect.left();
        });
        order.insert(order.end(), row.begin(), row.end());
        rowStart = rowEnd;
    }
    return order;
}

std::optional<std::size_t> NeighbourKey(std::span<const QRect> keys, std::size_t from, Step step)
{
    if (from >= keys.size())
        return std::nullopt;
    const QRect& here = keys[from];
    const int hx = CentreX2(here);
    const int hy = CentreY2(here);
    std::optional<std::size_t> best;
    if (step == Step::Left || step == Step::Right) {
        int bestDistance = std::numeric_limits<int>::max();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const int dx = CentreX2(keys[i]) - hx;
            const bool ahead = step == Step::Right ? dx > 0 : dx < 0;
            // A key with the same x centre has dx 0 and is ahead in neither direction.
            if (i == from || !ahead || !SameRow(here, keys[i]))
                continue;
            if (std::abs(dx) < bestDistance) {
                bestDistance = std::abs(dx);
                best = i;
            }
        }
        return best;
    }
    // The nearest row in that direction: the key whose centre is nearest in y
    // among those wholly past this key's edge.
    const bool up = step == Step::Up;
    std::optional<std::size_t> nearestRow;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QRect& k = keys[i];
        // Touching edges count as past: from a key at top 40 and height 20, one at top 60
        // qualifies for Down, one at 59 does not.
        const bool past = up ? k.top() + k.height() <= here.top() : k.top() >= here.top() + here.height();
        if (!past)
            continue;
        if (!nearestRow || std::abs(CentreY2(k) - hy) < std::abs(CentreY2(keys[*nearestRow]) - hy))
            nearestRow = i;
    }
    if (!nearestRow)
        return std::nullopt;
    // The first pass chose by y alone, so a second one looks through that key's whole row for the
    // nearest in x.
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QRect& k = keys[i];
        const bool past = up ? k.top() + k.height() <= here.top() : k.top() >= here.top() + here.height();
        if (!past || !SameRow(keys[*nearestRow], k))
            continue;
        // Ties go to the left key, as the row is read.
        const int distance = std::abs(CentreX2(k) - hx);
        if (distance < bestDistance || (distance == bestDistance && k.left() < keys[*best].left())) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

} // namespace tarvelon::skin
