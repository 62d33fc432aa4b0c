#include "platform/Clock.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/DatePickerDelegate.h"
#include "uikit/popover/Popover.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Records the field's calls; opens the popover when allowed to.
class RecordingDelegate : public DatePickerDelegate {
public:
    bool allowOpen = true;
    std::optional<bool> shouldShow;
    QString title = QStringLiteral("Edit Due Date");
    QStringList calls;
    QDateTime doneCurrent, doneNew;
    int doneState = -1;

    void datePickerMouseDown(DatePicker *field) override
    {
        calls << QStringLiteral("mouseDown");
        field->setShowPopover(allowOpen);
    }
    void datePickerWillShowPopover(DatePicker *field) override
    {
        calls << QStringLiteral("willShow");
        field->controller()->titlePopover()->setText(title);
    }
    std::optional<bool> datePickerShouldShowPopover(DatePicker *) override { return shouldShow; }
    void datePickerClickButtonDone(DatePicker *field, const QDateTime &current, const QDateTime &newDate,
                                   int state) override
    {
        calls << QStringLiteral("done");
        doneCurrent = current;
        doneNew = newDate;
        doneState = state;
        field->hiddenDatePickerPopover();
        field->setDateValue(newDate);
    }
    void datePickerClickButtonClose(DatePicker *field) override
    {
        calls << QStringLiteral("close");
        field->hiddenDatePickerPopover();
    }
    void datePickerChangeStateCheckBox(QCheckBox *, DatePicker *) override { calls << QStringLiteral("check"); }
    void datePickerDidHide(DatePicker *) override { calls << QStringLiteral("didHide"); }
};

class DatePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setFixed(QDateTime(QDate(2026, 3, 17), QTime(10, 42, 37)));
        window = std::make_unique<QWidget>();
        window->resize(400, 600);
        field = new DatePicker(window.get());
        field->setGeometry(100, 300, 200, 22);
        field->setDelegatePicker(&delegate);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        Clock::reset();
    }
    DatePickerController *controller() const { return field->controller(); }

    std::unique_ptr<QWidget> window;
    DatePicker *field = nullptr;
    RecordingDelegate delegate;
};

} // namespace

TEST_F(DatePickerTest, TextForNoDateSomedayAndClock)
{
    field->setDateValue(QDateTime());
    EXPECT_EQ(field->text(), QStringLiteral("None"));
    field->setNoneString(QStringLiteral("No date"));
    field->setDateValue(QDateTime());
    EXPECT_EQ(field->text(), QStringLiteral("No date"));
    field->setNoneString(QString());
    field->setDateValue(QDateTime());
    EXPECT_EQ(field->text(), QStringLiteral("None"));

    const QDateTime date(QDate(2026, 3, 17), QTime(10, 42));
    field->setDateValue(date);
    field->setShowClock(false);
    EXPECT_EQ(field->text(), QStringLiteral("Mar 17, 2026"));
    EXPECT_EQ(field->datePickerElements(), DatePicker::ElementsDate);
    field->setShowClock(true);
    EXPECT_EQ(field->text(), QStringLiteral("Mar 17, 2026, 10:42 AM"));
    field->setDatePickerElements(238);
    EXPECT_EQ(field->text(), QStringLiteral("Mar 17, 2026"));

    field->setIsSomeday(true);
    EXPECT_EQ(field->text(), QStringLiteral("Someday"));
    EXPECT_TRUE(controller()->checkBox()->isChecked());
    field->setIsSomeday(false);
    EXPECT_FALSE(controller()->checkBox()->isChecked());
}

TEST_F(DatePickerTest, BoundsPullTheDateIn)
{
    const QDateTime date(QDate(2026, 3, 17), QTime(10, 0));
    field->setDateValue(date);
    field->setMinDate(date.addDays(1));
    EXPECT_EQ(field->dateValue(), date.addDays(1));
    field->setMaxDate(date);
    EXPECT_EQ(field->dateValue(), date);
    // A date set later is not compared with the bounds.
    field->setDateValue(date.addDays(-5));
    EXPECT_EQ(field->dateValue(), date.addDays(-5));
    // No date: a bound changes nothing.
    field->setDateValue(QDateTime());
    field->setMinDate(date.addDays(3));
    EXPECT_FALSE(field->dateValue().isValid());
    EXPECT_EQ(field->minDate(), date.addDays(3));
}

