/*
 * Drives a date field through clicks, keys and direct calls, and checks its text, its date and its
 * popover. A recording delegate stands between field and test: it grants or refuses each opening,
 * closes the popover on Done and Cancel, and logs the calls so that their order can be compared.
 * The first fixture pins the clock and builds a window holding the field; a second one adds
 * neighbours in the tab order and an active window, because typing depends on keyboard focus. The
 * parsing of typed dates is also checked alone, with no widget.
 */
#include "uikit/controls/DatePicker.h"
#include "platform/Clock.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/DatePickerDelegate.h"
#include "uikit/controls/DateText.h"
#include "uikit/popover/Popover.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Records the field's calls; opens the popover when allowed to.
class RecordingDelegate : public DatePickerDelegate
{
public:
    // Passed to the field during its mouse-down call; false stops the opening before
    // datePickerWillShowPopover is reached.
    bool allowOpen = true;
    // Has three meanings. Empty gives no answer, so the popover opens and the field refuses
    // keyboard focus; false keeps the popover shut and lets the field be typed into.
    std::optional<bool> shouldShow;
    QString title = QStringLiteral("Edit Due Date");
    QStringList calls;
    QDateTime doneCurrent, doneNew;
    // Starts at a value that is neither 0 nor 1, so a Done that never arrived cannot pass for an
    // unticked or ticked box.
    int doneState = -1;

    // The answer has to be given inside this call, since the field goes on to open or stay shut
    // according to what setShowPopover was told.
    void datePickerMouseDown(DatePicker *field) override
    {
        calls << QStringLiteral("mouseDown");
        field->setShowPopover(allowOpen);
    }
    // Sets the title at each opening, so a title given to the field earlier is replaced by this
    // one once the popover shows.
    void datePickerWillShowPopover(DatePicker *field) override
    {
        calls << QStringLiteral("willShow");
        field->controller()->titlePopover()->setText(title);
    }
    std::optional<bool> datePickerShouldShowPopover(DatePicker *) override { return shouldShow; }
    // Hides the popover first and then stores the new date in the field. Tests that loop over
    // several cases rely on this: the next opening starts from the date the last Done gave, unless
    // the test sets another.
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
    // Cancel by itself leaves the popover open. The delegate has to hide it, which is why
    // "didHide" follows "close" in the log.
    void datePickerClickButtonClose(DatePicker *field) override
    {
        calls << QStringLiteral("close");
        field->hiddenDatePickerPopover();
    }
    void datePickerChangeStateCheckBox(QCheckBox *, DatePicker *) override
    {
        calls << QStringLiteral("check");
    }
    void datePickerDidHide(DatePicker *) override { calls << QStringLiteral("didHide"); }
};

// Holds a visible window with one field in it and the delegate attached. No date is set here, so
// each test sets what it needs.
class DatePickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pins "now" to a time with odd seconds, so a picker that dropped or rounded them would be
        // noticed. The setting outlives a test, hence the reset in TearDown.
        Clock::setFixed(QDateTime(QDate(2026, 3, 17), QTime(10, 42, 37)));
        window = std::make_unique<QWidget>();
        window->resize(400, 600);
        // The window owns the field as its Qt parent. The raw pointer is valid until
        // window.reset() and must not be deleted by hand.
        field = new DatePicker(window.get());
        field->setGeometry(100, 300, 200, 22);
        field->setDelegatePicker(&delegate);
        window->show();
    }
    void TearDown() override
    {
        // Destroys the field while its delegate still exists. Left to the fixture's destructor,
        // the delegate would go first, because members are destroyed in reverse order of
        // declaration, and the field would hold a dangling pointer.
        window.reset();
        Clock::reset();
    }
    // The first call creates the controller if nothing has needed it yet, so even a check that
    // merely reads through this helper can bring the popover's contents into being.
    DatePickerController *controller() const { return field->controller(); }

    std::unique_ptr<QWidget> window;
    DatePicker *field = nullptr;
    RecordingDelegate delegate;
};

} // namespace

