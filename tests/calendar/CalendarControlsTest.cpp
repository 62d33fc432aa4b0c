/*
 * Drives the two calendar controls with synthetic mouse and key events and checks what they
 * report, which part is selected or pressed, their geometry and their drawing. The events go
 * straight to the widgets, so no window has to be shown, and a recording delegate collects the
 * reported numbers in order. A press marks a part, moves can shift the mark and the release
 * reports, so the mouse tests send their events in that order.
 */
#include "calendar/CalendarSegment.h"
#include "calendar/DaysControllerButton.h"
#include "calendar/DaysControllerButtonCell.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Records what the controls report.
class Recorder : public QObject, public DaysControllerButtonDelegate, public CalendarSegmentDelegate
{
public:
    void daysControllerSelectButton(DaysControllerButton *, int number, EventCalendarView *view) override
    {
        numbers.push_back(number);
        EXPECT_EQ(view, nullptr);
    }
    void segmentController(CalendarSegment *, int index) override { segments.push_back(index); }
    std::vector<int> numbers;
    std::vector<int> segments;
};

void send(QWidget *w, QEvent::Type type, const QPointF &pos, Qt::MouseButtons buttons)
{
    // A move is caused by no button, though the left one is still held and stands in buttons. A
    // release names the left button, while buttons is already empty.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}
void press(QWidget *w, QPointF p)
{
    send(w, QEvent::MouseButtonPress, p, Qt::LeftButton);
}
void drag(QWidget *w, QPointF p)
{
    send(w, QEvent::MouseMove, p, Qt::LeftButton);
}
void release(QWidget *w, QPointF p)
{
    send(w, QEvent::MouseButtonRelease, p, Qt::NoButton);
}

// Writes the image as a PNG when QM_SNAPSHOT_DIR is set, for looking at.
void snapshot(const QImage &image, const char *name)
{
    const QByteArray dir = qgetenv("QM_SNAPSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/") + QLatin1String(name) +
                   QStringLiteral(".png"));
}

// Counts the pixels with strong blue and little red, a loose range that also takes in partly
// blended text pixels. White and the sheet's grey stay out because their red is too high.
int blueish(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.blue() > 180 && c.red() < 140;
        }
    return count;
}

} // namespace

class CalendarControls : public ::testing::Test
{
protected:
    void SetUp() override { QMFont::registerFonts(); }
    Recorder recorder;
};

TEST_F(CalendarControls, DaysControllerCellsShareTheWidth)
{
    DaysControllerButton control;
    control.resize(200, 26);
    // The outer cells get 35.52 each and the middle one 128.96, together 200. The next cell
    // therefore begins at 35.52 + 128.96 = 164.48, and the separators lie one point left of the
    // seams, at 34.52 and 163.48.
    EXPECT_NEAR(control.buttonPreview()->cellFrame().width(), 35.52, 1e-9);
    EXPECT_NEAR(control.buttonToday()->cellFrame().width(), 128.96, 1e-9);
    EXPECT_NEAR(control.buttonNext()->cellFrame().width(), 35.52, 1e-9);
    EXPECT_NEAR(control.buttonNext()->cellFrame().x(), 164.48, 1e-9);
    EXPECT_NEAR(control.seperatorFrame(0).x(), 34.52, 1e-9);
    EXPECT_NEAR(control.seperatorFrame(1).x(), 163.48, 1e-9);
    EXPECT_EQ(control.buttonToday()->title(), QStringLiteral("Today"));
    EXPECT_EQ(control.buttonPreview()->number(), -1);
    EXPECT_EQ(control.buttonToday()->number(), 0);
    EXPECT_EQ(control.buttonNext()->number(), 1);
    EXPECT_EQ(control.buttonToday()->font(), QMFont::SFUIDisplayRegular14());
    EXPECT_EQ(control.buttonToday()->fontColor(), QMColor::controlButtonText());
    // The 5 by 9 arrow is centred in its cell: (35.52 - 5) / 2 = 15.26 and (26 - 9) / 2 = 8.5,
    // measured from the cell's corner and not from the control's.
    EXPECT_EQ(control.buttonNext()->imageRect(), QRectF(15.26, 8.5, 5, 9));
    EXPECT_EQ(control.findChild<DaysControllerButtonCell *>("buttonToday"), control.buttonToday());
}

