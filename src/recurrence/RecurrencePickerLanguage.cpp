/*
 * Converts between the picker languages and their locale identifiers, with the enum's numeric
 * value as the index.
 */
#include "recurrence/RecurrencePickerLanguage.h"

namespace
{
// Same order as the enum's declaration, since value 11, Portugal, must find "pt-PT" here.
constexpr const char *kIdentifiers[] = {"en", "zh-Hans", "zh-Hant", "ko",    "ja", "ru", "fr", "de",
                                        "uk", "es",      "it",      "pt-PT", "nl", "nb", "sv", "ms"};
}

QList<RecurrencePickerLanguage> RecurrencePickerLanguages::all()
{
    QList<RecurrencePickerLanguage> languages;
    for (int i = 0; i < 16; ++i)
        languages << static_cast<RecurrencePickerLanguage>(i);
    return languages;
}

QString RecurrencePickerLanguages::identifier(RecurrencePickerLanguage language)
{
    const int index = static_cast<int>(language);
    return index >= 0 && index < 16 ? QLatin1String(kIdentifiers[index]) : QStringLiteral("en");
}