// The date is set again after each change of the none string, so the test does not claim that the
// string alone refreshes the text.
TEST_F(DatePickerTest, TextForNoDateSomedayAndClock)
{
    field->setDateValue(QDateTime());
    EXPECT_EQ(field->text(), QStringLiteral("None"));
    field->setNoneString(QStringLiteral("No date"));
    field->setDateValue(QDateTime());
    EXPECT_EQ(field->text(), QStringLiteral("No date"));
    // A null string does not blank the field; the text falls back to the built-in "None".
    field->setNoneString(QString());
    field->setDateValue(QDateTime());
    EXPECT_EQ(field->text(), QStringLiteral("None"));

    const QDateTime date(QDate(2026, 3, 17), QTime(10, 42));
    field->setDateValue(date);
    field->setShowClock(false);
    EXPECT_EQ(field->text(), QStringLiteral("Mar 17, 2026"));
    // setShowClock and the picker elements are one setting seen from two sides: turning the clock
    // off leaves the date elements alone.
    EXPECT_EQ(field->datePickerElements(), DatePicker::ElementsDate);
    field->setShowClock(true);
    EXPECT_EQ(field->text(), QStringLiteral("Mar 17, 2026, 10:42 AM"));
    // The clock was on just before, so the elements value by itself is enough to take the time out
    // of the text.
    field->setDatePickerElements(238);
    EXPECT_EQ(field->text(), QStringLiteral("Mar 17, 2026"));

    // Someday outranks a valid date in the text, and the popover's check box follows the flag in
    // both directions.
    field->setIsSomeday(true);
    EXPECT_EQ(field->text(), QStringLiteral("Someday"));
    EXPECT_TRUE(controller()->checkBox()->isChecked());
    field->setIsSomeday(false);
    EXPECT_FALSE(controller()->checkBox()->isChecked());
}

// Setting a bound corrects the current date at once. With Mar 17 in the field, a minimum of Mar 18
// moves it to Mar 18; a maximum of Mar 17 then pulls it back to Mar 17, although that is below the
// minimum. The bound set last wins.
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

// Covers two refusals at different stages. Refused at mouse-down, the log ends there. Refused
// through shouldShow, "willShow" is still logged, so that call is no promise that the popover will
// appear.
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
    // Skips the two entries of the opening. The delegate gets its mouse-down call for the closing
    // click as well, before the popover goes.
    EXPECT_EQ(delegate.calls.mid(2), (QStringList{QStringLiteral("mouseDown"), QStringLiteral("didHide")}));
}

// Without a date the pickers start from the pinned time, seconds included, but this is just a
// proposal: the field keeps having no date and still reads "None".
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

// A ticked box cuts the link between the text entry and the calendar and disables both; unticking
// restores the link. The test opens the popover twice to see each state.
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
    // A disabled widget refuses the user's input but not calls from code, so the date can still be
    // put in here.
    controller()->datePickerText()->setDateTime(typed);
    controller()->buttonDone()->click();
    EXPECT_EQ(delegate.doneNew, typed);
    EXPECT_EQ(delegate.doneState, 1);
    EXPECT_FALSE(field->isShowingPopover());

    // Unticking in an open popover links the pickers but leaves them disabled.
    field->showDatePicker();
    // click() toggles the box as a user would, so the delegate is told too; the box was still
    // ticked from the first opening.
    controller()->checkBox()->click();
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("check"));
    EXPECT_TRUE(controller()->isLinked());
    EXPECT_FALSE(controller()->datePickerText()->isEnabled());
    const QDateTime picked(QDate(2026, 5, 1), QTime(9, 30));
    controller()->datePickerText()->setDateTime(picked);
    // With the link back, a date placed in the text entry must reach the calendar.
    EXPECT_EQ(controller()->datePicker()->dateTime().date(), picked.date());
}

