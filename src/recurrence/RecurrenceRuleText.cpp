/*
 * Words a recurrence rule as a sentence made of an interval phrase and, where needed, a list of
 * weekdays, month days or months. The main method copies the list that belongs to the frequency,
 * sorts it, and fills either the basic template or the one with a list. The list is dropped when
 * it holds just the day or month of the occurrence date, as the date already says it. Templates
 * and joining words come from InternationalControl, weekday and month names from QLocale. A
 * frequency without a unit, or an empty list where one is needed, gives no text.
 */
#include "recurrence/RecurrenceRuleText.h"

#include "platform/SafeFormat.h"
#include "recurrence/InternationalControl.h"
#include "recurrence/RecurrenceRule.h"

#include <QLocale>
#include <algorithm>

namespace
{
using Language = RecurrencePickerLanguage;

QLocale localeOf(Language language)
{
    return QLocale(RecurrencePickerLanguages::identifier(language));
}

QStringList monthNamesIn(Language language, QLocale::FormatType format)
{
    const QLocale locale = localeOf(language);
    QStringList names;
    for (int month = 1; month <= 12; ++month)
        names << locale.monthName(month, format);
    return names;
}

QString text(Language language, const char *key)
{
    return InternationalControl(language).localizedString(QString::fromLatin1(key));
}

QString onKey(RecurrenceFrequency frequency)
{
    switch (frequency) {
    case RecurrenceFrequency::Weekly:
        return QStringLiteral("RecurrenceRuleText.element.on.weekly");
    case RecurrenceFrequency::Monthly:
        return QStringLiteral("RecurrenceRuleText.element.on.monthly");
    // Lists are worded for weekly, monthly and yearly rules alone, so the default here means
    // yearly.
    default:
        return QStringLiteral("RecurrenceRuleText.element.on.yearly");
    }
}

// Joins the items: "E i1, i2 and i3", with the adjustments of some languages.
QString listText(Language language, RecurrenceFrequency frequency, const QStringList &items)
{
    const InternationalControl control(language);
    // The first item is read without a check, so items must not be empty; readableText returns
    // before this point when its list is empty.
    const QString opener = control.localizedString(onKey(frequency));
    // Portuguese month days and months follow the opener directly, without the space that other
    // lists get.
    const bool portugueseDates = language == Language::Portugal && frequency != RecurrenceFrequency::Weekly;
    QString list;
    // A Korean weekday list starts with the first weekday; its opener is appended after the last
    // one instead.
    if (language == Language::Korean && frequency == RecurrenceFrequency::Weekly)
        list = items.first();
    else
        list = opener + (portugueseDates ? QString() : QStringLiteral(" ")) + items.first();
    // With three items, k = 1 adds the comma and k = 2, the last, adds the joining word. With two
    // items the loop runs once, as the last, so no comma appears.
    for (qsizetype k = 1; k < items.size(); ++k) {
        if (k == items.size() - 1)
            list +=
                QLatin1Char(' ') + control.localizedString(QStringLiteral("RecurrenceRuleText.element.and"));
        else
            list += control.localizedString(QStringLiteral("RecurrenceRuleText.element.comma"));
        list += QLatin1Char(' ') + items.at(k);
    }
    if (language == Language::Korean)
        list += opener;
    // The spaces put in above are unwanted in Chinese and Japanese. This removes every space in
    // the list, including one inside an item or a joining word.
    if (language == Language::SimplifiedChinese || language == Language::TraditionalChinese ||
        language == Language::Japanese)
        list.remove(QLatin1Char(' '));
    return list;
}

QString listSentence(Language language, RecurrenceFrequency frequency, const QString &phrase,
                     const QStringList &items)
{
    return SafeFormat::fill(text(language, "RecurrenceRuleText.byWeekdaysOrMonthdaysOrMonths"), phrase,
                            listText(language, frequency, items));
}

QString basicSentence(Language language, const QString &phrase)
{
    return SafeFormat::fill(text(language, "RecurrenceRuleText.basicRecurrence"), phrase);
}
} // namespace

QStringList RecurrenceRuleText::unitTexts(Language language)
{
    // The order must agree with recurrenceUnitIndex, whose result picks the entry in readableText;
    // the plural list below follows the same order.
    return {text(language, "unit.day"), text(language, "unit.week"), text(language, "unit.month"),
            text(language, "unit.year")};
}

QStringList RecurrenceRuleText::pluralUnitTexts(Language language)
{
    return {text(language, "pluralUnit.day"), text(language, "pluralUnit.week"),
            text(language, "pluralUnit.month"), text(language, "pluralUnit.year")};
}

QStringList RecurrenceRuleText::weekdayNames(Language language)
{
    const QLocale locale = localeOf(language);
    QStringList names;
    // Starting at Monday lets Weekday::orderKey serve as the index into this list.
    for (int qtDay = 1; qtDay <= 7; ++qtDay) // Qt counts Monday as 1
        names << locale.dayName(qtDay, QLocale::LongFormat);
    return names;
}

