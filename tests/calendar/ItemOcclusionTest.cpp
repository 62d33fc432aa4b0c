#include "calendar/ItemOcclusion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int K = ItemOcclusion::kCoveringLayers;
const QRectF kDay(0, 0, 600, 1680);

// How many frames after `i` cover row y of it whole: spanning its pixel
// columns, y at least the corner radius inside their own rows.
int coveringAfter(const std::vector<QRectF> &frames, size_t i, int y)
{
    int n = 0;
    const QRectF &f = frames[i];
    for (size_t j = i + 1; j < frames.size(); ++j) {
        const QRectF &g = frames[j];
        const bool spans = (g.left() == f.left() && g.right() == f.right()) ||
                           (g.left() <= std::floor(f.left()) && g.right() >= std::ceil(f.right()));
        if (spans && y >= std::ceil(g.top()) + 3 && y < std::floor(g.bottom()) - 3)
            ++n;
    }
    return n;
}

int alikeAfter(const std::vector<QRectF> &frames, size_t i)
{
    int n = 0;
    for (size_t j = i + 1; j < frames.size(); ++j)
        n += frames[j] == frames[i];
    return n;
}

// Every row of a frame within the area that fewer than K later frames
// cover lies in its part (unless K frames just like it come later), and
// the part stays inside the frame's pixels.
void expectShownRowsKept(const std::vector<QRectF> &frames, const QRectF &area)
{
    const std::vector<QRect> parts = ItemOcclusion::shownParts(frames, area);
    ASSERT_EQ(parts.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const QRect whole = frames[i].toAlignedRect() & area.toAlignedRect();
        if (!frames[i].intersects(area) || alikeAfter(frames, i) >= K) {
            EXPECT_TRUE(parts[i].isEmpty()) << "frame " << i;
            continue;
        }
        EXPECT_TRUE(whole.contains(parts[i]) || parts[i].isEmpty()) << "frame " << i;
        for (int y = whole.top(); y <= whole.bottom(); ++y)
            if (coveringAfter(frames, i, y) < K)
                EXPECT_TRUE(parts[i].top() <= y && y <= parts[i].bottom()) << "frame " << i << " row " << y;
    }
}
} // namespace

// A day as people fill it paints every item whole: nothing lies under
// enough boxes to be hidden.
TEST(ItemOcclusionTest, OrdinaryDaysPaintEveryItemWhole)
{
    const struct {
        const char *what;
        std::vector<QRectF> frames;
    } cases[] = {
        {"nothing", {}},
        {"one meeting", {{1, 700, 597, 70}}},
        {"overlapping meetings and a call",
         {{1, 630, 597, 140}, {1, 700, 597, 70}, {1, 723, 298, 17}, {302.5, 723, 296, 17}}},
        {"five alike at one time", std::vector<QRectF>(size_t(K - 1), QRectF(1, 700, 597, 35))},
        {"a whole-day appointment under short ones",
         {{1, 0, 597, 1680}, {1, 100, 597, 17}, {1, 400, 597, 70}, {1, 900, 597, 35}}},
        {"fractional frames", {{1.5, 700.25, 200.5, 40.75}, {1.5, 710.5, 200.5, 40}}},
    };
    for (const auto &c : cases) {
        const std::vector<QRect> parts = ItemOcclusion::shownParts(c.frames, kDay);
        for (size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_EQ(parts[i], c.frames[i].toAlignedRect()) << c.what << ", frame " << i;
    }
}

TEST(ItemOcclusionTest, AStackOfAlikeBoxesPaintsItsTopmostOnly)
{
    std::vector<QRectF> frames(240, QRectF(1, 420, 597, 17));
    const std::vector<QRect> parts = ItemOcclusion::shownParts(frames, kDay);
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i + K < frames.size())
            EXPECT_TRUE(parts[i].isEmpty()) << "frame " << i;
        else
            EXPECT_EQ(parts[i], QRect(1, 420, 597, 17)) << "frame " << i;
    }
}

// Boxes one or two points apart (a series every minute) hide all but the
// top of the ones below; narrower boxes never hide wider ones; only the
// painted area counts.
TEST(ItemOcclusionTest, CoveredRowsAreLeftOut)
{
    std::vector<QRectF> staircase;
    for (int i = 0; i < 240; ++i)
        staircase.emplace_back(1, 420 + std::floor(i * 70 / 60.0), 597, 17);
    std::vector<QRectF> halves;
    for (int i = 0; i < 100; ++i) {
        halves.emplace_back(1, 500 + i, 597, 17);
        halves.emplace_back(1, 500 + i, 297.5, 17);
        halves.emplace_back(301.5, 500 + i, 295.5, 17);
    }
    std::vector<QRectF> mixed = staircase;
    mixed.insert(mixed.end(), 30, QRectF(1, 600, 597, 17));
    mixed.insert(mixed.begin(), QRectF(1, 0, 597, 1680));
    mixed.emplace_back(200, 610, 50, 100);
    const struct {
        const char *what;
        std::vector<QRectF> frames;
        QRectF area;
    } cases[] = {
        {"a series every minute", staircase, kDay},
        {"full and half boxes", halves, kDay},
        {"a whole day under a crowd", mixed, kDay},
        {"part of the crowd in the area", mixed, QRectF(0, 500.5, 600, 97.25)},
        {"an area beside the crowd", mixed, QRectF(0, 1000, 600, 100)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expectShownRowsKept(c.frames, c.area);
    }
    // The staircase paints only a few rows of most of its boxes.
    const std::vector<QRect> parts = ItemOcclusion::shownParts(staircase, kDay);
    int rows = 0;
    for (const QRect &part : parts)
        rows += part.height();
    EXPECT_LT(rows, 240 * 12);
}
