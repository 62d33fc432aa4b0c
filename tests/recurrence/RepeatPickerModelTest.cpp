/*
 * Exercises the picker's model without widgets: the tests feed it RRULE text, pop-up positions,
 * grid toggles and typed intervals, then compare the rule with what the controls would show. The
 * fixture builds a new model for each test and pins the clock, so whatever is preselected from
 * today is known in advance. A confirmed rule leaves the model as text through
 * customRepeatChanged, and the fixture collects that text and parses it back for comparison. Most
 * tests load the view first; those about presets and rule text work on the model alone.
 */
#include "recurrence/RepeatPickerModel.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "recurrence/RRule.h"

#include <gtest/gtest.h>

namespace
{
using F = RecurrenceFrequency;
using L = RecurrencePickerLanguage;

// Owns the model and records what it reports, so a test can tell OK from Cancel by looking at
// handedBack and cancelled.
class RepeatPicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is pinned before the model exists. Today is then weekday cell 3, day 13 and
        // month 3, which are the numbers the frequency tests expect.
        Clock::setFixed(QDateTime(QDate(2024, 3, 13), QTime(9, 0))); // a Wednesday
        picker = std::make_unique<RepeatPickerModel>();
        picker->customRepeatChanged = [this](const QString &text) { handedBack << text; };
        picker->customRepeatCancel = [this] { ++cancelled; };
    }
    // Clock and preferred languages are set through static calls, not on the fixture, so they must
    // be put back here or later tests would inherit them.
    void TearDown() override
    {
        Clock::reset();
        Localization::setPreferredLanguages({});
    }
    // Gives no rule in two cases: nothing was handed back, or the last text did not parse. Assert
    // on the result before dereferencing it.
    std::optional<RecurrenceRule> handedBackRule() const
    {
        return handedBack.isEmpty() ? std::nullopt : RRule::parseRRuleText(handedBack.last());
    }

    std::unique_ptr<RepeatPickerModel> picker;
    QStringList handedBack;
    int cancelled = 0;
    // The reference date for presets and classifiers. It falls on the same day as the fixed clock,
    // so both agree on Wednesday, the 13th and March.
    const QDateTime wednesday = QDateTime(QDate(2024, 3, 13), QTime(12, 0));
};
} // namespace

TEST_F(RepeatPicker, ANewViewShowsADailyRule)
{
    picker->viewDidLoad();
    ASSERT_TRUE(picker->rule());
    EXPECT_TRUE(picker->isDailyRecurrence());
    EXPECT_EQ(picker->popupPosition(), 0);
    EXPECT_EQ(picker->unitLabelKey(), QStringLiteral("day (s)"));
    EXPECT_EQ(picker->intervalText(), QStringLiteral("1"));
    // Daily has no cells to choose from, so the grid takes no room and the gap above it is 0 as
    // well.
    EXPECT_EQ(picker->grid().gridSize(), QSizeF(0, 0));
    EXPECT_EQ(picker->topConstant(), 0);
}

TEST_F(RepeatPicker, ARuleHeldBeforeTheViewLoadsKeepsItsShape)
{
    // The order matters: the text comes before viewDidLoad, which must fill the controls from this
    // rule and not replace it with the daily default.
    picker->setRepeatString(QStringLiteral("RRULE:FREQ=WEEKLY;INTERVAL=3;BYDAY=MO"));
    picker->viewDidLoad();
    EXPECT_EQ(picker->rule()->frequency, F::Weekly);
    EXPECT_EQ(picker->popupPosition(), 1);
    EXPECT_EQ(picker->intervalText(), QStringLiteral("3"));
    // Grid cells count the week from Monday as 1, so BYDAY=MO selects cell 1 and Sunday would be
    // cell 7.
    EXPECT_EQ(picker->grid().selectedNumbers(), QList<int>{1});
}

TEST_F(RepeatPicker, ChoosingAFrequencySelectsToday)
{
    picker->viewDidLoad();
    // The cases run on one model, so each starts from the state the previous one left. Daily comes
    // last to show that going back to it empties the grid again.
    struct {
        int position;
        const char *unit;
        QSizeF size;
        QList<int> cells;
    } cases[] = {{1, "week (s)", {254, 32}, {3}},
                 {2, "month (s)", {254, 177}, {13}},
                 {3, "year (s)", {146, 107}, {3}},
                 {0, "day (s)", {0, 0}, {}}};
    for (const auto &c : cases) {
        picker->frequencyChanged(c.position);
        const RecurrenceRule &rule = *picker->rule();
        EXPECT_EQ(picker->unitLabelKey(), QLatin1String(c.unit));
        EXPECT_EQ(picker->grid().gridSize(), c.size);
        EXPECT_EQ(picker->grid().selectedNumbers(), c.cells);
        EXPECT_EQ(picker->topConstant(), c.position == 0 ? 0 : 10);
        EXPECT_EQ(picker->intervalText(), QStringLiteral("1"));
        // Exactly one list may be filled, the one belonging to the chosen frequency. After the
        // step from weekly to monthly, byweekday has to be empty and bymonthday holds 13.
        EXPECT_EQ(rule.byweekday, c.position == 1 ? QList<int>{Weekday::Wednesday} : QList<int>{});
        EXPECT_EQ(rule.bymonthday, c.position == 2 ? QList<qint64>{13} : QList<qint64>{});
        EXPECT_EQ(rule.bymonth, c.position == 3 ? QList<qint64>{3} : QList<qint64>{});
    }
}

