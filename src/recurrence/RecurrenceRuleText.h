#pragma once

#include "recurrence/RecurrencePickerLanguage.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class RecurrenceRule;

// A rule as one short sentence in one of the sixteen languages. Words come
// from the "RecurrencePicker" tables, weekday and month names from the
// locale of the language.
class RecurrenceRuleText
{
public:
    static std::optional<QString> readableText(const RecurrenceRule &rule, RecurrencePickerLanguage language,
                                               const QDateTime &occurrenceDate);
    // "every <interval> <unit>" part, lower-cased.
    static QString intervalUnitText(const RecurrenceRule &rule, RecurrencePickerLanguage language,
                                    const QString &pluralUnit, const QString &unit);
    // Day, week, month, year.
    static QStringList unitTexts(RecurrencePickerLanguage language);
    static QStringList pluralUnitTexts(RecurrencePickerLanguage language);
    // Monday first.
    static QStringList weekdayNames(RecurrencePickerLanguage language);
    // January first.
    static QStringList monthNames(RecurrencePickerLanguage language);
    static QStringList shortMonthNames(RecurrencePickerLanguage language);
};
