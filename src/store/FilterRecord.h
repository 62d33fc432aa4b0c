#pragma once

#include "store/FilterEntry.h"

#include <QList>
#include <QVariantMap>

// A filter dictionary, the persisted record of one filter popover:
// "Enabled" (0 or 1) and "Array", the entries in their stored order. Three
// stores hold them in the user defaults: "TaskFilters" (one record per
// filterable task list), "ProjectsFilters" and "ContactsFilters". Every
// reader and writer goes through this form; the codec keeps the order and
// whatever it does not know.
class FilterRecord
{
public:
    enum class Kind { Tasks, Projects, Contacts };

    // One key of a kind's table, in stored order, with its first-run value.
    struct KeySpec {
        QString key;
        FilterValue::Form form;
        bool period = false;
        FilterValue firstRunValue;
        bool firstRunEnabled = false;
    };
    static const QList<KeySpec> &keys(Kind kind);
    // The form a key's values take; Text for a key the kind does not know.
    static FilterValue::Form formOf(Kind kind, const QString &key);

    // The defaults key of each store.
    static QString defaultsKey(Kind kind);
    // The lists that have a task filter: "0", "1", "2", "3", "6".
    static QStringList taskListKeys();

    // No record (nothing stored): not enabled, no entries.
    FilterRecord() = default;
    explicit FilterRecord(Kind kind) : m_kind(kind) {}
    // Reads a stored dictionary; anything else is no record.
    static FilterRecord read(const QVariant &stored, Kind kind);
    // The first-run record, also the one "Clear filter" writes.
    static FilterRecord firstRun(Kind kind);
    // "TaskFilters" at first run: the first-run task record under every list.
    static QVariantMap firstRunTaskFilters();

    QVariantMap toMap() const;

    Kind kind() const { return m_kind; }
    bool exists() const { return m_exists; }
    bool enabled() const;
    void setEnabled(bool enabled);

    const QList<FilterEntry> &entries() const { return m_entries; }
    // The position of the first entry of the key, or -1.
    int indexOf(const QString &key) const;
    // The first entry of the key, or null.
    const FilterEntry *entry(const QString &key) const;
    // The entry of the key when the record and the entry are both enabled.
    const FilterEntry *activeEntry(const QString &key) const;
    void replaceEntry(int index, const FilterEntry &entry);

private:
    Kind m_kind = Kind::Tasks;
    bool m_exists = false;
    QVariantMap m_stored;
    bool m_arrayIsList = false;
    QList<FilterEntry> m_entries;
};