// A date typed into the popover past its bound stays as typed, marked, with
// the allowed bound named where the title was; the calendar and Done take
// the nearest allowed date, never another one made of the typed digits.
TEST_F(DatePickerTest, ATypedDatePastItsBoundIsKeptMarkedAndDoneTakesTheBound)
{
    struct Case {
        const char *typed;
        QDate shown;      // in the text entry
        bool marked;      // refused: red border and message
        const char *note; // the message in the title's place
        QDate chosen;     // the calendar's and Done's
    };
    // The allowed range is Nov 10 to Dec 16. For 1/20/2027 the entry keeps that date, the message
    // names 12/16/2026, and calendar and Done both give Dec 16. The row 12/12/2026 follows refused
    // ones to show that the mark and the message go away again.
    const Case cases[] = {
        {"12/17/2026", QDate(2026, 12, 17), true, "Latest: 12/16/2026", QDate(2026, 12, 16)},
        {"1/20/2027", QDate(2027, 1, 20), true, "Latest: 12/16/2026", QDate(2026, 12, 16)},
        {"11/2/2026", QDate(2026, 11, 2), true, "Earliest: 11/10/2026", QDate(2026, 11, 10)},
        {"12/12/2026", QDate(2026, 12, 12), false, "", QDate(2026, 12, 12)},
    };
    field->setShowClock(false);
    // Dec 1 lies inside both bounds set next, so neither of them moves the starting date.
    field->setDateValue(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    field->setMinDate(QDateTime(QDate(2026, 11, 10), QTime(0, 0)));
    field->setMaxDate(QDateTime(QDate(2026, 12, 16), QTime(0, 0)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        field->showDatePicker();
        ASSERT_TRUE(field->isShowingPopover());
        QDateTimeEdit *text = controller()->datePickerText();
        // What the entry reads from the typed text.
        text->setDate(QDate::fromString(QString::fromLatin1(c.typed), QStringLiteral("M/d/yyyy")));
        // The entry has to hold the refused date itself. Were the bound set as the edit's own
        // maximum, Qt would clamp 12/17 to 12/16 and there would be nothing left to mark.
        EXPECT_EQ(text->date(), c.shown);
        EXPECT_EQ(controller()->isOutOfRange(), c.marked);
        EXPECT_EQ(text->property("outOfRange").toBool(), c.marked);
        // Message and title share one place, so exactly one of them may show. This must be checked
        // before Done, as isVisible() is false for anything inside a hidden popover.
        EXPECT_EQ(controller()->labelRange()->isVisible(), c.marked);
        EXPECT_EQ(controller()->titlePopover()->isVisible(), !c.marked);
        if (c.marked)
            EXPECT_EQ(controller()->labelRange()->text(), QString::fromLatin1(c.note));
        EXPECT_EQ(controller()->datePicker()->dateTime().date(), c.chosen);
        controller()->buttonDone()->click();
        EXPECT_EQ(delegate.doneNew.date(), c.chosen);
        EXPECT_FALSE(field->isShowingPopover());
    }
}

TEST_F(DatePickerTest, CancelAsksTheDelegate)
{
    field->showDatePicker();
    controller()->buttonCancel()->click();
    EXPECT_EQ(delegate.calls.mid(2), (QStringList{QStringLiteral("close"), QStringLiteral("didHide")}));
    EXPECT_FALSE(field->isShowingPopover());
}

// layoutContent places the widgets and returns the content size; its argument says whether the
// check box row is included, which adds 30 to the height.
TEST_F(DatePickerTest, LayoutOfThePopover)
{
    const QSize without = controller()->layoutContent(false);
    const QSize with = controller()->layoutContent(true);
    EXPECT_EQ(with.height() - without.height(), 30);
    EXPECT_GE(with.width(), 180);
    EXPECT_EQ(controller()->buttonCancel()->geometry().topLeft(), QPoint(2, 5));
    // QRect::right() is the last column inside the rectangle, x + width - 1. Ending at width - 3
    // therefore leaves two free columns, matching the Cancel button's x of 2.
    EXPECT_EQ(controller()->buttonDone()->geometry().right(), with.width() - 3);
    // Ten points stay free on each side. The entry ends at 25 + 30 = 55, so the calendar at 65
    // leaves a gap of ten below it.
    EXPECT_EQ(controller()->datePickerText()->geometry(), QRect(10, 25, with.width() - 20, 30));
    EXPECT_EQ(controller()->datePicker()->y(), 65);

    // Buttons that leave 40 points or less leave no title.
    DatePickerController::setButtonTitleFor(controller()->buttonCancel(), QString(40, QLatin1Char('W')));
    // The title's room depends on the button widths, so the layout has to run again after a
    // button's text changes.
    controller()->layoutContent(false);
    EXPECT_EQ(controller()->titlePopover()->size(), QSize(0, 0));
}

// The delegate's shouldShow is empty here, so the field keeps refusing focus even when asked
// directly. TypedDateTest sets it to false and gets the opposite.
TEST_F(DatePickerTest, FocusOnlyWhenTheDelegateRefusesTheOpening)
{
    window->activateWindow();
    field->setFocus();
    EXPECT_FALSE(field->hasFocus());
}

// Uses the field through its base interface, then reads the results from the field and the
// popover, so both views must share one state. The check box travels as an int here, 1 for ticked
// and 0 for not.
TEST_F(DatePickerTest, TheTaskCopyDrivesItThroughTheDateFieldInterface)
{
    TaskDateField *asField = field;
    field->setTypePicker(DatePicker::DueDate);
    EXPECT_EQ(asField->typePicker(), TaskDateField::DueDate);
    asField->setPopoverTitle(QStringLiteral("Edit Due Date"));
    asField->setCheckBoxTitle(QStringLiteral("Due Someday"));
    asField->setCheckBoxState(1);
    asField->setShowCheckBox(true);
    asField->setShowClock(false);
    EXPECT_EQ(controller()->titlePopover()->text(), QStringLiteral("Edit Due Date"));
    EXPECT_EQ(controller()->checkBox()->text(), QStringLiteral("Due Someday"));
    EXPECT_TRUE(controller()->checkBox()->isChecked());
    EXPECT_EQ(asField->checkBoxState(), 1);
    EXPECT_TRUE(field->showCheckBox());
    EXPECT_EQ(field->datePickerElements(), DatePicker::ElementsDate);
    asField->setShowPopover(true);
    field->showDatePickerPopover();
    EXPECT_TRUE(field->isShowingPopover());
    asField->hiddenDatePickerPopover();
    EXPECT_FALSE(field->isShowingPopover());
    asField->setCheckBoxState(0);
    EXPECT_EQ(asField->checkBoxState(), 0);
}

// parse() takes the text, whether a time may be read from it, and a reference date whose time of
// day fills in for one that is absent or not wanted.
TEST(DateTextTest, ReadsTypedDates)
{
    const QDateTime reference(QDate(2026, 3, 17), QTime(10, 42));
    struct Case {
        const char *typed;
        bool withTime;
        QDateTime expected;
    };
    // An invalid date-time is the answer for text that cannot be read. Two invalid values compare
    // equal, so the same EXPECT_EQ serves for these rows.
    const QDateTime none;
    // "4/2/26" means 2026, not 1926. Feb 30 is refused rather than rolled over into March, and an
    // impossible time such as 25:99 spoils the whole text instead of falling back to the
    // reference's 10:42.
    const Case cases[] = {
        {"Apr 2, 2026", false, QDateTime(QDate(2026, 4, 2), QTime(10, 42))},
        {"  Apr  2, 2026 ", true, QDateTime(QDate(2026, 4, 2), QTime(10, 42))},
        {"4/2/2026", false, QDateTime(QDate(2026, 4, 2), QTime(10, 42))},
        {"4/2/26", false, QDateTime(QDate(2026, 4, 2), QTime(10, 42))},
        {"2026-04-02", false, QDateTime(QDate(2026, 4, 2), QTime(10, 42))},
        {"Apr 2, 2026, 9:30 AM", true, QDateTime(QDate(2026, 4, 2), QTime(9, 30))},
        {"Apr 2, 2026 9:30 PM", true, QDateTime(QDate(2026, 4, 2), QTime(21, 30))},
        {"4/2/2026 14:05", true, QDateTime(QDate(2026, 4, 2), QTime(14, 5))},
        // A time typed into a field without a clock is not taken.
        {"Apr 2, 2026, 9:30 AM", false, QDateTime(QDate(2026, 4, 2), QTime(10, 42))},
        {"", true, none},
        {"Feb 30, 2026", true, none},
        {"13/40/2026", false, none},
        {"tomorrow", true, none},
        {"Apr 2, 2026, 25:99", true, none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(DateText::parse(QString::fromUtf8(c.typed), c.withTime, reference), c.expected);
    }
    // Without a reference the time is midnight.
    EXPECT_EQ(DateText::parse(QStringLiteral("Apr 2, 2026"), true, QDateTime()),
              QDateTime(QDate(2026, 4, 2), QTime(0, 0)));
}

// --- Typing the date -----------------------------------------------------------

namespace
{

// A form with a line before and after the field, its window active.
class TypedDateTest : public DatePickerTest
{
protected:
    void SetUp() override
    {
        // Has to run first, since it makes the window and the field that everything below attaches
        // to.
        DatePickerTest::SetUp();
        before = new QLineEdit(window.get());
        before->setGeometry(100, 260, 200, 22);
        after = new QLineEdit(window.get());
        after->setGeometry(100, 340, 200, 22);
        // Both lines are created after the field, so Qt's default order, which is that of
        // creation, would put the field first. These two calls place it in the middle.
        QWidget::setTabOrder(before, field);
        QWidget::setTabOrder(field, after);
        // Children added to a window that is already visible stay hidden until shown, and a hidden
        // widget cannot take focus.
        before->show();
        after->show();
        field->setShowClock(true);
        field->setDateValue(QDateTime(QDate(2026, 3, 17), QTime(10, 42)));
        // Connected after the starting date is set, so the list begins empty. The lambda captures
        // the fixture, and the connection ends when TearDown destroys the field.
        QObject::connect(field, &DatePicker::dateValueEdited, [this](const QDateTime &d) { edited << d; });
        window->activateWindow();
        // Focus events reach widgets in an active window. A failed ASSERT here makes gtest skip
        // the test body, so it does not go on to fail for a misleading reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        before->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(before->hasFocus());
        // From here on the delegate lets the field take focus.
        delegate.shouldShow = false;
    }
    // Selects the old text first so that the keys replace it. Return is sent afterwards by
    // default; a key of 0 sends none and leaves the typed text pending.
    void type(const QString &text, int key = Qt::Key_Return)
    {
        field->editor()->selectAll();
        QTest::keyClicks(field->editor(), text);
        if (key)
            QTest::keyClick(field->editor(), Qt::Key(key));
    }
    QLineEdit *before = nullptr;
    QLineEdit *after = nullptr;
    QList<QDateTime> edited;
};

} // namespace

// Return applies the date but does not end the editing. The change must be signalled exactly once
// and also reach the popover's entry, though the popover stays closed.
TEST_F(TypedDateTest, TabReachesTheFieldAndATypedDateApplies)
{
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(field->isEditing());
    EXPECT_TRUE(field->editor()->hasFocus());
    EXPECT_EQ(field->editor()->text(), QStringLiteral("Mar 17, 2026, 10:42 AM"));

    type(QStringLiteral("Apr 2, 2026, 9:30 AM"));
    const QDateTime typed(QDate(2026, 4, 2), QTime(9, 30));
    EXPECT_EQ(field->dateValue(), typed);
    EXPECT_EQ(field->text(), QStringLiteral("Apr 2, 2026, 9:30 AM"));
    EXPECT_EQ(controller()->datePickerText()->dateTime(), typed);
    EXPECT_EQ(edited, QList<QDateTime>{typed});
    EXPECT_TRUE(field->isEditing());
    EXPECT_FALSE(field->isShowingPopover());
}

// Text that gives no date is replaced by the text of the date still held, with no signal sent, so
// the user always sees what the field really contains.
TEST_F(TypedDateTest, TextThatIsNoDateEmptyOrEscapedKeepsTheDate)
{
    const QDateTime date = field->dateValue();
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(field->isEditing());
    for (const QString &text :
         {QStringLiteral("next week"), QStringLiteral(""), QStringLiteral("Feb 30, 2026")}) {
        SCOPED_TRACE(text.toStdString());
        type(text);
        EXPECT_EQ(field->dateValue(), date);
        EXPECT_EQ(field->editor()->text(), QStringLiteral("Mar 17, 2026, 10:42 AM"));
    }
    type(QStringLiteral("Apr 2, 2026"), Qt::Key_Escape);
    EXPECT_EQ(field->editor()->text(), QStringLiteral("Mar 17, 2026, 10:42 AM"));
    // Leaving after Escape applies nothing.
    after->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->dateValue(), date);
    EXPECT_TRUE(edited.isEmpty());
}

// Typed dates are held to the bounds, unlike dates given to setDateValue. Feb 14 is before the
// minimum of Mar 1, so the field takes the minimum whole, its midnight included, rather than Mar 1
// at the former 10:42.
TEST_F(TypedDateTest, LeavingTheFieldAppliesTheDateWithinTheBounds)
{
    field->setMinDate(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    field->setShowClock(false);
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(field->isEditing());
    type(QStringLiteral("2/14/2026"), 0);
    // Another window taking the focus for a while ends nothing.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(field->editor(), &away);
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->editor()->text(), QStringLiteral("2/14/2026"));
    QTest::keyClick(field->editor(), Qt::Key_Tab);
    EXPECT_FALSE(field->isEditing());
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(field->dateValue(), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    EXPECT_EQ(field->text(), QStringLiteral("Mar 1, 2026"));

    // Shift+Tab from the editor leaves the field backwards.
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(field->isEditing());
    // Qt reports Shift+Tab as Key_Backtab, so a plain Key_Tab with the modifier would not stand
    // for the same key press.
    QTest::keyClick(field->editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    EXPECT_FALSE(field->isEditing());
}

// With Someday set the editor starts empty instead of offering the word as text to edit. Applying
// a typed date then clears the flag and unticks the popover's box.
TEST_F(TypedDateTest, ATypedDateEndsSomedayAndADateSetWhileEditingShows)
{
    field->setIsSomeday(true);
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(field->isEditing());
    EXPECT_TRUE(field->editor()->text().isEmpty());
    // The editor shows dates the editor's owner sets until the user types.
    field->setIsSomeday(false);
    field->setDateValue(QDateTime(QDate(2026, 5, 5), QTime(8, 0)));
    EXPECT_EQ(field->editor()->text(), QStringLiteral("May 5, 2026, 8:00 AM"));
    field->setIsSomeday(true);
    type(QStringLiteral("May 6, 2026, 8:00 AM"));
    EXPECT_FALSE(field->isSomeday());
    EXPECT_FALSE(controller()->checkBox()->isChecked());
    EXPECT_EQ(field->dateValue(), QDateTime(QDate(2026, 5, 6), QTime(8, 0)));
}

// The delegate allows the mouse-down but answers false to showing the popover, and the click then
// turns into typing.
TEST_F(TypedDateTest, AClickThatOpensNothingStartsTyping)
{
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_FALSE(field->isShowingPopover());
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(field->editor()->hasFocus());
}

TEST_F(TypedDateTest, FieldsThatRefuseFocusPassTabOn)
{
    // A delegate without an answer: the popover field is skipped by Tab.
    delegate.shouldShow.reset();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_FALSE(field->isEditing());
    EXPECT_TRUE(after->hasFocus());
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_FALSE(field->isEditing());
    // The last click opened the popover, as no refusal was in force, so it is closed before the
    // window is torn down.
    field->hiddenDatePickerPopover();
}

// The popover and its calendar are made only when first needed (a panel
// with a date field most users never open should not pay for them); what
// the field was given before shows in them as if they had been there.
TEST_F(DatePickerTest, ThePopoverIsMadeWhenFirstNeededWithAllTheFieldWasGiven)
{
    const QDateTime min(QDate(2026, 3, 1), QTime(0, 0));
    const QDateTime max(QDate(2026, 4, 30), QTime(0, 0));
    const QDateTime day(QDate(2026, 3, 20), QTime(0, 0));
    field->setDatePickerElements(DatePicker::ElementsDate);
    field->setMinDate(min);
    field->setMaxDate(max);
    field->setDateValue(day);
    field->setPopoverTitle(QStringLiteral("Birthday"));
    field->setCheckBoxTitle(QStringLiteral("Someday"));
    field->setCheckBoxState(1);
    // The state has to be answered from the field's own memory here; the next line checks that
    // asking for it created no controller.
    EXPECT_EQ(field->checkBoxState(), 1);
    EXPECT_EQ(window->findChild<DatePickerController *>(), nullptr);
    // This is the first need, and it makes the controller. The checks below then look for each
    // value given above.
    DatePickerController *made = controller();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->titlePopover()->text(), QStringLiteral("Birthday"));
    EXPECT_EQ(made->checkBox()->text(), QStringLiteral("Someday"));
    EXPECT_TRUE(made->checkBox()->isChecked());
    EXPECT_EQ(made->datePicker()->dateTime().date(), day.date());
    EXPECT_FALSE(made->datePicker()->showsTime());
    // Feb 1 is before the minimum of Mar 1, so the chosen date comes out as Mar 1: a bound set
    // before the popover existed still applies.
    made->setPickersDate(QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    EXPECT_EQ(made->chosenDateTime().date(), min.date()) << "the minimum holds";
    // The user's tick in the popover is the field's state from then on.
    made->checkBox()->setChecked(false);
    EXPECT_EQ(field->checkBoxState(), 0);
    // Later calls must return the same object; a new one would lose the tick just removed.
    EXPECT_EQ(controller(), made);
}

// The pop-over's entry with a clock: a typed AM or PM is the half of the day
// Done gives, whichever section the typing began in.
TEST_F(DatePickerTest, TypedAmOrPmInThePopoverEntryIsWhatDoneGives)
{
    struct Case {
        const char *typed;
        QTime was;
        QDateTimeEdit::Section from; // NoSection: the whole entry selected
        QDateTime chosen;
    };
    const QDate day(2026, 12, 16);
    // At 15:00, typing "8:30 AM" must give 8:30 and not 20:30, and "12:15 AM" is a quarter past
    // midnight. A lone "A" turns 15:00 into 3:00 and a lone "p" turns it back; "x" fits neither
    // half and changes nothing.
    const Case cases[] = {
        {"12/17/2026 9:00 AM", QTime(15, 0), QDateTimeEdit::NoSection,
         QDateTime(QDate(2026, 12, 17), QTime(9, 0))},
        {"8:30 AM", QTime(15, 0), QDateTimeEdit::HourSection, QDateTime(day, QTime(8, 30))},
        {"8:30 am", QTime(15, 0), QDateTimeEdit::HourSection, QDateTime(day, QTime(8, 30))},
        {"8:30 PM", QTime(7, 0), QDateTimeEdit::HourSection, QDateTime(day, QTime(20, 30))},
        {"12:15 AM", QTime(12, 15), QDateTimeEdit::HourSection, QDateTime(day, QTime(0, 15))},
        {"A", QTime(15, 0), QDateTimeEdit::AmPmSection, QDateTime(day, QTime(3, 0))},
        {"p", QTime(3, 0), QDateTimeEdit::AmPmSection, QDateTime(day, QTime(15, 0))},
        {"x", QTime(15, 0), QDateTimeEdit::AmPmSection, QDateTime(day, QTime(15, 0))},
    };
    field->setShowClock(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Set afresh in each pass, because the previous Done has stored its own result in the
        // field.
        field->setDateValue(QDateTime(day, c.was));
        field->showDatePicker();
        ASSERT_TRUE(field->isShowingPopover());
        QDateTimeEdit *text = controller()->datePickerText();
        ASSERT_EQ(text->dateTime(), QDateTime(day, c.was));
        text->setFocus();
        // The two ways in differ: selecting everything replaces date and time together, while a
        // selected section starts the typing there and leaves the date alone.
        if (c.from == QDateTimeEdit::NoSection)
            text->selectAll();
        else
            text->setSelectedSection(c.from);
        QTest::keyClicks(text, QString::fromLatin1(c.typed));
        QTest::keyClick(text, Qt::Key_Tab);
        EXPECT_EQ(text->dateTime(), c.chosen);
        controller()->buttonDone()->click();
        EXPECT_EQ(delegate.doneNew, c.chosen);
        EXPECT_FALSE(field->isShowingPopover());
    }

    // The clock under the calendar takes the letter too.
    field->setDateValue(QDateTime(day, QTime(21, 0)));
    field->showDatePicker();
    ASSERT_TRUE(field->isShowingPopover());
    // Types on the calendar's side this time: 21:00 becomes 9:00 on the same day, and Done must
    // report it just as if it had come from the text entry.
    QDateTimeEdit *clock = controller()->datePicker()->clock();
    clock->setFocus();
    clock->setSelectedSection(QDateTimeEdit::AmPmSection);
    QTest::keyClicks(clock, QStringLiteral("AM"));
    EXPECT_EQ(clock->time(), QTime(9, 0));
    controller()->buttonDone()->click();
    EXPECT_EQ(delegate.doneNew, QDateTime(day, QTime(9, 0)));
}