TEST_F(DatePickerTest, WithoutDelegateAClickOpensNothing)
{
    field->setDelegatePicker(nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_FALSE(field->isShowingPopover());
}

TEST_F(DatePickerTest, RefusedClickDoesNotOpen)
{
    delegate.allowOpen = false;
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("mouseDown")});
    EXPECT_FALSE(field->isShowingPopover());

    delegate.allowOpen = true;
    delegate.shouldShow = false;
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("willShow"));
    EXPECT_FALSE(field->isShowingPopover());
}

TEST_F(DatePickerTest, ClickOpensSecondClickCloses)
{
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("mouseDown"), QStringLiteral("willShow")}));
    ASSERT_TRUE(field->isShowingPopover());
    EXPECT_TRUE(field->popover()->isVisible());
    EXPECT_EQ(controller()->titlePopover()->text(), QStringLiteral("Edit Due Date"));

    field->showDatePicker(); // a second click
    EXPECT_FALSE(field->isShowingPopover());
    EXPECT_FALSE(field->popover()->isVisible());
    EXPECT_EQ(delegate.calls.mid(2), (QStringList{QStringLiteral("mouseDown"), QStringLiteral("didHide")}));
}

TEST_F(DatePickerTest, OpeningWithoutDateShowsNowInBothPickers)
{
    field->setDateValue(QDateTime());
    field->showDatePicker();
    ASSERT_TRUE(field->isShowingPopover());
    EXPECT_EQ(controller()->datePickerText()->dateTime().toString(Qt::ISODate).toStdString(),
              "2026-03-17T10:42:37");
    EXPECT_EQ(controller()->datePicker()->dateTime().date(), QDate(2026, 3, 17));
    EXPECT_EQ(field->text(), QStringLiteral("None"));
}

TEST_F(DatePickerTest, CheckBoxUnlinksAndDisablesPickers)
{
    field->setShowCheckBox(true);
    field->setIsSomeday(true); // ticks the box
    field->showDatePicker();
    ASSERT_TRUE(field->isShowingPopover());
    EXPECT_FALSE(controller()->datePickerText()->isEnabled());
    EXPECT_FALSE(controller()->datePicker()->isEnabled());
    EXPECT_FALSE(controller()->isLinked());

    // Done with the box on still reports the text picker's date, with state 1.
    const QDateTime typed(QDate(2026, 4, 2), QTime(9, 30));
    controller()->datePickerText()->setDateTime(typed);
    controller()->buttonDone()->click();
    EXPECT_EQ(delegate.doneNew, typed);
    EXPECT_EQ(delegate.doneState, 1);
    EXPECT_FALSE(field->isShowingPopover());

    // Unticking in an open popover links the pickers but leaves them disabled.
    field->showDatePicker();
    controller()->checkBox()->click();
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("check"));
    EXPECT_TRUE(controller()->isLinked());
    EXPECT_FALSE(controller()->datePickerText()->isEnabled());
    const QDateTime picked(QDate(2026, 5, 1), QTime(9, 30));
    controller()->datePickerText()->setDateTime(picked);
    EXPECT_EQ(controller()->datePicker()->dateTime().date(), picked.date());
}

TEST_F(DatePickerTest, CancelAsksTheDelegate)
{
    field->showDatePicker();
    controller()->buttonCancel()->click();
    EXPECT_EQ(delegate.calls.mid(2), (QStringList{QStringLiteral("close"), QStringLiteral("didHide")}));
    EXPECT_FALSE(field->isShowingPopover());
}

TEST_F(DatePickerTest, LayoutOfThePopover)
{
    const QSize without = controller()->layoutContent(false);
    const QSize with = controller()->layoutContent(true);
    EXPECT_EQ(with.height() - without.height(), 30);
    EXPECT_GE(with.width(), 180);
    EXPECT_EQ(controller()->buttonCancel()->geometry().topLeft(), QPoint(2, 5));
    EXPECT_EQ(controller()->buttonDone()->geometry().right(), with.width() - 3);
    EXPECT_EQ(controller()->datePickerText()->geometry(), QRect(10, 25, with.width() - 20, 30));
    EXPECT_EQ(controller()->datePicker()->y(), 65);

    // Buttons that leave 40 points or less leave no title.
    DatePickerController::setButtonTitleFor(controller()->buttonCancel(), QString(40, QLatin1Char('W')));
    controller()->layoutContent(false);
    EXPECT_EQ(controller()->titlePopover()->size(), QSize(0, 0));
}

TEST_F(DatePickerTest, FocusOnlyWhenTheDelegateRefusesTheOpening)
{
    window->activateWindow();
    field->setFocus();
    EXPECT_FALSE(field->hasFocus());
}
