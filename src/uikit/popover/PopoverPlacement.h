#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

// The side of its anchor on which a popover sits.
enum class PopoverEdge { Below, Above, Right, Left };

struct PopoverPlacement {
    QRect frame;       // the popover's body, in global coordinates
    PopoverEdge edge;  // the side of the anchor it sits on
    QPoint arrowTip;   // where an arrow would touch the anchor (global)
};

// Where a popover of bodySize goes next to anchor (a rectangle or, with an
// empty size, a point), inside screen. The preferred edge is kept when the
// body fits there; otherwise the first side of below, above, right, left on
// which it fits, else the side with most room. gap is the distance between
// anchor and body (the arrow's height for an arrowed popover). Along the
// other axis the body is centred on the anchor and then pushed inside the
// anchor's window (when one is given and the body fits across it) and
// inside the screen. When it fits on no side it is pushed inside the screen
// on both axes (it may then cover the anchor); a body larger than the screen
// keeps its top-left corner on it.
// outside is what the drawn frame adds around the body (its shadow): the
// body with it stays on the screen and, across, on the window.
PopoverPlacement placePopover(const QRect &anchor, const QSize &bodySize, const QRect &screen,
                              std::optional<PopoverEdge> preferred = std::nullopt, int gap = 0,
                              const QRect &window = QRect(), const QMargins &outside = QMargins());

// body moved (not resized) to lie inside screen; a body larger than the
// screen keeps its top-left corner on it.
QRect clampedToScreen(const QRect &body, const QRect &screen);
