/*
 * Drives the real picker widget with simulated mouse and key events and checks that widget and
 * model stay in step in both directions. Changes made on the model have to appear in the pop-up,
 * the grid and the interval field, while clicks and typing have to end up in the rule handed back
 * by OK. The picker must be shown before it is clicked, and pending events are processed before
 * sizes or cells are read. Qt requires a QApplication to exist before the fixture creates the
 * picker.
 */
#include "platform/Clock.h"
#include "recurrence/widgets/FrequencyPopUp.h"
#include "recurrence/RRule.h"
#include "recurrence/widgets/RepeatCalendar.h"
#include "recurrence/widgets/RepeatCalendarItem.h"
#include "recurrence/widgets/RepeatPicker.h"
#include "uikit/fields/Label.h"
#include "uikit/fields/QMButton.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// Holds the widget and listens to the callbacks of its model, so tests see the same text the
// picker's owner would receive.
class RepeatPickerView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fonts are registered before the picker is built, so its controls can find them from the
        // start.
        QMFont::registerFonts();
        Clock::setFixed(QDateTime(QDate(2024, 3, 13), QTime(9, 0))); // a Wednesday
        picker = std::make_unique<RepeatPicker>();
        picker->model().customRepeatChanged = [this](const QString &text) { handedBack << text; };
        picker->model().customRepeatCancel = [this] { ++cancelled; };
    }
    void TearDown() override { Clock::reset(); }

    // Writes the picker as a PNG when QM_SNAPSHOT_DIR is set, for looking at.
    void snapshot(const char *name)
    {
        const QByteArray dir = qgetenv("QM_SNAPSHOT_DIR");
        // The picker is painted even when no directory is set, so each call also checks that it
        // can be rendered.
        const QPixmap image = picker->grab();
        EXPECT_FALSE(image.isNull());
        if (!dir.isEmpty())
            image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/repeat-picker-") + QLatin1String(name) +
                       QStringLiteral(".png"));
    }

    std::unique_ptr<RepeatPicker> picker;
    QStringList handedBack;
    int cancelled = 0;
};
} // namespace

TEST_F(RepeatPickerView, ShowsEachFrequency)
{
    // isVisible answers true for a child only when its window is shown, so the grid checks below
    // depend on this call.
    picker->show();
    struct {
        int position;
        QSize grid;
        const char *name;
    } cases[] = {{1, {254, 32}, "weekly"},
                 {2, {254, 177}, "monthly"},
                 {3, {146, 107}, "yearly"},
                 {0, {0, 0}, "daily"}};
    for (const auto &c : cases) {
        picker->model().frequencyChanged(c.position);
        // Lets queued layout and update events run; without it the sizes below could still be
        // those of the previous case.
        QCoreApplication::processEvents();
        EXPECT_EQ(picker->popupFrequency()->indexOfSelectedItem(), c.position);
        EXPECT_EQ(picker->repearCalendar()->isVisible(), c.position != 0);
        // Daily hides the grid, so its size is compared only for the other positions.
        if (c.position != 0) {
            EXPECT_EQ(picker->repearCalendar()->size(), c.grid);
        }
        // The cells are rebuilt for each frequency and have to match the model's count, also when
        // the grid is hidden.
        EXPECT_EQ(picker->repearCalendar()->items().size(), picker->model().grid().itemsCount());
        snapshot(c.name);
    }
    EXPECT_EQ(picker->popupFrequency()->items().first(), QStringLiteral("Daily"));
}

TEST_F(RepeatPickerView, ClicksOnCellsEditTheRule)
{
    picker->show();
    picker->model().setRepeatString(QStringLiteral("RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH"));
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->textFieldEvery()->text(), QStringLiteral("2"));
    // Cell 5 is Friday because the grid starts with Monday as 1.
    RepeatCalendarItem *friday = picker->repearCalendar()->item(5);
    ASSERT_TRUE(friday);
    EXPECT_EQ(friday->title(), QStringLiteral("FR"));
    QTest::mouseClick(friday, Qt::LeftButton);
    EXPECT_TRUE(friday->isSelected());
    QTest::mouseClick(picker->repearCalendar()->item(1), Qt::LeftButton); // Monday off
    snapshot("weekly-edited");
    QTest::mouseClick(picker->buttonOK(), Qt::LeftButton);
    ASSERT_EQ(handedBack.size(), 1);
    const auto rule = RRule::parseRRuleText(handedBack.first());
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->interval, 2);
    // Monday and Thursday were loaded, Friday was added and Monday removed, so Thursday and Friday
    // remain.
    EXPECT_EQ(rule->byweekday, (QList<int>{Weekday::Thursday, Weekday::Friday}));
}

