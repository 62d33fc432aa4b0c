/*
 * Resolves a key to text for one language, through the built-in table or through a replacement
 * function when one is set. That function is held once for the whole process and is looked up on
 * each call, so setting it also affects objects that already exist.
 */
#include "recurrence/InternationalControl.h"

#include "platform/Localization.h"

// Resources of a static library are registered by hand before first use.
static void registerRecurrenceResources()
{
    // The initializer of a local static runs once, on the first call, so later lookups pass
    // straight through.
    static const bool done = [] {
        Q_INIT_RESOURCE(recurrence);
        return true;
    }();
    (void)done;
}

namespace
{
const QString kTable = QStringLiteral("RecurrencePicker");

InternationalControl::Lookup &lookupOverride()
{
    static InternationalControl::Lookup lookup;
    return lookup;
}
} // namespace

void InternationalControl::setLookup(Lookup lookup)
{
    lookupOverride() = std::move(lookup);
}

QString InternationalControl::builtInText(RecurrencePickerLanguage language, const QString &key)
{
    registerRecurrenceResources();
    return Localization::tableText(kTable, key, RecurrencePickerLanguages::identifier(language));
}

bool InternationalControl::hasBuiltInTable(RecurrencePickerLanguage language)
{
    registerRecurrenceResources();
    return Localization::hasTable(kTable, RecurrencePickerLanguages::identifier(language));
}

QString InternationalControl::localizedString(const QString &key) const
{
    if (const Lookup &lookup = lookupOverride())
        return lookup(language, key);
    return builtInText(language, key);
}
