/*
 * Chooses the side of an anchor on which a popover's body goes, and computes the body's rectangle
 * and the point the arrow should touch. The side is settled first from the room on the screen; the
 * body is then centred across the anchor within the screen or the anchor's window, and finally
 * clamped to the screen. It is plain arithmetic on rectangles that share one coordinate system and
 * keeps no state.
 */
#include "uikit/popover/PopoverPlacement.h"

#include <algorithm>
#include <utility>

namespace {

// Room between the anchor and the screen's border on each side, in the
// coordinates QRect uses (right() and bottom() are the last pixel).
int roomOn(PopoverEdge edge, const QRect &a, const QRect &s)
{
    switch (edge) {
    case PopoverEdge::Below:
        // Top plus height is the first row past the rectangle, which bottom() is not. The result
        // is negative when the anchor reaches beyond the screen's edge.
        return s.top() + s.height() - (a.top() + a.height());
    case PopoverEdge::Above:
        return a.top() - s.top();
    case PopoverEdge::Right:
        return s.left() + s.width() - (a.left() + a.width());
    case PopoverEdge::Left:
        return a.left() - s.left();
    }
    return 0;
}

int needOn(PopoverEdge edge, const QSize &body, int gap)
{
    const bool vertical = edge == PopoverEdge::Below || edge == PopoverEdge::Above;
    return (vertical ? body.height() : body.width()) + gap;
}

// Centres length on the span [from, from + span) and keeps it in [lo, lo + room).
int centred(int from, int span, int length, int lo, int room)
{
    int start = from + (span - length) / 2;
    // The upper limit is applied before the lower one, so a length greater than the room starts at
    // lo and overruns at the far end. For an anchor at 900 of span 40 and a length of 200 in [0,
    // 1000), 820 becomes 800.
    start = std::min(start, lo + room - length);
    return std::max(start, lo);
}

} // namespace

PopoverPlacement placePopover(const QRect &anchor, const QSize &bodySize, const QRect &fullScreen,
                              std::optional<PopoverEdge> preferred, int gap, const QRect &window,
                              const QMargins &outside)
{
    // The body's room: the screen less what the frame draws around it.
    const QRect screen = fullScreen.isValid() ? fullScreen.marginsRemoved(outside) : fullScreen;
    // The order matters: the first side that fits wins, even if a later one has more room.
    const PopoverEdge order[] = {PopoverEdge::Below, PopoverEdge::Above, PopoverEdge::Right,
                                 PopoverEdge::Left};
    // A negative anchor size counts as zero; a zero size makes the anchor a point.
    const QRect a(anchor.topLeft(), anchor.size().expandedTo(QSize(0, 0)));
    PopoverEdge edge = PopoverEdge::Below;
    auto fits = [&](PopoverEdge e) { return roomOn(e, a, screen) >= needOn(e, bodySize, gap); };
    if (preferred && fits(*preferred)) {
        edge = *preferred;
    } else if (auto it = std::find_if(std::begin(order), std::end(order), fits); it != std::end(order)) {
        edge = *it;
    } else {
        // No side fits, so the one with the largest surplus, or smallest shortage, is taken: 250
        // below for a height of 400 lacks 150, 200 on the right for a width of 300 lacks 100, so
        // Right wins. Ties go to the earlier side in order.
        edge = *std::max_element(std::begin(order), std::end(order), [&](PopoverEdge l, PopoverEdge r) {
            return roomOn(l, a, screen) - needOn(l, bodySize, 0) < roomOn(r, a, screen) - needOn(r, bodySize, 0);
        });
    }

    // Across the anchor the body stays on the screen and, when it fits
    // across it, on the anchor's window too.
    auto across = [&](bool horizontal) {
        int lo = horizontal ? screen.left() : screen.top();
        int room = horizontal ? screen.width() : screen.height();
        const int length = horizontal ? bodySize.width() : bodySize.height();
        if (window.isValid()) {
            const int wlo = std::max(lo, horizontal ? window.left() : window.top());
            const int whi = std::min(lo + room, horizontal ? window.left() + window.width()
                                                           : window.top() + window.height());
            // A body 300 wide is held inside a window spanning 200 to 800; one 700 wide does not
            // fit there and keeps the whole screen's range.
            if (whi - wlo >= length) {
                lo = wlo;
                room = whi - wlo;
            }
        }
        return std::pair(lo, room);
    };

    QRect frame(QPoint(), bodySize);
    QPoint tip;
    switch (edge) {
    case PopoverEdge::Below: {
        const auto [lo, room] = across(true);
        frame.moveTop(a.top() + a.height() + gap);
        frame.moveLeft(centred(a.left(), a.width(), bodySize.width(), lo, room));
        // The tip marks the middle of the anchor's edge and does not follow the frame when that is
        // shifted, so the caller has to derive the arrow's offset from both.
        tip = QPoint(a.left() + a.width() / 2, a.top() + a.height());
        break;
    }
    case PopoverEdge::Above: {
        const auto [lo, room] = across(true);
        frame.moveTop(a.top() - gap - bodySize.height());
        frame.moveLeft(centred(a.left(), a.width(), bodySize.width(), lo, room));
        tip = QPoint(a.left() + a.width() / 2, a.top());
        break;
    }
    case PopoverEdge::Right: {
        const auto [lo, room] = across(false);
        frame.moveLeft(a.left() + a.width() + gap);
        frame.moveTop(centred(a.top(), a.height(), bodySize.height(), lo, room));
        tip = QPoint(a.left() + a.width(), a.top() + a.height() / 2);
        break;
    }
    case PopoverEdge::Left: {
        const auto [lo, room] = across(false);
        frame.moveLeft(a.left() - gap - bodySize.width());
        frame.moveTop(centred(a.top(), a.height(), bodySize.height(), lo, room));
        tip = QPoint(a.left(), a.top() + a.height() / 2);
        break;
    }
    }
    // When no side had room, this clamp can push the body back over the anchor; edge and tip stay
    // as chosen.
    return {clampedToScreen(frame, screen), edge, tip};
}

QRect clampedToScreen(const QRect &body, const QRect &screen)
{
    if (!screen.isValid())
        return body;
    QRect r = body;
    // As in centred, the left and top edges win when the body is larger than the screen.
    r.moveLeft(std::max(std::min(r.left(), screen.left() + screen.width() - r.width()), screen.left()));
    r.moveTop(std::max(std::min(r.top(), screen.top() + screen.height() - r.height()), screen.top()));
    return r;
}