TEST_F(CalendarControls, DaysControllerReportsTheCellUnderTheRelease)
{
    // The release point decides the number: a press on Today let go at 180, past the seam at
    // 164.48, reports 1. At x = 250 or y = 40 no cell of the 200 by 26 control is hit, and nothing
    // is reported.
    const struct {
        const char *name;
        QPointF pressAt, dragTo, releaseAt;
        std::vector<int> reported;
    } cases[] = {
        {"previous", {10, 13}, {12, 13}, {12, 13}, {-1}},
        {"Today", {100, 13}, {100, 13}, {100, 13}, {0}},
        {"Today, released over next", {100, 13}, {180, 13}, {180, 13}, {1}},
        {"released outside every cell", {100, 13}, {250, 13}, {250, 13}, {}},
        {"released below the control", {190, 13}, {190, 40}, {190, 40}, {}},
        {"the cells' seam belongs to the right one", {35.52, 5}, {35.52, 5}, {35.52, 5}, {0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DaysControllerButton control;
        control.resize(200, 26);
        // A new recorder for each case, as the numbers of earlier cases would otherwise stay in
        // the list.
        Recorder r;
        control.setDelegate(&r);
        press(&control, c.pressAt);
        drag(&control, c.dragTo);
        release(&control, c.releaseAt);
        EXPECT_EQ(r.numbers, c.reported);
        for (auto *cell : {control.buttonPreview(), control.buttonToday(), control.buttonNext()})
            EXPECT_FALSE(cell->isSelected()) << "all normal after the release";
    }
}

TEST_F(CalendarControls, DaysControllerPressesTheCellUnderThePointer)
{
    DaysControllerButton control;
    control.resize(200, 26);
    press(&control, {100, 13});
    EXPECT_TRUE(control.buttonToday()->isSelected());
    drag(&control, {10, 13});
    EXPECT_TRUE(control.buttonPreview()->isSelected());
    EXPECT_FALSE(control.buttonToday()->isSelected());
    drag(&control, {10, 60}); // outside: the states stay
    EXPECT_TRUE(control.buttonPreview()->isSelected());
    // The pointer is still outside, but the release has to clear the cell that the last drag left
    // selected.
    release(&control, {10, 60});
    EXPECT_FALSE(control.buttonPreview()->isSelected());
}

TEST_F(CalendarControls, SegmentSizeToFitCapsTheWidth)
{
    const struct {
        const char *name;
        int pixelSize;
        bool capped;
    } cases[] = {{"small titles", 14, false}, {"wide titles", 90, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CalendarSegment segment;
        segment.resize(10, 26);
        QFont font = QMFont::SFUIDisplayRegular14();
        font.setPixelSize(c.pixelSize);
        segment.setFontText(font);
        segment.setItems({"Day", "Week", "Month"});
        segment.sizeToFit();
        const QFontMetricsF metrics(font);
        const qreal widest = metrics.horizontalAdvance("Month") + 18;
        if (c.capped) {
            // Checks the case itself: if these titles fitted into 300, the cap of 300 / 3 = 100
            // per segment would not be reached.
            ASSERT_GT(3 * widest, 300);
            EXPECT_DOUBLE_EQ(segment.segmentWidth(), 100);
            EXPECT_EQ(segment.width(), 300);
        } else {
            EXPECT_DOUBLE_EQ(segment.segmentWidth(), widest);
            // The widget's width is a whole number, rounded up so that the last segment is not cut
            // short: three segments of 57.4 would make 172.2 and give 173.
            EXPECT_EQ(segment.width(), int(std::ceil(3 * widest)));
        }
    }
}

TEST_F(CalendarControls, SegmentSelectsOnAReleaseOverAnotherSegment)
{
    // Each segment is 100 wide, so x = 150 is Week and 250 is Month. The selection follows the
    // release: above, below or right of the control it keeps Day, and on the segment already
    // selected it reports nothing.
    const struct {
        const char *name;
        std::vector<QPointF> path; // press, drags..., release
        std::vector<int> reported;
        int selected;
    } cases[] = {
        {"click Week", {{150, 13}, {150, 13}}, {1}, 1},
        {"press Week, drag out, release", {{150, 13}, {150, -5}, {150, -5}}, {}, 0},
        {"press Week, out and back onto Month", {{150, 13}, {150, 40}, {250, 13}, {250, 13}}, {2}, 2},
        {"click the selected Day", {{50, 13}, {50, 13}}, {}, 0},
        {"release right of the control", {{150, 13}, {301, 13}, {301, 13}}, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CalendarSegment segment;
        segment.resize(300, 26);
        segment.setItems({"Day", "Week", "Month"});
        // Day is selected before the delegate is set, so this first change is not in the recorded
        // list.
        segment.setSelectSegment(0);
        Recorder r;
        segment.setDelegate(&r);
        press(&segment, c.path.front());
        // Sends the points between the first and the last as moves; a path of two points is a
        // plain click and has none.
        for (size_t i = 1; i + 1 < c.path.size(); ++i)
            drag(&segment, c.path[i]);
        release(&segment, c.path.back());
        EXPECT_EQ(r.segments, c.reported);
        EXPECT_EQ(segment.selectItemIndex(), c.selected);
        EXPECT_FALSE(segment.isPressed());
        EXPECT_EQ(segment.pressedSegment(), -1);
    }
}

TEST_F(CalendarControls, SetSelectSegmentCallsOnlyOnAChange)
{
    CalendarSegment segment;
    segment.resize(300, 26);
    segment.setItems({"Day", "Week", "Month"});
    segment.setDelegate(&recorder);
    segment.setSelectSegment(1);
    // The same index again is no change, and 3 and 7 lie beyond the last index, 2. These three
    // calls report nothing and leave the selection at 1.
    segment.setSelectSegment(1);
    segment.setSelectSegment(3);
    segment.setSelectSegment(7);
    segment.setSelectSegment(2);
    EXPECT_EQ(recorder.segments, (std::vector<int>{1, 2}));
    EXPECT_EQ(segment.selectItemIndex(), 2);
}

TEST_F(CalendarControls, TheKeyboardWorksBothControls)
{
    // Tab reaches them; keys sent to the control as its focus would get them.
    DaysControllerButton days;
    days.resize(200, 26);
    Recorder r;
    days.setDelegate(&r);
    EXPECT_EQ(days.focusPolicy(), Qt::TabFocus);
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Space, Qt::Key_Right, Qt::Key_Return, Qt::Key_Up})
        QTest::keyClick(&days, key);
    EXPECT_EQ(r.numbers, (std::vector<int>{-1, 0, 1, 0})) << "previous, today, next, today; Up does nothing";

    CalendarSegment segment;
    segment.resize(300, 26);
    segment.setItems({"Day", "Week", "Month"});
    segment.setSelectSegment(0);
    segment.setDelegate(&recorder);
    EXPECT_EQ(segment.focusPolicy(), Qt::TabFocus);
    // Starting from Day, the keys lead to 0, 1, 2, 2 and 1. Staying at an end is no change and so
    // is not reported.
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left})
        QTest::keyClick(&segment, key);
    EXPECT_EQ(recorder.segments, (std::vector<int>{1, 2, 1})) << "Left at the first and Right at the last stay";
    EXPECT_EQ(segment.selectItemIndex(), 1);
}