TEST_F(RepeatPicker, GridClicksEditTheRulesLists)
{
    picker->viewDidLoad();
    picker->frequencyChanged(1);  // Wednesday selected
    picker->grid().toggleItem(5); // Friday
    picker->grid().toggleItem(1); // Monday
    picker->grid().toggleItem(3); // Wednesday off
    // The list keeps the order of the clicks, not of the week. It starts as Wednesday, grows to
    // Wednesday, Friday, Monday, and loses Wednesday, which leaves Friday before Monday.
    EXPECT_EQ(picker->rule()->byweekday, (QList<int>{Weekday::Friday, Weekday::Monday}));
    picker->grid().toggleItem(7); // Sunday
    EXPECT_EQ(picker->rule()->byweekday.last(), Weekday::Sunday);

    // The weekday choices are gone after the change and the grid starts at 13 again. Adding 31 and
    // switching 13 off leaves only 31.
    picker->frequencyChanged(2);
    picker->grid().toggleItem(31);
    picker->grid().toggleItem(13);
    EXPECT_EQ(picker->rule()->bymonthday, QList<qint64>{31});
}

TEST_F(RepeatPicker, LoadingACustomRuleAndConfirmingKeepsItsInterval)
{
    picker->viewDidLoad();
    picker->setRepeatString(QStringLiteral("RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH"));
    EXPECT_EQ(picker->popupPosition(), 1);
    EXPECT_EQ(picker->intervalText(), QStringLiteral("2"));
    EXPECT_EQ(picker->grid().selectedNumbers(), (QList<int>{1, 4}));
    // Two weekdays every second week match no preset. The biweekly one made for this date would
    // repeat on Wednesday alone.
    EXPECT_TRUE(picker->isCustomRecurrence(wednesday));
    // Ending the edit commits whatever the field holds, so the field must already hold the loaded
    // 2, or the interval would be lost here.
    picker->intervalEditingEnded(); // focus leaves the field without an edit
    picker->ok();
    const auto rule = handedBackRule();
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->interval, 2);
    EXPECT_EQ(rule->byweekday, (QList<int>{Weekday::Monday, Weekday::Thursday}));
}

TEST_F(RepeatPicker, TheIntervalFieldTakesOneToNineHundredNinetyNine)
{
    picker->viewDidLoad();
    picker->frequencyChanged(1);
    // The order of the cases counts. The second one sets 999, so inputs such as "0", "abc" and
    // "-2" show that a refused text leaves the earlier interval standing, and "1000" ends at 999
    // too. The final "12" proves that the field still accepts a good value afterwards.
    struct {
        const char *typed;
        qint64 interval;
        const char *shown;
    } cases[] = {{"3", 3, "3"},       {"999", 999, "999"}, {"1000", 999, "999"}, {"0", 999, "999"},
                 {"abc", 999, "999"}, {"-2", 999, "999"},  {"", 999, "999"},     {"12", 12, "12"}};
    for (const auto &c : cases) {
        picker->intervalTextEdited(QString::fromUtf8(c.typed));
        picker->intervalEditingEnded();
        EXPECT_EQ(picker->rule()->interval, c.interval) << c.typed;
        EXPECT_EQ(picker->intervalText(), QLatin1String(c.shown)) << c.typed;
    }
    picker->intervalTextEdited(QStringLiteral("4"));
    picker->ok(); // OK commits the interval being typed
    EXPECT_EQ(handedBackRule()->interval, 4);
}

TEST_F(RepeatPicker, UnreadableTextStaysNoRule)
{
    // Starts from a real rule, so that a missing rule below is the work of the unreadable text and
    // not just the initial state.
    picker->updateRecurrenceRuleWithIndex(2, wednesday);
    // Among these, "FREQ=DAILY" lacks the RRULE: prefix and FORTNIGHTLY is no known frequency.
    for (const char *text : {"", "FREQ=DAILY", "RRULE:FREQ=FORTNIGHTLY"}) {
        picker->setRepeatString(QString::fromUtf8(text));
        EXPECT_FALSE(picker->rule()) << text;
        EXPECT_TRUE(picker->stringRule().isEmpty());
        EXPECT_EQ(picker->recurrenceRuleToTextForUser(), QString());
        // Having no rule is not the same as having a custom one, so isCustomRecurrence must answer
        // false here too.
        EXPECT_FALSE(picker->isDailyRecurrence() || picker->isCustomRecurrence(wednesday) ||
                     picker->isWeeklyRecurrence(wednesday));
    }
}

