#include "calendar/ItemOcclusion.h"

#include "calendar/EventCalendarView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

namespace
{
// Beyond this many different item widths and places (a grid's columns
// and halves make a few dozen), a frame counts only those of its own span.
constexpr size_t kMaxSpans = 64;

struct Frame {
    QRectF f;
    bool operator<(const Frame &o) const
    {
        return std::tuple(f.x(), f.y(), f.width(), f.height()) <
               std::tuple(o.f.x(), o.f.y(), o.f.width(), o.f.height());
    }
};

struct Span {
    double left;
    double right;
    bool operator<(const Span &o) const { return left != o.left ? left < o.left : right < o.right; }
};

// Whether boxes of span `over` hide every pixel column of `under`: they
// cover those columns whole, or lie exactly over it (then their
// antialiased sides stack like its own).
bool hides(const Span &over, const Span &under)
{
    if (over.left == under.left && over.right == under.right)
        return true;
    return over.left <= std::floor(under.left) && over.right >= std::ceil(under.right);
}
} // namespace

std::vector<QRect> ItemOcclusion::shownParts(const std::vector<QRectF> &frames, const QRectF &area)
{
    std::vector<QRect> parts(frames.size());
    const int firstRow = int(std::floor(area.top()));
    const int endRow = int(std::ceil(area.bottom()));
    if (frames.empty() || endRow <= firstRow)
        return parts;
    const size_t rows = size_t(endRow - firstRow);

    // The spans in use, and for each the spans whose boxes hide it.
    std::map<Span, size_t> spanIndex;
    std::vector<size_t> spanOf(frames.size(), SIZE_MAX);
    for (size_t i = 0; i < frames.size(); ++i) {
        const QRectF &f = frames[i];
        if (f.isEmpty() || !f.intersects(area))
            continue;
        const auto [it, added] = spanIndex.try_emplace(Span{f.left(), f.right()}, spanIndex.size());
        spanOf[i] = it->second;
    }
    std::vector<Span> spans(spanIndex.size());
    for (const auto &[span, index] : spanIndex)
        spans[index] = span;
    std::vector<std::vector<size_t>> hiders(spans.size());
    for (size_t s = 0; s < spans.size(); ++s) {
        if (spans.size() > kMaxSpans) {
            hiders[s] = {s};
            continue;
        }
        for (size_t t = 0; t < spans.size(); ++t)
            if (hides(spans[t], spans[s]))
                hiders[s].push_back(t);
    }

    // Per span and row, how many boxes painted later cover the row whole
    // (counted up to kCoveringLayers).
    std::vector<std::vector<std::uint8_t>> layers(spans.size(), std::vector<std::uint8_t>(rows, 0));
    const auto covered = [&](size_t s, size_t row) {
        int n = 0;
        for (size_t t : hiders[s]) {
            n += layers[t][row];
            if (n >= kCoveringLayers)
                return true;
        }
        return false;
    };
    const int corner = int(std::ceil(EventCalendarView::kCornerRadius));
    // How many frames just like one were painted after it.
    std::map<Frame, int> alike;
    for (size_t i = frames.size(); i-- > 0;) {
        const size_t s = spanOf[i];
        if (s == SIZE_MAX)
            continue;
        const QRectF &f = frames[i];
        if (alike[Frame{f}]++ >= kCoveringLayers)
            continue;
        const int top = std::max(firstRow, int(std::floor(f.top())));
        const int bottom = std::min(endRow, int(std::ceil(f.bottom())));
        int first = top;
        while (first < bottom && covered(s, size_t(first - firstRow)))
            ++first;
        if (first == bottom)
            continue;
        int last = bottom - 1;
        while (last > first && covered(s, size_t(last - firstRow)))
            --last;
        const int left = int(std::floor(f.left()));
        parts[i] = QRect(left, first, int(std::ceil(f.right())) - left, last + 1 - first);
        // Its own rows covered whole: below its rounded corners.
        const int solidTop = std::max(firstRow, int(std::ceil(f.top())) + corner);
        const int solidEnd = std::min(endRow, int(std::floor(f.bottom())) - corner);
        for (int row = solidTop; row < solidEnd; ++row) {
            std::uint8_t &n = layers[s][size_t(row - firstRow)];
            n = std::uint8_t(std::min(kCoveringLayers, n + 1));
        }
    }
    return parts;
}
