#pragma once

#include <QRect>
#include <QRectF>
#include <vector>

// What a paint needs of a grid's items. Items are translucent boxes drawn
// over one another; where an item lies under enough boxes drawn after it,
// nothing of it shows through (each box lets a quarter of what is below
// pass). On a day of thousands of items stacked in one column, most items
// are hidden so, wholly or but for a strip: those are left out or painted
// through that strip only. A day of a few items paints every item whole.
class ItemOcclusion
{
public:
    // Boxes over a point that hide it: what passes six boxes is far below
    // one level of a pixel's 256.
    static constexpr int kCoveringLayers = 6;

    // For each frame, in paint order (the first painted first): the part of
    // it to paint within `area`, as whole pixels; an empty rectangle where
    // nothing of it shows. A frame under kCoveringLayers later frames just
    // like it is hidden whole (their corners and sides stack like its own).
    // Else its covered rows are those under at least kCoveringLayers later
    // frames spanning its width at full height (their rounded corners
    // aside); the part painted runs from its first row not so covered to
    // its last one.
    static std::vector<QRect> shownParts(const std::vector<QRectF> &frames, const QRectF &area);
};
