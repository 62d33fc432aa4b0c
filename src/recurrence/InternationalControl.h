#pragma once

#include "recurrence/RecurrencePickerLanguage.h"

#include <QString>
#include <functional>

// Looks texts up in the "RecurrencePicker" table of one language; a missing
// table or key gives the key itself.
class InternationalControl
{
public:
    explicit InternationalControl(RecurrencePickerLanguage language) : language(language) {}

    QString localizedString(const QString &key) const;

    // Replaces the tables (tests and fuzzing use tables of their own);
    // an empty function restores the built-in ones.
    using Lookup = std::function<QString(RecurrencePickerLanguage language, const QString &key)>;
    static void setLookup(Lookup lookup);

    // The built-in tables, from the resources of this library.
    static QString builtInText(RecurrencePickerLanguage language, const QString &key);
    static bool hasBuiltInTable(RecurrencePickerLanguage language);

    RecurrencePickerLanguage language;
};
