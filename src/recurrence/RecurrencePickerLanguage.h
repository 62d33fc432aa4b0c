#pragma once

#include <QList>
#include <QString>

// The sixteen languages of the repeat-rule texts, in declaration order.
enum class RecurrencePickerLanguage {
    English,
    SimplifiedChinese,
    TraditionalChinese,
    Korean,
    Japanese,
    Russian,
    French,
    German,
    Ukrainian,
    Spanish,
    Italian,
    Portugal,
    Dutch,
    Norwegian,
    Swedish,
    Malay,
};

class RecurrencePickerLanguages
{
public:
    static QList<RecurrencePickerLanguage> all();
    // Names the folder of the language's texts and the locale of its
    // weekday and month names ("en", "zh-Hans", ..., "pt-PT", ...).
    static QString identifier(RecurrencePickerLanguage language);
};