TEST_F(RepeatPickerView, TypedIntervalReachesTheRuleOnOk)
{
    picker->show();
    picker->model().frequencyChanged(2);
    picker->textFieldEvery()->setFocus();
    // The field already shows 1. Selecting it makes the typed 3 replace that digit instead of
    // joining it.
    picker->textFieldEvery()->selectAll();
    QTest::keyClicks(picker->textFieldEvery(), QStringLiteral("3"));
    QTest::mouseClick(picker->buttonOK(), Qt::LeftButton);
    ASSERT_EQ(handedBack.size(), 1);
    // The semicolons on both sides keep an interval such as 30 or 13 from matching.
    EXPECT_TRUE(handedBack.first().contains(QLatin1String(";INTERVAL=3;")));
}

TEST_F(RepeatPickerView, CancelAndHiddenPickerDoNothingToTheRule)
{
    picker->okClick(); // not shown: nothing
    EXPECT_TRUE(handedBack.isEmpty());
    picker->show();
    const QString before = picker->model().stringRule();
    QTest::mouseClick(picker->buttonCancel(), Qt::LeftButton);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(handedBack.isEmpty());
    EXPECT_EQ(picker->model().stringRule(), before);
    EXPECT_FALSE(picker->isVisible()); // a picker that is its own window closes
}

// The frequency pop-up takes the keyboard: Shift+Tab from "Every" reaches it,
// and the arrow keys open its menu, where Return chooses; a click opens the
// menu too and the press goes no further than the control.
TEST_F(RepeatPickerView, FrequencyIsReachedByTabAndOpensByKeyAndClick)
{
    picker->show();
    // Keyboard focus only takes effect in the active window, so the Tab step needs the picker to
    // be active.
    QApplication::setActiveWindow(picker.get());
    FrequencyPopUp *frequency = picker->popupFrequency();
    ASSERT_GE(frequency->items().size(), 2);
    picker->model().frequencyChanged(0);
    // Starts the pop-up at item 0, so that a single Down in its menu lands on item 1.
    frequency->selectItem(0);
    picker->textFieldEvery()->setFocus();
    QTest::keyClick(picker->textFieldEvery(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(frequency->hasFocus());

    QList<int> chosen;
    QObject::connect(frequency, &FrequencyPopUp::activated, [&](int i) { chosen << i; });
    // The keys are queued before the menu opens, because the open menu holds up the caller until
    // it closes. The zero timer fires while the menu is up and picks the next item. If no menu
    // appears, nothing is pressed and the check on chosen fails.
    auto chooseNext = [] {
        QTimer::singleShot(0, [] {
            if (QWidget *menu = QApplication::activePopupWidget()) {
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        });
    };
    chooseNext();
    QTest::keyClick(frequency, Qt::Key_Down);
    EXPECT_EQ(chosen, QList<int>{1});

    // Installed on the picker, this filter sees a press on the pop-up only if the pop-up lets it
    // travel on to its parent. It returns false, so it counts events without swallowing them.
    struct PressCounter : QObject {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            presses += e->type() == QEvent::MouseButtonPress;
            return false;
        }
    } counter;
    picker->installEventFilter(&counter);
    // Closes the menu again from inside; otherwise the click below would wait for a choice that
    // never comes.
    QTimer::singleShot(0, [] {
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
    QTest::mouseClick(frequency, Qt::LeftButton, {}, frequency->rect().center());
    EXPECT_EQ(counter.presses, 0);
    EXPECT_EQ(chosen, QList<int>{1}) << "a menu closed without a choice changes nothing";
}
