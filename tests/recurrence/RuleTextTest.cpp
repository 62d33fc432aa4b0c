/*
 * Checks the sentences built from a recurrence rule in two ways. A synthetic table with short
 * marker texts shows which pieces are chosen and how they are joined, while the built-in tables
 * show that real languages read properly. The table in use is shared state, replaced through
 * InternationalControl::setLookup, so the fixture puts the default back after each test. Rules
 * come from one small helper and are read against a fixed Wednesday, because a choice that merely
 * repeats the date is left out of the sentence.
 */
#include "platform/Localization.h"
#include "recurrence/InternationalControl.h"
#include "recurrence/RecurrenceRule.h"
#include "recurrence/RecurrenceRuleText.h"

#include <QHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace
{
using L = RecurrencePickerLanguage;
using F = RecurrenceFrequency;

// The date decides when a list is redundant. Here weekday 4, day 13 and month 3 on their own add
// nothing, so such rules get the basic sentence.
const QDateTime kWednesday13March(QDate(2024, 3, 13), QTime(12, 0));

// Tables whose texts show the structure of the sentence.
const QHash<QString, QString> &syntheticTable()
{
    // The units are capitalised here but expected in lower case, which proves that the code lowers
    // them. B marks the basic sentence and L the one with a list, whose first slot takes the
    // interval with its unit and the second the joined list.
    static const QHash<QString, QString> table{
        {"unit.day", "Day"},
        {"unit.week", "Week"},
        {"unit.month", "Month"},
        {"unit.year", "Year"},
        {"pluralUnit.day", "Days"},
        {"pluralUnit.week", "Weeks"},
        {"pluralUnit.month", "Months"},
        {"pluralUnit.year", "Years"},
        {"RecurrenceRuleText.basicRecurrence", "B(%@)"},
        {"RecurrenceRuleText.everyWeekday", "WORKDAYS %@"},
        {"RecurrenceRuleText.byWeekdaysOrMonthdaysOrMonths", "L(%@|%@)"},
        {"RecurrenceRuleText.element.on.weekly", "onW"},
        {"RecurrenceRuleText.element.on.monthly", "onM"},
        {"RecurrenceRuleText.element.on.yearly", "onY"},
        {"RecurrenceRuleText.element.comma", ";"},
        {"RecurrenceRuleText.element.and", "&"},
        {"RecurrenceRuleText.element.day", "d%d"},
    };
    return table;
}

// Base for the tests that may swap the lookup.
class RuleText : public ::testing::Test
{
protected:
    // An empty lookup brings back the built-in tables. Without this, a synthetic table would leak
    // into the tests that expect real sentences.
    void TearDown() override { InternationalControl::setLookup({}); }
    // Answers from the same table whatever the language, so any difference between languages in
    // the results comes from the code or from locale names.
    static void useSyntheticTables(const QString &missingKey = QString())
    {
        // The key is captured by value because the lookup is kept and called after this function
        // has returned. A key the table lacks is returned as it is.
        InternationalControl::setLookup([missingKey](L, const QString &key) {
            return key == missingKey ? key : syntheticTable().value(key, key);
        });
    }
};

// Weekdays are numbered from Sunday as 1 to Saturday as 7, unlike the picker's grid. The lists are
// stored as given, so callers can pass them unsorted to test the ordering.
RecurrenceRule rule(F frequency, qint64 interval, QList<int> weekdays = {}, QList<qint64> monthDays = {},
                    QList<qint64> months = {})
{
    RecurrenceRule r(frequency);
    r.interval = interval;
    r.byweekday = weekdays;
    r.bymonthday = monthDays;
    r.bymonth = months;
    return r;
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct TextCase {
    const char *name;
    // The language changes more than the words. Korean and Japanese use the plural unit even for
    // 1, giving "1days". Those two and Portuguese put no space between number and unit. Portuguese
    // marks every month day, as in "d10", and Korean puts the "on" text after the list, for month
    // days and months also before it.
    L language;
    RecurrenceRule rule;
    const char *expected; // nullptr: no text
};

class SyntheticRuleText : public RuleText, public ::testing::WithParamInterface<TextCase>
{
};

TEST_P(SyntheticRuleText, Builds)
{
    // Has to run before readableText, which takes its texts from whichever lookup is set at that
    // moment.
    useSyntheticTables();
    const TextCase &c = GetParam();
    const auto text = c.rule.readableText(c.language, kWednesday13March);
    if (!c.expected)
        EXPECT_FALSE(text.has_value()) << text.value_or(QString()).toStdString();
    else
        EXPECT_EQ(text.value_or(QStringLiteral("<none>")), QString::fromUtf8(c.expected));
}

// Take WeekdaysEveryTwoWeeks: the days 6, 5, 4, 3, 2 are sorted from Monday, "2 weeks" fills the
// first slot, and "onW" with the names fills the second, joined by ";" and a final "&". With
// interval 1 the same five days use the workday text unformatted, so its "%@" stays, and all seven
// days read as daily. A weekly, monthly or yearly rule whose list is empty, or holds only numbers
// that name nothing, gives no text, and so do hourly and minutely rules.
INSTANTIATE_TEST_SUITE_P(
    Table, SyntheticRuleText,
    ::testing::Values(
        TextCase{"DailyOne", L::English, rule(F::Daily, 1), "B(day)"},
        TextCase{"DailyThreeGerman", L::German, rule(F::Daily, 3), "B(3 days)"},
        TextCase{"DailyOneKorean", L::Korean, rule(F::Daily, 1), "B(1days)"},
        TextCase{"DailyOneJapanese", L::Japanese, rule(F::Daily, 1), "B(1days)"},
        TextCase{"WeeklyTwoPortuguese", L::Portugal, rule(F::Weekly, 2, {4}), "B(2weeks)"},
        TextCase{"WeekdaysUnformatted", L::English, rule(F::Weekly, 1, {2, 3, 4, 5, 6}), "WORKDAYS %@"},
        TextCase{"WeekdaysEveryTwoWeeks", L::English, rule(F::Weekly, 2, {6, 5, 4, 3, 2}),
                 "L(2 weeks|onW Monday; Tuesday; Wednesday; Thursday & Friday)"},
        TextCase{"AllSevenDaysIsDaily", L::English, rule(F::Weekly, 1, {1, 2, 3, 4, 5, 6, 7}), "B(day)"},
        TextCase{"AllSevenDaysEveryTwoWeeks", L::English, rule(F::Weekly, 2, {1, 7, 6, 5, 4, 3, 2}),
                 "L(2 weeks|onW Monday; Tuesday; Wednesday; Thursday; Friday; Saturday & Sunday)"},
        TextCase{"SundayAfterMonday", L::English, rule(F::Weekly, 1, {1, 2}), "L(week|onW Monday & Sunday)"},
        TextCase{"OneWeekdayOfTheDate", L::English, rule(F::Weekly, 1, {4}), "B(week)"},
        TextCase{"OneOtherWeekday", L::English, rule(F::Weekly, 1, {5}), "L(week|onW Thursday)"},
        TextCase{"WeeklyWithoutList", L::English, rule(F::Weekly, 3), nullptr},
        TextCase{"MonthlyWithoutList", L::English, rule(F::Monthly, 1), nullptr},
        TextCase{"YearlyWithoutList", L::English, rule(F::Yearly, 2), nullptr},
        TextCase{"MonthlyTwoDays", L::English, rule(F::Monthly, 1, {}, {15, 1}), "L(month|onM 1 & 15)"},
        TextCase{"MonthlyThreeDays", L::English, rule(F::Monthly, 1, {}, {20, 1, 10}),
                 "L(month|onM 1; 10 & 20)"},
        TextCase{"MonthlyLastDay", L::English, rule(F::Monthly, 1, {}, {-1}), "L(month|onM -1)"},
        TextCase{"MonthlyOnTheDate", L::English, rule(F::Monthly, 2, {}, {13}), "B(2 months)"},
        TextCase{"YearlyTwoMonths", L::English, rule(F::Yearly, 1, {}, {}, {3, 1}),
                 "L(year|onY January & March)"},
        TextCase{"YearlyInItsMonth", L::English, rule(F::Yearly, 1, {}, {}, {3}), "B(year)"},
        TextCase{"Hourly", L::English, rule(F::Hourly, 1), nullptr},
        TextCase{"Minutely", L::English, rule(F::Minutely, 1), nullptr},
        // A number that names no month or weekday is left out.
        TextCase{"MonthOutsideTheYear", L::English, rule(F::Yearly, 1, {}, {}, {13, 0, 5}),
                 "L(year|onY May)"},
        TextCase{"OnlyMonthsOutsideTheYear", L::English, rule(F::Yearly, 1, {}, {}, {13, -1}), nullptr},
        TextCase{"OnlyBadWeekdays", L::English, rule(F::Weekly, 1, {0, 8}), nullptr},
        TextCase{"BadWeekdayBesideTheDate", L::English, rule(F::Weekly, 1, {9, 4}), "B(week)"},
        TextCase{"GermanWeekdays", L::German, rule(F::Weekly, 1, {7, 2}), "L(week|onW Montag & Samstag)"},
        TextCase{"PortugueseWeekdays", L::Portugal, rule(F::Weekly, 1, {2, 5}),
                 "L(week|onW segunda-feira & quinta-feira)"},
        TextCase{"PortugueseDays", L::Portugal, rule(F::Monthly, 3, {}, {1, 10, 20}),
                 "L(3months|onMd1; d10 & d20)"},
        TextCase{"PortugueseMonths", L::Portugal, rule(F::Yearly, 1, {}, {}, {1, 12}),
                 "L(year|onYjan. & dez.)"},
        TextCase{"KoreanWeekdays", L::Korean, rule(F::Weekly, 1, {2, 5}), "L(1weeks|월요일 & 목요일onW)"},
        TextCase{"KoreanDays", L::Korean, rule(F::Monthly, 1, {}, {1, 10, 20}),
                 "L(1months|onM 1; 10 & 20onM)"},
        TextCase{"KoreanMonths", L::Korean, rule(F::Yearly, 1, {}, {}, {1, 3}), "L(1years|onY 1월 & 3월onY)"},
        TextCase{"ChineseListHasNoSpaces", L::SimplifiedChinese, rule(F::Weekly, 2, {2, 4, 6}),
                 "L(2 weeks|onW星期一;星期三&星期五)"},
        TextCase{"JapaneseListHasNoSpaces", L::Japanese, rule(F::Yearly, 1, {}, {}, {1, 3}),
                 "L(1years|onY1月&3月)"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RuleText, AMissingKeyShowsAsItself)
{
    // Only the joining word is missing. Its key takes the place of the "&" between 1 and 2, and
    // the rest of the sentence is built as usual.
    useSyntheticTables(QStringLiteral("RecurrenceRuleText.element.and"));
    EXPECT_EQ(rule(F::Monthly, 1, {}, {1, 2}).readableText(L::English, kWednesday13March),
              QStringLiteral("L(month|onM 1 RecurrenceRuleText.element.and 2)"));
    // Now every key is missing. The sentence itself is then a bare key without a slot, so the
    // interval and unit have nowhere to go and do not appear.
    InternationalControl::setLookup([](L, const QString &key) { return key; });
    EXPECT_EQ(rule(F::Daily, 2).readableText(L::Swedish, kWednesday13March),
              QStringLiteral("RecurrenceRuleText.basicRecurrence"));
}

TEST_F(RuleText, HostileTableTextsAreNotFormatsForPrintf)
{
    // The sentence contains several printf specifiers besides the slot, and every other key is
    // returned unchanged.
    InternationalControl::setLookup([](L, const QString &key) {
        if (key == QLatin1String("RecurrenceRuleText.basicRecurrence"))
            return QStringLiteral("%s %n %@ %d %@ %9$@");
        return key;
    });
    // Only the first "%@" is filled, with the key of the unit, since that has no text here. The
    // second "%@" and all other specifiers must come out untouched, which a printf-style call
    // could not guarantee.
    EXPECT_EQ(rule(F::Daily, 1).readableText(L::English, kWednesday13March),
              QStringLiteral("%s %n unit.day %d %@ %9$@"));
}

// Unlike TextCase it has no name and no way to demand a missing text: a nullptr in expected would
// compare equal to one.
struct RealCase {
    L language;
    RecurrenceRule rule;
    const char *expected;
};

TEST_F(RuleText, ReadsAsSentencesInTheBuiltInTables)
{
    // No lookup is set, so these come from the built-in tables. Days given as 5, 2 must read
    // Monday before Thursday, month days 20, 1, 10 must be sorted, and the yearly rule for March
    // drops its month because the date lies in March. The German "wochen" is lower case because
    // units are lowered in every language.
    const RealCase cases[] = {
        {L::English, rule(F::Daily, 1), "Every day"},
        {L::English, rule(F::Weekly, 2, {5, 2}), "Every 2 weeks on Monday and Thursday"},
        {L::English, rule(F::Weekly, 1, {2, 3, 4, 5, 6}), "Every weekday"},
        {L::English, rule(F::Monthly, 1, {}, {20, 1, 10}), "Every month on day 1, 10 and 20"},
        {L::English, rule(F::Yearly, 3, {}, {}, {3}), "Every 3 years"},
        {L::German, rule(F::Weekly, 2, {5, 2}), "Im Abstand von 2 wochen am Montag und Donnerstag"},
        {L::Spanish, rule(F::Monthly, 1, {}, {1, 15}), "Cada mes el día 1 y 15"},
        {L::Korean, rule(F::Weekly, 2, {5, 2}), "2주마다 월요일 및 목요일에"},
        {L::Japanese, rule(F::Weekly, 2, {5, 2}), "2週間ごとの月曜日と木曜日"},
        {L::Portugal, rule(F::Monthly, 2, {}, {1, 10, 20}), "A cada 2 meses no dia 1, dia 10 e dia 20"},
        {L::SimplifiedChinese, rule(F::Weekly, 1, {5, 2}), "每周的星期一和星期四"},
        {L::TraditionalChinese, rule(F::Daily, 1), "每天"},
    };
    for (const RealCase &c : cases)
        EXPECT_EQ(c.rule.readableText(c.language, kWednesday13March).value_or(QString()),
                  QString::fromUtf8(c.expected));
}

TEST_F(RuleText, EveryLanguageHasACompleteTable)
{
    // The texts needed for the sentences, followed by the frequency names and the two labels of
    // the picker. A key added to the code should be added here too, or a language lacking it would
    // go unnoticed.
    const char *const keys[] = {"unit.day",
                                "unit.week",
                                "unit.month",
                                "unit.year",
                                "pluralUnit.day",
                                "pluralUnit.week",
                                "pluralUnit.month",
                                "pluralUnit.year",
                                "RecurrenceRuleText.basicRecurrence",
                                "RecurrenceRuleText.everyWeekday",
                                "RecurrenceRuleText.byWeekdaysOrMonthdaysOrMonths",
                                "RecurrenceRuleText.element.on.weekly",
                                "RecurrenceRuleText.element.on.monthly",
                                "RecurrenceRuleText.element.on.yearly",
                                "RecurrenceRuleText.element.comma",
                                "RecurrenceRuleText.element.and",
                                "RecurrenceRuleText.element.day",
                                "frequency.daily",
                                "frequency.weekly",
                                "frequency.monthly",
                                "frequency.yearly",
                                "CustomRecurrenceViewController.textLabel.interval",
                                "CustomRecurrenceViewController.textLabel.frequency"};
    // Matches a percent sign with the character after it, unless that is another percent sign.
    // "%@" is found whole, "%1$@" only as "%1", and "%%" as two single signs, so any unexpected
    // form differs from the lists below.
    const QRegularExpression specifier(QStringLiteral("%[^%]?"));
    // Returns the specifiers in the order of the text, so both their number and their kind can be
    // compared.
    auto specifiers = [&](const QString &text) {
        QStringList found;
        for (auto it = specifier.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        return found;
    };
    for (L language : RecurrencePickerLanguages::all()) {
        const std::string id = RecurrencePickerLanguages::identifier(language).toStdString();
        // Ends the test at once when a table is absent, as every check below would then fail for
        // the same reason.
        ASSERT_TRUE(InternationalControl::hasBuiltInTable(language)) << id;
        // A lookup that finds nothing returns the key, so a result different from the key means
        // that the text exists.
        for (const char *key : keys)
            EXPECT_NE(InternationalControl::builtInText(language, QLatin1String(key)), QLatin1String(key))
                << id << " " << key;
        const InternationalControl control(language);
        EXPECT_EQ(specifiers(control.localizedString("RecurrenceRuleText.basicRecurrence")),
                  QStringList{"%@"})
            << id;
        // Two slots are needed, one for the interval with its unit and one for the list. With
        // fewer, part of the rule would silently be missing from the sentence.
        EXPECT_EQ(specifiers(control.localizedString("RecurrenceRuleText.byWeekdaysOrMonthdaysOrMonths")),
                  (QStringList{"%@", "%@"}))
            << id;
        EXPECT_EQ(specifiers(control.localizedString("RecurrenceRuleText.element.day")), QStringList{"%d"})
            << id;
        // This text is shown without formatting, so a specifier in it would reach the user.
        EXPECT_TRUE(specifiers(control.localizedString("RecurrenceRuleText.everyWeekday")).isEmpty()) << id;
        // Every rule shape reads as a sentence without a key or a specifier left in it.
        for (const RecurrenceRule &r :
             {rule(F::Daily, 2), rule(F::Weekly, 1, {2, 3}), rule(F::Monthly, 1, {}, {2, 4}),
              rule(F::Yearly, 1, {}, {}, {5, 6}), rule(F::Weekly, 1, {2, 3, 4, 5, 6})}) {
            // None of the lists is just the weekday, day or month of the date, so weekly, monthly
            // and yearly rules really use the list sentence. A missing text becomes an empty one
            // and fails the next check.
            const QString text = r.readableText(language, kWednesday13March).value_or(QString());
            EXPECT_FALSE(text.isEmpty()) << id;
            // A leftover percent sign means a slot that was not filled, and a leftover prefix
            // means a key without a text.
            EXPECT_FALSE(text.contains(QLatin1Char('%')) ||
                         text.contains(QLatin1String("RecurrenceRuleText")))
                << id << " " << text.toStdString();
        }
    }
}

TEST_F(RuleText, NamesComeFromTheLanguagesLocale)
{
    // The names start with Monday, although the weekday numbers in a rule start with Sunday, so a
    // weekday number cannot be used directly as an index.
    EXPECT_EQ(RecurrenceRuleText::weekdayNames(L::English).first(), QStringLiteral("Monday"));
    EXPECT_EQ(RecurrenceRuleText::weekdayNames(L::English).last(), QStringLiteral("Sunday"));
    EXPECT_EQ(RecurrenceRuleText::weekdayNames(L::French).first(), QStringLiteral("lundi"));
    // Months are counted from 0 in this list, so March, month 3 in a rule, is at position 2.
    EXPECT_EQ(RecurrenceRuleText::monthNames(L::German).at(2), QStringLiteral("März"));
    EXPECT_EQ(RecurrenceRuleText::shortMonthNames(L::English).first(), QStringLiteral("Jan"));
    EXPECT_EQ(RecurrenceRuleText::monthNames(L::Malay).size(), 12);
}
} // namespace

// Asks Localization for the table by its name instead of going through InternationalControl. The
// language is passed with the call, so the preferred languages need no setting here, and no
// fixture is needed to reset them.
TEST(RecurrencePickerTable, LoadsThroughThePlatformLoaderToo)
{
    EXPECT_EQ(Localization::tableText(QStringLiteral("RecurrencePicker"), QStringLiteral("frequency.weekly"),
                                      QStringLiteral("de")),
              QStringLiteral("Wöchentlich"));
}