QStringList RecurrenceRuleText::monthNames(Language language)
{
    return monthNamesIn(language, QLocale::LongFormat);
}

QStringList RecurrenceRuleText::shortMonthNames(Language language)
{
    return monthNamesIn(language, QLocale::ShortFormat);
}

QString RecurrenceRuleText::intervalUnitText(const RecurrenceRule &rule, Language language,
                                             const QString &pluralUnit, const QString &unit)
{
    const QString number = QString::number(rule.interval);
    QString phrase;
    // Korean and Japanese keep the number even for interval 1 and put no space after it. Elsewhere
    // interval 1 gives the bare unit, while 2 gives "2", a space and the plural unit; Portuguese
    // leaves that space out.
    if (language == Language::Korean || language == Language::Japanese)
        phrase = number + pluralUnit;
    else if (rule.interval == 1)
        phrase = unit;
    else if (language == Language::Portugal)
        phrase = number + pluralUnit;
    else
        phrase = number + QLatin1Char(' ') + pluralUnit;
    return phrase.toLower(); // Unicode default case mapping, not the language's rules
}

std::optional<QString> RecurrenceRuleText::readableText(const RecurrenceRule &rule, Language language,
                                                        const QDateTime &occurrenceDate)
{
    // A negative index means that the frequency has no unit word. It has to be caught before the
    // index is used in the unit lists.
    const int position = recurrenceUnitIndex(rule.frequency);
    if (position < 0)
        return std::nullopt;
    const QString phrase = intervalUnitText(rule, language, pluralUnitTexts(language).at(position),
                                            unitTexts(language).at(position));

    switch (rule.frequency) {
    case RecurrenceFrequency::Daily:
        return basicSentence(language, phrase);
    case RecurrenceFrequency::Weekly: {
        // A number outside 1..7 names no weekday: leave it out.
        QList<int> days;
        for (int day : rule.byweekday)
            if (Weekday::isValid(day))
                days << day;
        Weekday::sortMondayFirst(days);
        // RecurrenceRule counts a weekly rule without weekdays as a weekly shape, but there is no
        // day to name here, so it gets no text.
        if (days.isEmpty())
            return std::nullopt;
        // Tested before the general list, so that Monday to Friday gets its own sentence instead
        // of five names.
        if (rule.isWeekdayRecurrence())
            return text(language, "RecurrenceRuleText.everyWeekday");
        // All seven days of every week amount to a daily rule. The temporary rule has interval 1
        // and takes the daily case, so the call nests one level deep. With interval 2 the days are
        // listed instead.
        if (rule.interval == 1 && days == QList<int>{2, 3, 4, 5, 6, 7, 1})
            return RecurrenceRule(RecurrenceFrequency::Daily).readableText(language, occurrenceDate);
        // The day is compared in the rule's calendar and local time, as the shape tests do.
        if (days.size() == 1 && days.first() == rule.weekdayOf(occurrenceDate))
            return basicSentence(language, phrase);
        const QStringList names = weekdayNames(language);
        QStringList items;
        // The names start at Monday while weekday numbers start at Sunday: Monday, 2, takes index
        // 0 and Sunday, 1, takes index 6.
        for (int day : days)
            items << names.at(Weekday::orderKey(day));
        return listSentence(language, rule.frequency, phrase, items);
    }
    case RecurrenceFrequency::Monthly: {
        QList<qint64> monthDays = rule.bymonthday;
        // Sorting the copy names the days in ascending order: {20, 5} reads as 5, then 20.
        std::sort(monthDays.begin(), monthDays.end());
        if (monthDays.isEmpty())
            return std::nullopt;
        if (monthDays.size() == 1 && monthDays.first() == rule.dayOfMonthOf(occurrenceDate))
            return basicSentence(language, phrase);
        QStringList items;
        const QString dayFormat = text(language, "RecurrenceRuleText.element.day");
        // Portuguese wraps the number in its own day template; the other languages show the plain
        // number.
        for (qint64 day : monthDays)
            items << (language == Language::Portugal ? SafeFormat::fill(dayFormat, day)
                                                     : QString::number(day));
        return listSentence(language, rule.frequency, phrase, items);
    }
    case RecurrenceFrequency::Yearly: {
        // A number outside 1..12 names no month: leave it out.
        QList<qint64> months;
        for (qint64 month : rule.bymonth)
            if (month >= 1 && month <= 12)
                months << month;
        std::sort(months.begin(), months.end());
        if (months.isEmpty())
            return std::nullopt;
        if (months.size() == 1 && months.first() == rule.monthOf(occurrenceDate))
            return basicSentence(language, phrase);
        const QStringList names =
            language == Language::Portugal ? shortMonthNames(language) : monthNames(language);
        QStringList items;
        // The filter above keeps the index within 0 to 11: December, 12, reads entry 11.
        for (qint64 month : months)
            items << names.at(month - 1);
        return listSentence(language, rule.frequency, phrase, items);
    }
    default:
        return std::nullopt;
    }
}
