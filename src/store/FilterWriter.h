#pragma once

#include "store/FilterRecord.h"

#include <optional>

// Where one filter record lives in the user defaults and how a filter
// button writes it. The writer keeps an in-memory copy of the record; each
// write reads the whole store afresh, puts the changed entry from the copy
// into it, writes and synchronises the defaults at once, and reads the copy
// back. A key without an entry in the copy stores nothing.
class FilterWriter
{
public:
    // The record of one task list under "TaskFilters" (key: the list type).
    static FilterWriter taskList(int listType);
    static FilterWriter projects();
    static FilterWriter contacts();

    FilterRecord::Kind kind() const { return m_kind; }
    // The in-memory copy.
    const FilterRecord &record() const { return m_record; }
    // The copy as a dictionary; empty when nothing is stored.
    QVariantMap dictionary() const { return m_record.toMap(); }
    // Reads the copy from the defaults again.
    void reload();

    // Stores a key's value: the entry and the record become enabled (the
    // contact filter keeps the entry's "Enabled" as stored). False when the
    // copy has no entry of the key.
    bool storeValue(const QString &key, const FilterValue &value);
    // Stores one bound of "Period", enabling the entry and the record.
    bool storeFrom(const FilterValue &from);
    bool storeTo(const FilterValue &to);
    // "Period" back to "±#" and "±#", its entry disabled; a task record keeps
    // its "Enabled", a project record becomes enabled.
    bool clearPeriod();
    // Writes the first-run record (the lists' "Clear filter"); for a task
    // list the other lists' records stay as they are.
    void reset();

private:
    FilterWriter(FilterRecord::Kind kind, QString listKey);
    FilterRecord readStored() const;
    // Steps 1 and 3–6 of a write, once the entry at index was changed.
    void write(int index, const FilterEntry &entry, std::optional<bool> recordEnabled);
    void writeRecord(const FilterRecord &record);

    FilterRecord::Kind m_kind;
    QString m_listKey; // empty: the store is the record itself
    FilterRecord m_record;
};
