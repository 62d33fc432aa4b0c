/*
 * Checks the split that sets an appointment and a call side by side when they meet, each in about
 * half of the column. Lists of boxes are laid out twice from the same start, once by
 * TimeGridSplit::split and once by a plain loop over all pairs, and the frames must come out
 * equal. The lists are edge cases, a week column, boxes at uneven places and seeded random days.
 * Some frames are also held against fixed numbers, since agreement alone does not show what the
 * layout is.
 */
#include "calendar/TimeGridSplit.h"
#include "calendar/CalendarManager.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using SplitBox = TimeGridSplit::Box;
using SplitKind = TimeGridSplit::Kind;
constexpr SplitKind A = SplitKind::Appointment;
constexpr SplitKind E = SplitKind::EmailCall;
constexpr SplitKind T = SplitKind::Other;

// The split as the grids made it before: every pair, one by one.
void pairwiseSplit(std::vector<SplitBox> &boxes, const TimeGridSplit::Widths &w)
{
    // Frames change in place while the loops run, so a later pair is tested with an appointment
    // already narrowed or a call already moved. The result can therefore depend on the order of
    // the list, and the comparison keeps that order for both ways.
    for (SplitBox &a : boxes) {
        if (a.kind != A || !a.splits)
            continue;
        for (SplitBox &b : boxes) {
            if (b.kind != E || !CalendarManager::isCrossRect(a.frame, b.frame))
                continue;
            a.frame.setWidth(w.appointment);
            // The call's left edge is taken from the appointment after it was narrowed: in a day
            // 603 wide, 1 + 299.5 + 3 = 303.5. Done before the narrowing, the first call would
            // start from the full width.
            b.frame.moveLeft(a.frame.x() + a.frame.width() + w.gap);
            b.frame.setWidth(w.emailCall);
        }
    }
}

// The day grid's placement at width W: every box at (1, y, W - 3, h).
std::vector<SplitBox> dayColumn(double W, const std::vector<std::tuple<SplitKind, double, double>> &items)
{
    std::vector<SplitBox> boxes;
    for (const auto &[kind, y, h] : items)
        boxes.push_back({QRectF(1, y, W - 3, h), kind, true});
    return boxes;
}

TimeGridSplit::Widths dayWidths(double W)
{
    // The two halves and the gap add up to W - 3, the undivided width: at 603 they are 299.5 + 3 +
    // 297.5 = 600, so the call ends where the full box ended.
    return {W / 2 - 2, 3, W / 2 - 4};
}

void expectSameAsPairwise(const std::vector<SplitBox> &boxes, const TimeGridSplit::Widths &w)
{
    std::vector<SplitBox> swept = boxes;
    std::vector<SplitBox> pairwise = boxes;
    TimeGridSplit::split(swept, w);
    pairwiseSplit(pairwise, w);
    ASSERT_EQ(swept.size(), pairwise.size());
    for (size_t i = 0; i < swept.size(); ++i)
        EXPECT_EQ(swept[i].frame, pairwise[i].frame) << "box " << i;
}
} // namespace