TEST_F(RepeatPicker, PresetsAreRecognisedAgain)
{
    for (int index = 1; index <= 6; ++index) {
        picker->updateRecurrenceRuleWithIndex(index, wednesday);
        // The answers stand in the order of the preset indexes, shifted by one. For index 3 only
        // answers[2], the biweekly one, may be true.
        const bool answers[] = {picker->isDailyRecurrence(),
                                picker->isWeeklyRecurrence(wednesday),
                                picker->isBiWeeklyRecurrence(wednesday),
                                picker->isMonthlyRecurrence(wednesday),
                                picker->isYearlyRecurrence(wednesday),
                                picker->isWeekdayRecurrence()};
        for (int a = 0; a < 6; ++a)
            EXPECT_EQ(answers[a], a == index - 1) << "index " << index << " classifier " << a;
        EXPECT_FALSE(picker->isCustomRecurrence(wednesday));
        // Through RRULE text and back, the preset keeps its shape.
        const QString text = picker->stringRule();
        // A second model that has seen nothing but the text, so no state of the first can help it.
        RepeatPickerModel other;
        other.setRepeatString(text);
        EXPECT_EQ(other.stringRule(), text);
    }
    picker->updateRecurrenceRuleWithIndex(3, wednesday);
    EXPECT_TRUE(picker->stringRule().contains(QLatin1String(";INTERVAL=2;")));
    // Indexes outside 0 to 6 are ignored, so the biweekly rule from index 3 survives both calls.
    // Index 0 is valid and removes the rule.
    picker->updateRecurrenceRuleWithIndex(7, wednesday);
    picker->updateRecurrenceRuleWithIndex(-1, wednesday);
    EXPECT_TRUE(picker->isBiWeeklyRecurrence(wednesday));
    picker->updateRecurrenceRuleWithIndex(0, wednesday);
    EXPECT_FALSE(picker->rule());
    EXPECT_EQ(picker->recurrenceRuleToTextForUser(), QString());
}

TEST_F(RepeatPicker, CancelLeavesTheRule)
{
    picker->viewDidLoad();
    picker->frequencyChanged(2);
    const QString before = picker->stringRule();
    picker->cancel();
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(handedBack.isEmpty());
    EXPECT_EQ(picker->stringRule(), before);
}

TEST_F(RepeatPicker, OkWithoutARuleHandsBackWhatTheControlsShow)
{
    picker->viewDidLoad();
    picker->frequencyChanged(2); // monthly on the 13th
    // The text clears the rule but leaves the controls at monthly with 13 selected. ok then builds
    // the rule from those controls.
    picker->setRepeatString(QStringLiteral("garbage"));
    EXPECT_FALSE(picker->rule());
    picker->ok();
    const auto rule = handedBackRule();
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->frequency, F::Monthly);
    EXPECT_EQ(rule->bymonthday, QList<qint64>{13});
}

TEST_F(RepeatPicker, RuleTextFollowsThePreferredLanguage)
{
    picker->updateRecurrenceRuleWithIndex(1, wednesday);
    // Nothing is called on the model between the change of language and the request for text, so
    // the language cannot be one remembered from an earlier call.
    Localization::setPreferredLanguages({"de-CH"});
    EXPECT_EQ(picker->recurrenceRuleToTextForUser(), QStringLiteral("Im Abstand von einem tag"));
    EXPECT_EQ(picker->language(), L::German);
    Localization::setPreferredLanguages({"en-GB"});
    EXPECT_EQ(picker->recurrenceRuleToTextForUser(), QStringLiteral("Every day"));
}

TEST(RepeatPickerLanguage, ChosenFromThePreferredLanguage)
{
    // A script subtag outranks the region, so zh-Hans-HK is simplified although zh_HK is
    // traditional. Without a script, TW, HK and MO mean traditional and plain zh means simplified.
    // An underscore works like a hyphen, letter case is ignored, and a language without a table,
    // such as fi, falls back to English.
    struct {
        const char *preferred;
        L language;
    } cases[] = {{"en", L::English},
                 {"de-CH", L::German},
                 {"pt-BR", L::Portugal},
                 {"zh-Hant-TW", L::TraditionalChinese},
                 {"zh-Hans-CN", L::SimplifiedChinese},
                 {"zh-TW", L::TraditionalChinese},
                 {"zh_HK", L::TraditionalChinese},
                 {"zh-MO", L::TraditionalChinese},
                 {"zh-Hans-HK", L::SimplifiedChinese},
                 {"zh", L::SimplifiedChinese},
                 {"nb", L::Norwegian},
                 {"nn", L::Norwegian},
                 {"no", L::Norwegian},
                 {"ko", L::Korean},
                 {"ms-MY", L::Malay},
                 {"UK", L::Ukrainian},
                 {"fi", L::English},
                 {"", L::English}};
    for (const auto &c : cases)
        EXPECT_EQ(RepeatPickerModel::languageFor(QString::fromUtf8(c.preferred)), c.language) << c.preferred;
}
