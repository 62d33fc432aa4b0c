/*
 * Saves changes to one filter record in the user defaults and keeps a copy of it in m_record. A
 * change looks up its entry in that copy, edits it, and passes through write(), which merges it
 * with the stored record, and writeRecord(), which saves and reloads. Task lists share one
 * dictionary with a record per list key; for projects and contacts an empty m_listKey means the
 * store value is the record itself.
 */
#include "store/FilterWriter.h"

#include "platform/UserDefaults.h"

FilterWriter::FilterWriter(FilterRecord::Kind kind, QString listKey)
    : m_kind(kind), m_listKey(std::move(listKey))
{
    reload();
}

FilterWriter FilterWriter::taskList(int listType)
{
    // List type 3, for example, works on the record under "3" inside "TaskFilters".
    return FilterWriter(FilterRecord::Kind::Tasks, QString::number(listType));
}

FilterWriter FilterWriter::projects()
{
    return FilterWriter(FilterRecord::Kind::Projects, QString());
}
FilterWriter FilterWriter::contacts()
{
    return FilterWriter(FilterRecord::Kind::Contacts, QString());
}

FilterRecord FilterWriter::readStored() const
{
    const QVariant store = UserDefaults::standard().value(FilterRecord::defaultsKey(m_kind));
    if (m_listKey.isEmpty())
        return FilterRecord::read(store, m_kind);
    // Without a dictionary there is no record for this list, so the result has exists() false.
    if (store.typeId() != QMetaType::QVariantMap)
        return FilterRecord(m_kind);
    return FilterRecord::read(store.toMap().value(m_listKey), m_kind);
}

void FilterWriter::reload()
{
    m_record = readStored();
}

void FilterWriter::writeRecord(const FilterRecord &record)
{
    UserDefaults &defaults = UserDefaults::standard();
    const QString storeKey = FilterRecord::defaultsKey(m_kind);
    if (m_listKey.isEmpty()) {
        defaults.setValue(storeKey, record.toMap());
    } else {
        // Another value than a dictionary under the store key is replaced.
        QVariantMap store = defaults.dictionaryForKey(storeKey);
        // Replaces the record of this list alone; those of the other lists go back as they were
        // read.
        store.insert(m_listKey, record.toMap());
        defaults.setValue(storeKey, store);
    }
    defaults.synchronize();
    // Brings m_record in line with what was just saved, so the next change finds its index in
    // current entries.
    reload();
}

void FilterWriter::write(int index, const FilterEntry &entry, std::optional<bool> recordEnabled)
{
    // The stored record, with the entry list of the in-memory copy.
    FilterRecord stored = readStored();
    // Fields outside "Array" come from the fresh read, so a change to them since the last reload()
    // is kept; the array comes from m_record, which is also where the index was found.
    QVariantMap map = stored.exists() ? stored.toMap() : QVariantMap();
    FilterRecord copy = m_record;
    copy.replaceEntry(index, entry);
    map.insert(QStringLiteral("Array"), copy.toMap().value(QStringLiteral("Array")));
    FilterRecord next = FilterRecord::read(map, m_kind);
    // Without a given flag the stored one stays; a record that did not exist yet gets an explicit
    // 0.
    if (recordEnabled)
        next.setEnabled(*recordEnabled);
    else if (!stored.exists())
        next.setEnabled(false);
    writeRecord(next);
}

bool FilterWriter::storeValue(const QString &key, const FilterValue &value)
{
    const int index = m_record.indexOf(key);
    if (index < 0)
        return false;
    FilterEntry e = m_record.entries()[index];
    // A contacts entry keeps its own flag here; for tasks and projects, storing a value also
    // switches the entry on.
    if (m_kind != FilterRecord::Kind::Contacts)
        e.setEnabled(true);
    e.setValue(value);
    write(index, e, true);
    return true;
}

bool FilterWriter::storeFrom(const FilterValue &from)
{
    const int index = m_record.indexOf(QStringLiteral("Period"));
    if (index < 0)
        return false;
    FilterEntry e = m_record.entries()[index];
    e.setEnabled(true);
    // "To" keeps its stored value, so the two ends of the period can be set separately.
    e.setFrom(from);
    write(index, e, true);
    return true;
}

bool FilterWriter::storeTo(const FilterValue &to)
{
    const int index = m_record.indexOf(QStringLiteral("Period"));
    if (index < 0)
        return false;
    FilterEntry e = m_record.entries()[index];
    e.setEnabled(true);
    e.setTo(to);
    write(index, e, true);
    return true;
}

bool FilterWriter::clearPeriod()
{
    const int index = m_record.indexOf(QStringLiteral("Period"));
    if (index < 0)
        return false;
    FilterEntry e = m_record.entries()[index];
    e.setEnabled(false);
    e.setFrom(FilterValue::any());
    e.setTo(FilterValue::any());
    // Clearing the period switches a projects record on, while for other kinds nullopt leaves the
    // record's flag as stored.
    write(index, e, m_kind == FilterRecord::Kind::Projects ? std::optional<bool>(true) : std::nullopt);
    return true;
}

void FilterWriter::reset()
{
    // Bypasses write(), so the whole record is replaced, including fields that write() would have
    // carried over.
    writeRecord(FilterRecord::firstRun(m_kind));
}