TEST(TimeGridSplitTest, SameLayoutAsEveryPairOnOverlappingCases)
{
    const struct {
        const char *name;
        std::vector<std::tuple<SplitKind, double, double>> items; // kind, top, height
    } cases[] = {
        {"nothing", {}},
        {"an appointment over a call", {{A, 630, 140}, {E, 723, 17}}},
        {"a call before its appointment in the list", {{E, 723, 17}, {A, 630, 140}}},
        {"equal starts", {{A, 700, 70}, {E, 700, 17}, {A, 700, 17}, {E, 700, 17}}},
        {"touching: a call right under an appointment", {{A, 700, 70}, {E, 770, 17}}},
        {"touching: a call right above an appointment", {{E, 683, 17}, {A, 700, 70}}},
        {"overlapping by one point", {{A, 700, 70}, {E, 769, 17}}},
        {"zero-length boxes", {{A, 700, 0}, {E, 690, 20}, {E, 700, 0}, {A, 690, 11}, {A, 710, 0}}},
        {"a whole-day appointment", {{A, 0, 1680}, {E, 0, 17}, {E, 1663, 17}, {A, 840, 35}}},
        {"to-dos and two appointments never split",
         {{T, 700, 70}, {A, 700, 70}, {A, 700, 70}, {E, 900, 17}, {E, 900, 17}, {T, 890, 40}}},
        {"a chain: each call meets the next appointment",
         {{A, 0, 40}, {E, 30, 17}, {A, 45, 40}, {E, 80, 17}, {A, 95, 40}, {E, 500, 17}}},
        {"many on one time", {{A, 100, 17}, {A, 100, 17}, {E, 100, 17}, {E, 100, 17}, {A, 100, 17}}},
        {"nested", {{A, 0, 800}, {A, 100, 100}, {E, 150, 17}, {E, 900, 17}, {A, 890, 10}}},
    };
    // The small widths push the halves to zero and below: at 8 a call gets 8 / 2 - 4 = 0, at 4 an
    // appointment gets 0, and at 3 it gets -0.5. Both ways must still agree there.
    for (double W : {603.0, 1280.0, 8.0, 7.0, 5.0, 4.0, 3.0, 0.0}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at width " + std::to_string(W));
            expectSameAsPairwise(dayColumn(W, c.items), dayWidths(W));
        }
    }

    // What the split gives at a real width: halves for the pairs that meet.
    std::vector<SplitBox> boxes = dayColumn(603, {{A, 630, 140}, {E, 723, 17}, {A, 1260, 70}, {E, 1400, 17}});
    TimeGridSplit::split(boxes, dayWidths(603));
    EXPECT_EQ(boxes[0].frame, QRectF(1, 630, 299.5, 140));
    EXPECT_EQ(boxes[1].frame, QRectF(303.5, 723, 297.5, 17));
    EXPECT_EQ(boxes[2].frame, QRectF(1, 1260, 600, 70)) << "meets no call";
    EXPECT_EQ(boxes[3].frame, QRectF(1, 1400, 600, 17));
}

TEST(TimeGridSplitTest, WeekColumnAndUnevenPlacesAsEveryPair)
{
    // A week column: an appointment that began before the week never splits.
    std::vector<SplitBox> week = {{QRectF(201, 700, 97, 70), A, false},
                                  {QRectF(201, 750, 97, 17), E, true},
                                  {QRectF(201, 760, 97, 70), A, true}};
    // The helper works on copies, so the split below still starts from full widths. The call at
    // 750 to 767 meets both appointments, but the first has its splits flag off: it keeps 97,
    // while the last goes to 48.5 - 2 = 46.5.
    expectSameAsPairwise(week, {97.0 / 2 - 2, 3, 97.0 / 2 - 4});
    TimeGridSplit::split(week, {97.0 / 2 - 2, 3, 97.0 / 2 - 4});
    EXPECT_EQ(week[0].frame.width(), 97) << "not split";
    EXPECT_EQ(week[2].frame.width(), 97.0 / 2 - 2);

    // Boxes at different places (a box dragged aside meanwhile): pair by pair.
    expectSameAsPairwise({{QRectF(1, 700, 600, 70), A, true},
                          {QRectF(400, 720, 100, 17), E, true},
                          {QRectF(1, 720, 200, 70), A, true},
                          {QRectF(700, 700, 100, 17), E, true},
                          {QRectF(1, 720, 600, 17), E, true}},
                         dayWidths(603));
}

TEST(TimeGridSplitTest, RandomDaysAsEveryPair)
{
    // The fixed seed makes the same days on each run, so a failing day can be replayed. Its number
    // also gives the width, by day % 5.
    std::mt19937 random(83);
    for (int day = 0; day < 300; ++day) {
        const double W = std::vector<double>{603, 1280, 97, 6, 3}[size_t(day % 5)];
        const int n = 1 + int(random() % 60);
        std::vector<std::tuple<SplitKind, double, double>> items;
        for (int i = 0; i < n; ++i) {
            const SplitKind kind = std::vector<SplitKind>{A, A, E, T}[random() % 4];
            // Tops on a few times so that equal starts are common.
            const double y = double(random() % 24) * 70 + (random() % 2 ? 0 : double(random() % 70));
            const double h = kind == E ? 17 : std::vector<double>{0, 17, 35, 70, 140, 700}[random() % 6];
            items.emplace_back(kind, y, h);
        }
        SCOPED_TRACE("day " + std::to_string(day));
        expectSameAsPairwise(dayColumn(W, items), dayWidths(W));
    }
}