TEST_F(CalendarControls, DelegateGoneIsNoDelegate)
{
    CalendarSegment segment;
    segment.resize(300, 26);
    segment.setItems({"Day", "Week", "Month"});
    {
        Recorder shortLived;
        segment.setDelegate(&shortLived);
    }
    segment.setSelectSegment(1); // no crash, nobody told
    // Nobody calls setDelegate again, so the segment has to notice by itself that the recorder was
    // destroyed.
    EXPECT_EQ(segment.delegate(), nullptr);
    EXPECT_EQ(segment.selectItemIndex(), 1);
}

// Both controls drawn: normal, Today pressed, Week selected and Month
// pressed. The pressed Today cell is darker than the normal one and the
// selected title is drawn in the selection colour.
TEST_F(CalendarControls, Drawing)
{
    QImage sheet(340, 110, QImage::Format_ARGB32);
    sheet.fill(QColor(236, 236, 236));
    DaysControllerButton normal, pressed;
    for (DaysControllerButton *c : {&normal, &pressed})
        c->resize(200, 26);
    press(&pressed, {100, 13});
    CalendarSegment segment;
    segment.resize(300, 26);
    segment.setItems({"Day", "Week", "Month"});
    segment.sizeToFit();
    segment.setSelectSegment(1);

    QPainter painter(&sheet);
    normal.render(&painter, QPoint(10, 10));
    pressed.render(&painter, QPoint(10, 42));
    segment.render(&painter, QPoint(10, 74));
    // 2.5 segment widths is the middle of the third segment, Month. The press comes after the
    // first render, so the sheet shows the segment both without and with a pressed part.
    press(&segment, {segment.segmentWidth() * 2.5, 13});
    segment.render(&painter, QPoint(20 + segment.width(), 74));
    painter.end();
    snapshot(sheet, "calendar-controls");

    // 60 across and 20 down lies in the Today cell, which spans 35.52 to 164.48. The controls
    // start at y = 10 and y = 42, so both samples show the same spot of the cell.
    const QColor normalToday = sheet.pixelColor(10 + 60, 10 + 20);
    const QColor pressedToday = sheet.pixelColor(10 + 60, 42 + 20);
    EXPECT_LT(pressedToday.lightness(), normalToday.lightness());
    // the arrows are drawn
    const QImage normalImage = normal.grab().toImage();
    int arrowPixels = 0;
    // The box encloses the previous arrow, which begins at (15.26, 8.5) and measures 5 by 9. The
    // pixel at (5, 13) is the cell's background to the left of it.
    for (int y = 8; y <= 17; ++y)
        for (int x = 15; x <= 20; ++x)
            arrowPixels += normalImage.pixelColor(x, y) != normalImage.pixelColor(5, 13);
    EXPECT_GT(arrowPixels, 3);
    const QImage segmentImage = segment.grab().toImage();
    const int w = int(segment.segmentWidth());
    // Columns w to 2w - 1 are Week and 0 to w - 1 are Day. Month is still pressed at this point
    // and is not measured.
    EXPECT_GT(blueish(segmentImage, QRect(w, 4, w, 18)), 5) << "Week in the selection colour";
    EXPECT_EQ(blueish(segmentImage, QRect(0, 4, w, 18)), 0);
}
