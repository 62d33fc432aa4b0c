#pragma once

#include <QModelIndex>
#include <QVariant>

class Record;

// The role through which a list model names the stored record of a row, so
// that the list kit (TableViewExtended, PanelFactories::showPanel's callers,
// the probe) works over any model: a row without a record (a header, a
// separator) answers none.
namespace RecordRoles
{
inline constexpr int Record = Qt::UserRole + 0x100;

inline QVariant value(::Record *record)
{
    return QVariant::fromValue(static_cast<void *>(record));
}

inline ::Record *recordAt(const QModelIndex &index)
{
    return index.isValid() ? static_cast<::Record *>(index.data(Record).value<void *>()) : nullptr;
}
} // namespace RecordRoles
