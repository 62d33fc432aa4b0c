#pragma once

#include "platform/objectstore/Record.h"

#include <QStringList>
#include <vector>

class ObjectStore;

// One record of a did-save: the record and the properties the save wrote.
struct RecordChange {
    Record *record = nullptr;
    quint64 changedMask = 0; // bit p = property p of the record's kind

    bool changed(const QString &key) const;
    QStringList changedKeys() const;
    // True when exactly this one key changed.
    bool onlyChanged(const QString &key) const;
};

// What one successful save wrote. Deleted records stay allocated (marked
// deleted), so the pointers are safe for the handler to use.
struct DidSaveInfo {
    ObjectStore *store = nullptr;
    std::vector<RecordChange> inserted;
    std::vector<RecordChange> updated;
    std::vector<RecordChange> deleted;

    bool isEmpty() const { return inserted.empty() && updated.empty() && deleted.empty(); }
};
