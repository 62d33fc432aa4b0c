/*
 * Drives the popover, pick list, segment, badge and progress controls as a user would, then
 * compares their geometry, pixels and reported values with fixed expectations. The placement tests
 * work on plain rectangles, while the others create widgets and send them clicks, keys or events.
 * Tests that depend on the real screen or on drawing wait for the window to be exposed first. The
 * compositor stub and the pick list loader are set through static calls that outlive one test, so
 * a test that sets one puts it back at its end.
 */
#include "platform/Compositor.h"
#include "platform/NotificationCenter.h"
#include "uikit/controls/BadgeView.h"
#include "uikit/controls/PickList.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/controls/QMInfoBadgeView.h"
#include "uikit/controls/QMPopUp.h"
#include "uikit/controls/QMProgressView.h"
#include "uikit/controls/QMSegmentView.h"
#include "uikit/popover/Popover.h"
#include "uikit/popover/PopoverFrame.h"
#include "uikit/popover/PopoverPlacement.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

// Runs placePopover on plain rectangles, so no window is needed and the expected frames can be
// worked out by hand.
TEST(PopoverPlacementTest, Table)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize body(200, 100);
    struct Case {
        const char *what;
        QRect anchor;
        std::optional<PopoverEdge> preferred;
        PopoverEdge edge;
        QRect frame;
    };
    // The gap is 10 and the body is centred on the anchor. In the first row the centre is x = 450,
    // so left is 450 - 100 = 350 and top is 100 + 20 + 10 = 130. At the bottom of the screen, 750
    // + 20 + 10 + 100 = 880 passes 800, so the body goes above at 750 - 10 - 100 = 640. The full
    // height anchor leaves no room above or below, so the body goes right at 150 + 10 = 160,
    // centred vertically at 400 - 50 = 350.
    const Case cases[] = {
        {"room below", QRect(400, 100, 100, 20), std::nullopt, PopoverEdge::Below, QRect(350, 130, 200, 100)},
        {"preferred above", QRect(400, 300, 100, 20), PopoverEdge::Above, PopoverEdge::Above,
         QRect(350, 190, 200, 100)},
        {"preferred above, no room", QRect(400, 50, 100, 20), PopoverEdge::Above, PopoverEdge::Below,
         QRect(350, 80, 200, 100)},
        {"bottom of screen", QRect(400, 750, 100, 20), std::nullopt, PopoverEdge::Above,
         QRect(350, 640, 200, 100)},
        {"pushed in from the left", QRect(0, 100, 40, 20), std::nullopt, PopoverEdge::Below,
         QRect(0, 130, 200, 100)},
        {"pushed in from the right", QRect(980, 100, 20, 20), std::nullopt, PopoverEdge::Below,
         QRect(800, 130, 200, 100)},
        {"a point", QRect(500, 400, 0, 0), std::nullopt, PopoverEdge::Below, QRect(400, 410, 200, 100)},
        {"full height anchor goes to the side", QRect(100, 0, 50, 800), std::nullopt, PopoverEdge::Right,
         QRect(160, 350, 200, 100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PopoverPlacement place = placePopover(c.anchor, body, screen, c.preferred, 10);
        // The edges are compared as ints so that a failure prints readable numbers.
        EXPECT_EQ(int(place.edge), int(c.edge));
        EXPECT_EQ(place.frame, c.frame);
        EXPECT_TRUE(screen.contains(place.frame));
    }
    // No side fits: the side that comes closest, kept on screen.
    const PopoverPlacement big = placePopover(QRect(100, 100, 10, 10), QSize(900, 750), screen);
    // Before any gap, the right side has 1000 - 110 = 890 of the 900 needed, 10 short. Below is 60
    // short, above 650 and left 800, so right wins even though the frame must then slide back over
    // the anchor.
    EXPECT_EQ(int(big.edge), int(PopoverEdge::Right));
    EXPECT_GE(big.frame.left(), 0);
    EXPECT_TRUE(screen.contains(big.frame));
    // A tall page from a field low on a 900-point screen: no side fits, and
    // the page stays on the screen, covering its field.
    const QRect laptop(0, 0, 1440, 900);
    const PopoverPlacement tall = placePopover(QRect(700, 600, 200, 24), QSize(600, 550), laptop);
    EXPECT_TRUE(laptop.contains(tall.frame)) << tall.frame.top() << " " << tall.frame.bottom();
    // Each axis is moved by itself and the size is kept: 1000 + 600 passes 1440, so left becomes
    // 840, and 500 + 550 passes 900, so top becomes 350.
    EXPECT_EQ(clampedToScreen(QRect(1000, 500, 600, 550), laptop), QRect(840, 350, 600, 550));
    // A rectangle wider than the screen cannot fit, so its left edge is the one kept on screen;
    // only the top left corner is compared.
    EXPECT_EQ(clampedToScreen(QRect(-50, -20, 2000, 100), laptop).topLeft(), QPoint(0, 0));
}

// Near each edge of a 1440 x 900 screen and of the anchor's window: the
// drawn frame (body and shadow) stays on the screen, the body across the
// anchor on its window, and a body with no room below goes above.
TEST(PopoverPlacementTest, NearEachScreenAndWindowEdge)
{
    const QRect screen(0, 0, 1440, 900);
    // The shadow counts when fitting to the screen, but the expected frames are those of the body
    // alone.
    const QMargins shadow(10, 10, 10, 10);
    const QSize list(350, 250);
    const QRect mainWindow(200, 50, 1000, 800);
    struct Case {
        const char *what;
        QRect anchor;
        QSize body;
        // A null rectangle means that no window limits the body, only the screen.
        QRect window;
        std::optional<PopoverEdge> preferred;
        PopoverEdge edge;
        QRect frame;
    };
    // The gap here is 9. For the anchor at y = 611 the body would end at 611 + 24 + 9 + 250 = 894,
    // inside 900, but its shadow would end at 904, so it goes above at 611 - 9 - 250 = 352. At the
    // screen's left edge the body stops at x = 10, leaving the shadow its 10. Inside mainWindow
    // the body may sit flush with the window, at 200 on the left or 1200 - 350 = 850 on the right,
    // because the shadow may pass the window's edge.
    const Case cases[] = {
        {"room below", QRect(600, 100, 200, 24), list, QRect(), PopoverEdge::Below, PopoverEdge::Below,
         QRect(525, 133, 350, 250)},
        {"near the bottom: above", QRect(600, 700, 200, 24), list, QRect(), PopoverEdge::Below,
         PopoverEdge::Above, QRect(525, 441, 350, 250)},
        {"room for the body but not its shadow below: above", QRect(600, 611, 200, 24), list, QRect(),
         PopoverEdge::Below, PopoverEdge::Above, QRect(525, 352, 350, 250)},
        {"the map page from a field low on the screen", QRect(700, 600, 200, 24), QSize(600, 550), QRect(),
         PopoverEdge::Below, PopoverEdge::Above, QRect(500, 41, 600, 550)},
        {"near the top, above preferred: below", QRect(600, 5, 200, 20), list, QRect(), PopoverEdge::Above,
         PopoverEdge::Below, QRect(525, 34, 350, 250)},
        {"at the screen's left edge", QRect(0, 100, 40, 20), list, QRect(), PopoverEdge::Below,
         PopoverEdge::Below, QRect(10, 129, 350, 250)},
        {"at the screen's right edge", QRect(1420, 100, 20, 20), list, QRect(), PopoverEdge::Below,
         PopoverEdge::Below, QRect(1080, 129, 350, 250)},
        {"near the window's left edge", QRect(230, 100, 60, 20), list, mainWindow, PopoverEdge::Below,
         PopoverEdge::Below, QRect(200, 129, 350, 250)},
        {"near the window's right edge", QRect(1150, 100, 40, 20), list, mainWindow, PopoverEdge::Below,
         PopoverEdge::Below, QRect(850, 129, 350, 250)},
        {"a window narrower than the body: the screen only", QRect(650, 400, 100, 20), list,
         QRect(600, 300, 300, 300), PopoverEdge::Below, PopoverEdge::Below, QRect(525, 429, 350, 250)},
        {"a window past the screen's left edge", QRect(20, 100, 40, 20), list, QRect(-100, 50, 800, 600),
         PopoverEdge::Below, PopoverEdge::Below, QRect(10, 129, 350, 250)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PopoverPlacement place =
            placePopover(c.anchor, c.body, screen, c.preferred, 9, c.window, shadow);
        EXPECT_EQ(int(place.edge), int(c.edge));
        EXPECT_EQ(place.frame, c.frame);
        // The expected frame alone would not show that the shadow fits, so the margins are added
        // back before asking the screen.
        EXPECT_TRUE(screen.contains(place.frame.marginsAdded(shadow)));
    }
}

// A page that grows while shown is placed again: the popover window stays
// on the screen and goes above its anchor when there is no more room below.
TEST(PopoverTest, AGrowingPageStaysOnTheScreen)
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    field->setGeometry(20, 20, 200, 24);
    window.resize(400, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    window.move(available.left() + 100, available.bottom() - 200);
    // A window manager may apply the move later, and the popover is placed from the field's
    // position on screen, so the test waits until the window has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pos().y() == available.bottom() - 200; }, 2000));
    Popover popover(&window);
    popover.setContentWidget(new QWidget);
    popover.setContentSize(QSize(200, 100));
    // Leaving out any title bar, the field ends 44 below the window's top, with about 156 free
    // beneath it. That is enough for a body of 100 with its arrow and shadow, but not for the 260
    // set later.
    popover.showRelativeToRect(field->rect(), field, PopoverEdge::Below);
    ASSERT_TRUE(popover.isShown());
    EXPECT_EQ(popover.shownEdge(), PopoverEdge::Below);
    EXPECT_TRUE(available.contains(popover.geometry()));
    // There is no second show call: changing the content size of a shown popover must itself
    // choose the edge again and move the window.
    popover.setContentSize(QSize(300, 260));
    EXPECT_EQ(popover.shownEdge(), PopoverEdge::Above);
    EXPECT_TRUE(available.contains(popover.geometry()));
    // The popover window also holds the arrow and shadow, so the body's own bottom is compared
    // with the field's top.
    EXPECT_LT(popover.mapToGlobal(popover.frame()->bodyRect().bottomLeft()).y(),
              field->mapToGlobal(QPoint(0, 0)).y());
    popover.closePopover();
}

// Each showing follows the compositing manager. Without one the popover is
// opaque: no shadow's room, the body with a one-pixel border in the divider
// colour and the arrow, the window cut to that shape, and nothing in it see-
// through (which would come out black). With one it is translucent as ever.
TEST(PopoverTest, WithoutACompositorIsOpaqueWithABorderAndItsArrow)
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    field->setGeometry(100, 20, 120, 24);
    window.setGeometry(200, 200, 400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Popover popover(&window);
    popover.setContentWidget(new QWidget);
    const QSize body(160, 100);
    popover.setContentSize(body);
    PopoverFrame *frame = popover.frame();

    struct Case {
        const char *what;
        bool compositor;
        bool arrow;
    };
    // One popover goes through all five rows, so the order matters: the look must change in both
    // directions, and nothing such as a mask or a translucent attribute may stay from the showing
    // before.
    const Case cases[] = {
        {"composited, with an arrow", true, true},           {"no compositor, with an arrow", false, true},
        {"no compositor, at a point", false, false},         {"composited again, at a point", true, false},
        {"no compositor again, with an arrow", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The stub has to be set before showing, because the look is chosen at each showing.
        Compositor::setStubbed(c.compositor);
        if (c.arrow)
            popover.showRelativeToRect(field->rect(), field, PopoverEdge::Below);
        else
            popover.showAtPoint(QPoint(150, 150), &window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
        // Unpremultiplied ARGB lets the colours be compared directly with QColor values, with
        // alpha kept apart.
        const QImage image = popover.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(popover.testAttribute(Qt::WA_TranslucentBackground), c.compositor);
        EXPECT_EQ(frame->isOpaque(), !c.compositor);
        if (c.compositor) {
            // An empty mask means the window is not cut. After an opaque showing this also proves
            // that the earlier mask was removed.
            EXPECT_TRUE(popover.mask().isEmpty());
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the shadow's room is see-through";
            const int shadow = PopoverFrame::kShadow;
            EXPECT_EQ(popover.size(),
                      body + QSize(2 * shadow, 2 * shadow + (c.arrow ? PopoverFrame::kArrowHeight : 0)));
        } else {
            const QRegion shape = frame->shape();
            EXPECT_EQ(popover.mask(), shape);
            // The one-pixel border lies outside the body, so a body of 160 by 100 gives an outer
            // rectangle of 162 by 102.
            const QRect outer = frame->bodyRect().adjusted(-1, -1, 1, 1);
            // The arrow overlaps the border by one pixel where it joins the body, so it adds
            // kArrowHeight - 1 to the height.
            EXPECT_EQ(popover.size(), outer.size() + QSize(0, c.arrow ? PopoverFrame::kArrowHeight - 1 : 0));
            // Intersecting the shape with itself moved one pixel each way keeps only the pixels
            // whose four direct neighbours are also in the shape. What is left over is the
            // one-pixel outline, arrow included.
            const QRegion inner = shape & shape.translated(1, 0) & shape.translated(-1, 0) &
                                  shape.translated(0, 1) & shape.translated(0, -1);
            int black = 0, border = 0, wrongBorder = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb px = image.pixel(x, y);
                    if (!shape.contains(QPoint(x, y)))
                        continue;
                    // Inside the shape each pixel must be fully opaque and light. A grey level
                    // under 60 counts as black, so the border and background colours both have to
                    // be brighter than that.
                    if (qAlpha(px) < 255 || qGray(px) < 60)
                        ++black;
                    if (!inner.contains(QPoint(x, y))) {
                        ++border;
                        if (qRgb(qRed(px), qGreen(px), qBlue(px)) != frame->borderColor().rgb())
                            ++wrongBorder;
                    }
                }
            EXPECT_EQ(black, 0);
            // A plain 162 by 102 rectangle has 2 * (162 + 102) - 4 = 524 outline pixels, so the
            // floor of 520 shows that the border goes all the way round and that wrongBorder was
            // not zero merely for lack of pixels.
            EXPECT_GE(border, 2 * (body.width() + body.height()));
            EXPECT_EQ(wrongBorder, 0);
            EXPECT_EQ(image.pixel(outer.center()), PopoverFrame::defaultBackground().rgb());
            // With an arrow the window's upper rows hold only its tip, which
            // points at the field; without one they hold the whole body.
            const QRect second = (shape & QRect(0, 1, popover.width(), 1)).boundingRect();
            if (c.arrow) {
                EXPECT_GT(second.width(), 0);
                EXPECT_LT(second.width(), PopoverFrame::kArrowWidth / 2);
                const int fieldX = field->mapToGlobal(QPoint(0, 0)).x();
                // The region is in window coordinates, so the popover's x is added to compare the
                // tip with the field on the screen.
                EXPECT_GE(popover.x() + second.center().x(), fieldX);
                EXPECT_LE(popover.x() + second.center().x(), fieldX + field->width());
                // The tip has to touch the field's lower edge, with one pixel allowed for
                // rounding.
                EXPECT_LE(std::abs(popover.y() - field->mapToGlobal(QPoint(0, field->height())).y()), 1);
            } else {
                EXPECT_EQ(second.width(), popover.width());
            }
        }
        popover.closePopover();
    }
    // Gives the choice back to the real compositor state, so later tests are not drawn with the
    // stub.
    Compositor::setStubbed(std::nullopt);
}

// The translucent look is kept between paints and made for a taller body
// from its top, its bottom and its repeated middle row: every height shows
// what drawing it afresh shows, and a new colour or arrow is drawn anew.
TEST(PopoverTest, AKeptLookShowsWhatDrawingAfreshShows)
{
    Compositor::setStubbed(true);
    // Each call builds a new frame, which has no kept look to reuse, so its image serves as the
    // reference.
    const auto drawn = [](QSize body, QColor background, int arrowOffset) {
        PopoverFrame frame;
        frame.setArrow(PopoverEdge::Below, arrowOffset);
        frame.setBackgroundColor(background);
        frame.setBodySize(body);
        return frame.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QColor grey = PopoverFrame::defaultBackground();
    // Short enough to be drawn whole: its rows between the corners are the
    // straight rows a taller body repeats.
    const QImage whole = drawn(QSize(220, 90), grey, 80);
    PopoverFrame frame;
    frame.setArrow(PopoverEdge::Below, 80);
    frame.setBackgroundColor(grey);
    const QMargins m = frame.bodyMargins();
    const int straight = m.top() + 40; // a row between the corners
    // The heights go up and then back down to 200, so one kept look must serve both a growing and
    // a shrinking body.
    for (int height : {120, 121, 300, 466, 200}) {
        SCOPED_TRACE(height);
        frame.setBodySize(QSize(220, height));
        const QImage kept = frame.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(kept.width(), whole.width());
        const int bottom = 30; // the lower corners and the shadow under them
        for (int y = 0; y < kept.height(); ++y) {
            // Maps a row of the tall image to the short reference: the top rows match one to one,
            // the last 30 are counted from the bottom, and those between must equal the single
            // straight row. With a body of 120 against 90, the image is 30 rows taller, and its
            // last row maps to the reference's last row.
            const int from = y < straight                  ? y
                             : y >= kept.height() - bottom ? whole.height() - (kept.height() - y)
                                                           : straight;
            // Comparing whole rows as bytes works because both images have the same format and, as
            // asserted above, the same width.
            ASSERT_EQ(
                0, std::memcmp(kept.constScanLine(y), whole.constScanLine(from), size_t(kept.bytesPerLine())))
                << "row " << y;
        }
    }
    // A new colour, a new arrow: drawn again.
    const QPoint inside = frame.bodyRect().center();
    frame.setBackgroundColor(QColor(200, 10, 10));
    EXPECT_EQ(frame.grab().toImage().pixel(inside), QColor(200, 10, 10).rgb());
    frame.setArrow(PopoverEdge::Below, 150);
    const QImage moved = frame.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The frame still has its last body height of 200, so the reference is drawn with that size,
    // the new colour and the new arrow offset.
    EXPECT_EQ(moved, drawn(frame.bodySize(), QColor(200, 10, 10), 150));
    Compositor::setStubbed(std::nullopt);
}

TEST(PopoverTest, ClosesOnKeyLoss)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    Popover popover(&window);
    popover.setContentWidget(new QWidget);
    popover.setContentSize(QSize(120, 80));
    int closed = 0;
    QObject::connect(&popover, &Popover::didClose, [&] { ++closed; });
    popover.showAtPoint(QPoint(100, 100), &window);
    ASSERT_TRUE(popover.isShown());
    // Sending the event directly stands for the loss of key status without needing a window
    // manager, and sendEvent returns only after it is handled, so the result can be checked at
    // once.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&popover, &deactivate);
    EXPECT_FALSE(popover.isShown());
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(closed, 1);
    // Closing again reports nothing more.
    popover.closePopover();
    EXPECT_EQ(closed, 1);
}

namespace {

// Sample records in a fixed order that the row numbers below rely on: Ana 0, ANNE 1, Bob 2, Joanna
// 3, Zed 4. The mixed case matters, since a search for "ann" must find ANNE and Joanna but not
// Ana.
QList<PickItem> people()
{
    QList<PickItem> items;
    for (const char *name : {"Ana", "ANNE", "Bob", "Joanna", "Zed"})
        items << PickItem{QVariant(QString::fromLatin1(name)), QString::fromLatin1(name), QString::fromLatin1(name), {}};
    return items;
}

// Titles of the rows now shown, after any search, in row order.
QStringList titles(const PickList &list)
{
    QStringList out;
    for (int i = 0; i < list.rowCount(); ++i)
        out << list.row(i).title;
    return out;
}

QStringList names(const QList<QVariant> &records)
{
    QStringList out;
    for (const QVariant &v : records)
        out << v.toString();
    return out;
}

} // namespace

TEST(PickListTest, SearchKeepsChecksOnTheirRecords)
{
    PickList list;
    // The second argument holds the records checked at the start, and the third would check them
    // all.
    list.open(people(), {QVariant(QStringLiteral("Zed"))}, false);
    EXPECT_TRUE(list.isChecked(4));
    list.search(QStringLiteral("ann"));
    EXPECT_EQ(titles(list), (QStringList{QStringLiteral("ANNE"), QStringLiteral("Joanna")}));
    // Row 1 is counted among the two rows found, so it is record 3 of the full list. A check kept
    // by row number would land on ANNE once the search is cleared.
    list.clickRow(1); // Joanna
    list.search(QString());
    EXPECT_EQ(titles(list).size(), 5);
    EXPECT_TRUE(list.isChecked(3));
    EXPECT_TRUE(list.isChecked(4));
    EXPECT_FALSE(list.isChecked(1));
    // Done after another search reports the checked records, not rows.
    list.search(QStringLiteral("b"));
    // Zed was checked before Joanna, yet Joanna comes first: records are reported in the list's
    // order, not in the order of checking.
    EXPECT_EQ(names(list.checkedRecords()), (QStringList{QStringLiteral("Joanna"), QStringLiteral("Zed")}));
    // Clicks past the end or on -1 do nothing.
    list.clickRow(-1);
    list.clickRow(7);
    EXPECT_EQ(list.checkedCount(), 2);
}

TEST(PickListTest, MarkAllMarksTheRowsShown)
{
    PickList list;
    list.open(people(), {}, false);
    list.search(QStringLiteral("ann"));
    list.clickMarkAll();
    // selectedAll speaks of the rows shown, so it is true with only two of the five records
    // checked.
    EXPECT_TRUE(list.selectedAll());
    EXPECT_EQ(names(list.checkedRecords()), (QStringList{QStringLiteral("ANNE"), QStringLiteral("Joanna")}));
    // Unchecking one row leaves the rest and clears "all".
    list.clickRow(0);
    EXPECT_FALSE(list.selectedAll());
    EXPECT_EQ(names(list.checkedRecords()), QStringList{QStringLiteral("Joanna")});
    // Opening with selectedAll checks every row; Unmark all removes every check.
    list.open(people(), {}, true);
    EXPECT_EQ(list.checkedCount(), 5);
    // With everything checked the same click works the other way and removes the checks.
    list.clickMarkAll();
    EXPECT_EQ(list.checkedCount(), 0);
    EXPECT_FALSE(list.selectedAll());
}

namespace {

class RecordingPopUpDelegate : public PopUpDelegate {
public:
    int downs = 0;
    // Stays empty until the delegate is called, so a report of no records can be told from no
    // report.
    std::optional<QList<QVariant>> selected;
    void toPopUpMouseDown(QMPopUp *) override { ++downs; }
    void toPopUpSelected(QMPopUp *, const QList<QVariant> &records) override { selected = records; }
};

} // namespace

TEST(PickListTest, PopUpOpensWithEmptySearchAndReportsOnDone)
{
    // The loader supplies the records for this kind of list, so it has to be in place before the
    // pop-up opens.
    PickListLoaders::set(PickListKind::Contact, [] { return people(); });
    QWidget window;
    window.resize(400, 300);
    QMPopUp popUp(PickListKind::Contact, &window);
    popUp.setGeometry(20, 20, 160, 26);
    RecordingPopUpDelegate delegate;
    popUp.setDelegatePopUp(&delegate);
    window.show();

    popUp.setSelectedItems({QVariant(QStringLiteral("Bob"))});
    // The list's popover is made at the first opening, not with the button.
    EXPECT_EQ(window.findChild<PopUpViewController *>(), nullptr);
    EXPECT_FALSE(popUp.isPopoverShown());
    QTest::mouseClick(&popUp, Qt::LeftButton);
    EXPECT_EQ(delegate.downs, 1);
    ASSERT_TRUE(popUp.isPopoverShown());
    // Setting the text is enough to run the search; no key or button is needed.
    popUp.controller()->searchFieldTitle()->setText(QStringLiteral("ann"));
    EXPECT_EQ(popUp.list().rowCount(), 2);
    popUp.clickRow(0); // ANNE
    popUp.controller()->buttonDone()->click();
    ASSERT_TRUE(delegate.selected.has_value());
    // Bob is hidden by the search but was preset as selected, so he is still reported beside ANNE.
    EXPECT_EQ(names(*delegate.selected), (QStringList{QStringLiteral("ANNE"), QStringLiteral("Bob")}));
    EXPECT_FALSE(popUp.isPopoverShown());

    // The next opening empties the search field and shows every record.
    popUp.showPopover();
    EXPECT_TRUE(popUp.controller()->searchFieldTitle()->text().isEmpty());
    EXPECT_EQ(popUp.list().rowCount(), 5);
    popUp.closePopover();

    // isNotShowing: a click only presses; the delegate is not told.
    popUp.setIsNotShowing(true);
    QTest::mouseClick(&popUp, Qt::LeftButton);
    EXPECT_EQ(delegate.downs, 1);
    EXPECT_FALSE(popUp.isPopoverShown());
    // Removes the loader so that later tests do not get these sample people.
    PickListLoaders::set(PickListKind::Contact, nullptr);
}

TEST(PickListTest, KeyDownGoesOnlyToTheOpenPopUp)
{
    QWidget window;
    QMPopUp mine(PickListKind::None, &window);
    QMPopUp other(PickListKind::None, &window);
    window.show();
    mine.showPopover();
    ASSERT_TRUE(mine.isPopoverShown());
    // Escape in the open list closes that list only.
    other.showPopover();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes straight to this list's controller, so the outcome does not depend on which
    // window has the focus.
    QApplication::sendEvent(mine.controller(), &escape);
    EXPECT_FALSE(mine.isPopoverShown());
    EXPECT_TRUE(other.isPopoverShown());
    other.closePopover();
}

TEST(PickListTest, FittedWidthIsNeverNegative)
{
    QWidget parent;
    parent.resize(100, 100);
    QMPopUp popUp(PickListKind::None, &parent);
    // At x = 95 in a parent 100 wide only 5 remain to the right, far too little for the title, and
    // the fitted width has to stop at 0.
    popUp.setGeometry(95, 0, 50, 26);
    popUp.setTitle(QStringLiteral("A rather long title for this place"));
    popUp.sizeToFit();
    EXPECT_EQ(popUp.width(), 0);
    // The given maximum takes the place of the room left in the parent, so the long title is cut
    // at 40.
    popUp.sizeToFitMax(40);
    EXPECT_EQ(popUp.width(), 40);
}

namespace {

// A shown three-segment view fitted to its titles, with each index passed to the select block
// recorded in order. The items are set before sizeToFit because the widths come from their titles.
struct SegmentFixture : ::testing::Test {
    void SetUp() override
    {
        view = std::make_unique<QMSegmentView>();
        view->setItems({QStringLiteral("Category"), QStringLiteral("Project"), QStringLiteral("Priority")});
        view->resize(10, 26);
        view->sizeToFit();
        view->setSelectBlock([this](int i) { reported << i; });
        view->show();
    }
    // Clicks at the given x, cut to a whole pixel, halfway down the 26-high control.
    void click(qreal x) { QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(int(x), 13)); }
    std::unique_ptr<QMSegmentView> view;
    QList<int> reported;
};

} // namespace

TEST_F(SegmentFixture, EqualWidthsFromTheWidestTitle)
{
    // The widest title sets the width of all the segments: its text width plus 18, rounded up, and
    // never more than 100.
    const qreal widest = std::ceil(QFontMetricsF(view->segmentFont()).horizontalAdvance(QStringLiteral("Category")) + 18);
    EXPECT_DOUBLE_EQ(view->itemWidth(), std::min(widest, 100.0));
    EXPECT_EQ(view->width(), int(std::ceil(3 * view->itemWidth())));

    QMSegmentView wide;
    wide.setItems({QString(40, QLatin1Char('W')), QStringLiteral("b"), QStringLiteral("c")});
    wide.sizeToFit();
    EXPECT_DOUBLE_EQ(wide.itemWidth(), 100);
    EXPECT_EQ(wide.width(), 300);
}

TEST_F(SegmentFixture, SegmentIndexTable)
{
    const qreal w = view->itemWidth();
    struct Case {
        qreal x;
        int index;
    };
    // A boundary belongs to the segment on its right, except the far end, which still counts as
    // the last one. With w = 80, x = 79.5 gives 0, 80 gives 1, 240 gives 2 and 241 gives -1.
    const Case cases[] = {{0, 0}, {w - 0.5, 0}, {w, 1}, {2 * w + 1, 2}, {3 * w, 2}, {3 * w + 1, -1}, {-1, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(view->segmentAt(c.x), c.index) << c.x;
    QMSegmentView empty;
    empty.sizeToFit();
    EXPECT_EQ(empty.segmentAt(0), -1);
}

TEST_F(SegmentFixture, ClicksSelectAndClear)
{
    const qreal w = view->itemWidth();
    click(w * 1.5);
    EXPECT_EQ(view->selectedIndex(), 1);
    click(w * 1.5); // the selected one, without clearing: nothing
    EXPECT_EQ(reported, QList<int>{1});
    view->setHaveNotSelect(true);
    // Now that having no selection is allowed, a click on the selected segment clears it and
    // reports -1.
    click(w * 1.5);
    EXPECT_EQ(view->selectedIndex(), -1);
    click(view->width() - 1);
    EXPECT_EQ(reported, (QList<int>{1, -1, 2}));

    // Press on one, drag out and release outside: nothing.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(int(w / 2), 13));
    // A move event has no button of its own, so the held left button is passed only in the buttons
    // state. At y = 100 the pointer is well below the control.
    QMouseEvent move(QEvent::MouseMove, QPointF(w / 2, 100), view->mapToGlobal(QPointF(w / 2, 100)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &move);
    EXPECT_EQ(view->enteredItem(), -1);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(int(w / 2), 100));
    EXPECT_EQ(reported.size(), 3);
    EXPECT_FALSE(view->isHighlighted());
}

TEST_F(SegmentFixture, TheKeyboardMovesAmongTheSegmentsAndChoosesOne)
{
    EXPECT_EQ(view->focusPolicy(), Qt::TabFocus) << "Tab reaches the control";
    // A widget has the focus only while its window is active, so the window is activated first.
    QApplication::setActiveWindow(view.get());
    view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(view->hasFocus());
    // From the first segment: Right twice, past the end stays on the last.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(view.get(), Qt::Key_Right);
    QTest::keyClick(view.get(), Qt::Key_Left);
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_EQ(view->selectedIndex(), 1);
    EXPECT_EQ(reported, QList<int>{1});
    // Return on the chosen one clears it where a click would.
    view->setHaveNotSelect(true);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(view->selectedIndex(), -1);
    EXPECT_EQ(reported, (QList<int>{1, -1}));
}

// With no segments a click hits nothing, so the block is not called and the selection stays at -1.
TEST(SegmentTest, NoItemsNoClicks)
{
    QMSegmentView view;
    int calls = 0;
    view.setSelectBlock([&](int) { ++calls; });
    view.resize(100, 26);
    view.show();
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(50, 13));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(view.selectedIndex(), -1);
}

TEST(BadgesTest, InfoBadgeStatesAndWidths)
{
    struct Case {
        qint64 open, done;
        int state;
        int minWidth;
    };
    // One count alone gives the narrow badge of 30 and two give 50. When both are zero the badge
    // still takes the state for both, not an empty one.
    const Case cases[] = {{5, 0, QMInfoBadgeView::OpenOnly, 30},
                          {0, 3, QMInfoBadgeView::DoneOnly, 30},
                          {5, 3, QMInfoBadgeView::Both, 50},
                          {0, 0, QMInfoBadgeView::Both, 50}};
    for (const Case &c : cases) {
        QMInfoBadgeView badge;
        badge.setTaskOpen(c.open, c.done);
        EXPECT_EQ(badge.badgeState(), c.state);
        EXPECT_EQ(badge.width(), c.minWidth);
    }
    QMInfoBadgeView wide;
    // The widths above are minimums, so long numbers have to widen the badge.
    wide.setTaskOpen(123456, 7890123);
    EXPECT_GT(wide.width(), 50);
}

TEST(BadgesTest, SidebarBadgeSizes)
{
    BadgeView badge;
    badge.setSingleValue(7);
    const QSize single = badge.sizeText();
    badge.setValueLeft(3, 7);
    EXPECT_GT(badge.sizeText().width(), single.width());
    badge.setBadgeState(5);
    // In this state the size is fixed and no longer follows the values set before.
    EXPECT_EQ(badge.sizeText(), QSize(15, 17));
}

TEST(BadgesTest, ProgressRatioAndDrawing)
{
    struct Case {
        qint64 done, all;
        qreal ratio;
    };
    // The ratio is held between 0 and 1: 9 of 4 gives 1, -2 of 4 gives 0, and a total of 0 gives 0
    // instead of a division by zero.
    for (const Case c : {Case{0, 0, 0}, Case{0, 4, 0}, Case{3, 4, 0.75}, Case{4, 4, 1}, Case{9, 4, 1}, Case{-2, 4, 0}}) {
        QMProgressView bar;
        bar.setCompletedTasksCount(c.done);
        bar.setAllTasksCount(c.all);
        EXPECT_DOUBLE_EQ(bar.ratio(), c.ratio) << c.done << "/" << c.all;
    }
    QMProgressView bar;
    bar.resize(100, 4);
    bar.setCompletedTasksCount(3);
    bar.setAllTasksCount(4);
    const QImage image = bar.grab().toImage();
    // Three of four tasks on a bar 100 wide fill it up to x = 75, so 70 shows the fill colour and
    // 80 the track, both clear of the boundary.
    EXPECT_EQ(image.pixelColor(70, 2), QColor(247, 111, 70));
    EXPECT_EQ(image.pixelColor(80, 2), QColor(223, 223, 223));
}
