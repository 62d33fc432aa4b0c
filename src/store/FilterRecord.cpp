/*
 * Converts filter records between their stored map and a list of entries, and holds the key tables
 * that decide how values are read and what a first-run record contains. read() keeps the whole map
 * and builds the entries beside it; toMap() lays the entries back over "Array". After reading,
 * changes to entries go into m_entries, so the array inside m_stored may be out of date until
 * toMap() rebuilds it.
 */
#include "store/FilterRecord.h"

namespace
{
const QString kEnabledKey = QStringLiteral("Enabled");
const QString kArray = QStringLiteral("Array");

using Form = FilterValue::Form;
using Spec = FilterRecord::KeySpec;

// The last argument is the entry's own first-run flag, separate from the flag of the whole record.
Spec key(const char *name, Form form, FilterValue value, bool enabled = false)
{
    return Spec{QString::fromLatin1(name), form, false, std::move(value), enabled};
}

// The single first-run value serves as both "From" and "To".
Spec period()
{
    return Spec{QStringLiteral("Period"), Form::Date, true, FilterValue::any(), false};
}
} // namespace

const QList<FilterRecord::KeySpec> &FilterRecord::keys(Kind kind)
{
    // Row order is the order in which firstRun() writes the entries. "Title" starts as empty text
    // because Form::Text does not recognize the any marker and would read it back as literal text.
    static const QList<Spec> tasks{
        key("Title", Form::Text, FilterValue::text(QString(""))),
        key("Type", Form::Number, FilterValue::any()),
        key("Category", Form::Reference, FilterValue::any()),
        key("Status", Form::Number, FilterValue::any(), true),
        key("Priority", Form::Number, FilterValue::any()),
        key("Tags", Form::ReferenceList, FilterValue::any()),
        period(),
        key("Location", Form::Reference, FilterValue::any()),
        key("Delegate", Form::ReferenceList, FilterValue::any()),
        key("Company", Form::ReferenceList, FilterValue::any()),
        key("Project", Form::Reference, FilterValue::any()),
    };
    static const QList<Spec> projects{
        key("Title", Form::Text, FilterValue::text(QString(""))),
        key("Priority", Form::Number, FilterValue::any()),
        key("Category", Form::Reference, FilterValue::any()),
        key("Status", Form::Number, FilterValue::any()),
        period(),
        key("Delegate", Form::ReferenceList, FilterValue::any()),
    };
    // These entries start enabled, so switching on the record is enough to make them active.
    static const QList<Spec> contacts{
        key("Active", Form::Number, FilterValue::any(), true),
        key("Companies", Form::ReferenceList, FilterValue::any(), true),
        key("Categories", Form::ReferenceList, FilterValue::any(), true),
    };
    switch (kind) {
    case Kind::Tasks:
        return tasks;
    case Kind::Projects:
        return projects;
    case Kind::Contacts:
        break;
    }
    return contacts;
}

FilterValue::Form FilterRecord::formOf(Kind kind, const QString &name)
{
    // With the Text fallback, a string under an unknown key reads as Text and a value of another
    // type as Unreadable.
    for (const Spec &s : keys(kind))
        if (s.key == name)
            return s.form;
    return Form::Text;
}

QString FilterRecord::defaultsKey(Kind kind)
{
    switch (kind) {
    case Kind::Tasks:
        return QStringLiteral("TaskFilters");
    case Kind::Projects:
        return QStringLiteral("ProjectsFilters");
    case Kind::Contacts:
        break;
    }
    return QStringLiteral("ContactsFilters");
}

QStringList FilterRecord::taskListKeys()
{
    return {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
            QStringLiteral("6")};
}

FilterRecord FilterRecord::read(const QVariant &stored, Kind kind)
{
    FilterRecord r(kind);
    if (stored.typeId() != QMetaType::QVariantMap)
        return r;
    r.m_exists = true;
    r.m_stored = stored.toMap();
    const QVariant array = r.m_stored.value(kArray);
    // Remembered so that toMap() does not replace a missing or differently typed "Array" with an
    // empty list.
    r.m_arrayIsList = array.typeId() == QMetaType::QVariantList;
    if (r.m_arrayIsList) {
        for (const QVariant &e : array.toList()) {
            // An element that is no dictionary gives an empty name here but is still appended, so
            // positions in m_entries match those in the stored array.
            const QString name = e.toMap().value(QStringLiteral("Key")).toString();
            r.m_entries.append(FilterEntry(e, formOf(kind, name)));
        }
    }
    return r;
}

FilterRecord FilterRecord::firstRun(Kind kind)
{
    FilterRecord r(kind);
    r.m_exists = true;
    r.m_arrayIsList = true;
    for (const Spec &s : keys(kind))
        r.m_entries.append(s.period
                               ? FilterEntry::makePeriod(s.firstRunEnabled, s.firstRunValue, s.firstRunValue)
                               : FilterEntry::make(s.key, s.firstRunEnabled, s.firstRunValue, s.form));
    // Adds "Enabled" with 0 to the record, whatever the flags of its entries.
    r.setEnabled(false);
    return r;
}

QVariantMap FilterRecord::firstRunTaskFilters()
{
    const QVariantMap one = firstRun(Kind::Tasks).toMap();
    QVariantMap all;
    for (const QString &list : taskListKeys())
        all.insert(list, one);
    return all;
}

QVariantMap FilterRecord::toMap() const
{
    if (!m_exists)
        return {};
    // Starting from the stored map carries unknown fields along: with "Enabled" 1, "Array" [A, B]
    // and "X" 5, replacing B by C gives "Enabled" 1, "Array" [A, C] and "X" 5.
    QVariantMap m = m_stored;
    if (m_arrayIsList) {
        QVariantList array;
        for (const FilterEntry &e : m_entries)
            array.append(e.toVariant());
        m.insert(kArray, array);
    }
    return m;
}

bool FilterRecord::enabled() const
{
    return m_exists && m_stored.value(kEnabledKey).toBool();
}

void FilterRecord::setEnabled(bool enabled)
{
    // Even switching off makes the record exist, so toMap() then returns a map holding the flag.
    m_exists = true;
    m_stored.insert(kEnabledKey, enabled ? 1 : 0);
}

int FilterRecord::indexOf(const QString &name) const
{
    // Elements that are no dictionary are skipped but counted: in ["x", {"Key": "Title"}] the
    // index of "Title" is 1.
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].isDictionary() && m_entries[i].key() == name)
            return i;
    return -1;
}

const FilterEntry *FilterRecord::entry(const QString &name) const
{
    const int i = indexOf(name);
    // The pointer leads into m_entries, so it must not be kept after the list changes or the
    // record goes away.
    return i < 0 ? nullptr : &m_entries[i];
}

const FilterEntry *FilterRecord::activeEntry(const QString &name) const
{
    if (!enabled())
        return nullptr;
    const FilterEntry *e = entry(name);
    return e && e->enabled() ? e : nullptr;
}

void FilterRecord::replaceEntry(int index, const FilterEntry &entry)
{
    // This also absorbs the -1 that indexOf() returns for a missing key.
    if (index < 0 || index >= m_entries.size())
        return;
    m_entries[index] = entry;
}
