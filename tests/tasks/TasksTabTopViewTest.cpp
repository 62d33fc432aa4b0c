/*
 * Checks the bar that holds the filter button, the label describing it and the control that clears
 * the filter. The button's enabled flag and state decide the label's text and colour, and a click
 * on the label reaches the button. The clear control keeps a fixed distance from the bar's right
 * edge while its width follows its text. The bar sits in a shown window, so an unhandled press
 * would travel up to the parents.
 */
#include "TaskFilterFixture.h"

#include "tasks/FilterButtonCancelView.h"
#include "tasks/TasksFilter.h"
#include "tasks/TasksTabTopView.h"

#include <QLabel>
#include <QTest>

class TasksTabTopViewTest : public TaskFilterFixture
{
protected:
    void SetUp() override
    {
        TaskFilterFixture::SetUp();
        bar = new TasksTabTopView(&window);
        bar->setGeometry(0, 0, 700, TasksTabTopView::kHeight);
        window.resize(700, 300);
        window.show();
    }
    QWidget window;
    TasksTabTopView *bar = nullptr;
};

TEST_F(TasksTabTopViewTest, LabelFollowsEnabledAndState)
{
    // The enabled flag wins over the state: both disabled cases expect the same text and colour,
    // whatever the state is.
    struct Case {
        bool enabled;
        int state;
        QString text;
        QColor color;
    } cases[] = {
        {true, 1, "Filtered", QColor(14, 126, 249)},
        {true, 0, "Filter", QColor(130, 133, 140)},
        {false, 1, "Filter inactive, grouping is activated", QColor(199, 200, 203)},
        {false, 0, "Filter inactive, grouping is activated", QColor(199, 200, 203)},
    };
    for (const Case &c : cases) {
        bar->buttonFilter()->setEnabled(c.enabled);
        bar->buttonFilter()->setState(c.state);
        EXPECT_EQ(bar->labelFilterDescription()->text(), c.text) << c.enabled << c.state;
        EXPECT_EQ(bar->labelFilterDescription()->palette().color(QPalette::WindowText), c.color);
        // Changing only the enabled flag also retitles.
        bar->buttonFilter()->setEnabled(!c.enabled);
        // The literal texts are checked above, so labelLook can supply the expected one here. What
        // counts is that the label was refreshed without a call to setState.
        EXPECT_EQ(bar->labelFilterDescription()->text(),
                  TasksTabTopView::labelLook(!c.enabled, c.state).text);
    }
}

TEST_F(TasksTabTopViewTest, ClearControlKeepsItsPlaceAndWidth)
{
    FilterButtonCancelView *cancel = bar->cancelFilterView();
    const int image = cancel->cancelImageView()->width();
    // Measured anew on each call, because both the bar and the control change size below.
    const auto rightInset = [&] { return bar->width() - (cancel->x() + cancel->width()); };
    EXPECT_EQ(rightInset(), 32);
    EXPECT_EQ(cancel->width(), image + 9 + cancel->textWidth());

    // A text wider than 172 points gives a 175-point text part.
    QString text = "Clear";
    // Growing the text to at least 300 puts it well past the limit whatever font is in use.
    while (QFontMetrics(cancel->cancelLabel()->font()).horizontalAdvance(text) < 300)
        text += " filter";
    cancel->cancelLabel()->setText(text);
    cancel->resize();
    EXPECT_EQ(cancel->width(), image + 9 + 175);
    EXPECT_EQ(cancel->cancelLabel()->x(), cancel->cancelImageView()->x() + image + 9);
    // Goes wider, narrower and wider again, so the control has to follow the edge in both
    // directions.
    for (int width : {900, 420, 640}) {
        bar->resize(width, bar->height());
        EXPECT_EQ(rightInset(), 32) << width;
        EXPECT_EQ(cancel->width(), image + 9 + 175);
    }
    // Without text: only the image.
    cancel->cancelLabel()->setText(QString());
    cancel->resize();
    // The gap of 9 goes together with the text.
    EXPECT_EQ(cancel->width(), image);
    EXPECT_EQ(rightInset(), 32);
}

TEST_F(TasksTabTopViewTest, ClickOnTheControlRunsItsAction)
{
    int runs = 0;
    bar->cancelFilterView()->setAction([&] { ++runs; });
    QTest::mouseClick(bar->cancelFilterView()->cancelLabel(), Qt::LeftButton);
    // The corner point hits the control itself and not its label, so both ways in are covered,
    // each running the action once.
    QTest::mouseClick(bar->cancelFilterView(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(runs, 2);
}

// The press that clears the filter goes no further: the views under it (up to
// the window, which would take it for a drag) never see it.
TEST_F(TasksTabTopViewTest, PressOnTheClearControlDoesNotPropagate)
{
    struct PressCounter : QObject {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonPress)
                ++presses;
            // Returning false lets the event go on, so the counter watches without changing the
            // delivery.
            return false;
        }
    } counter;
    bar->installEventFilter(&counter);
    window.installEventFilter(&counter);
    int runs = 0;
    bar->cancelFilterView()->setAction([&] { ++runs; });
    QTest::mouseClick(bar->cancelFilterView()->cancelLabel(), Qt::LeftButton);
    QTest::mouseClick(bar->cancelFilterView(), Qt::LeftButton, {}, QPoint(1, 1));
    // Proves that both presses arrived; otherwise a count of zero would also fit clicks that
    // missed.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(counter.presses, 0);
}

TEST_F(TasksTabTopViewTest, ClickOnTheLabelOpensThePopoverAsTheButtonDoes)
{
    bar->buttonFilter()->setTasksType(1);
    QTest::mouseClick(bar->labelFilterDescription(), Qt::LeftButton);
    EXPECT_TRUE(bar->buttonFilter()->isShowingPopover());
    bar->buttonFilter()->closePopover();
    QTest::qWait(5);
    // With the button disabled, a click on the label must not open the popover either.
    bar->buttonFilter()->setEnabled(false);
    QTest::mouseClick(bar->labelFilterDescription(), Qt::LeftButton);
    EXPECT_FALSE(bar->buttonFilter()->isShowingPopover());
}
