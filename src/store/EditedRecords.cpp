/*
 * Keeps one process-wide count of open edits per record address; a record counts as edited while
 * its key is present, so each begin needs its end.
 */
#include "store/EditedRecords.h"

#include <QHash>

namespace
{
QHash<const Record *, int> &edited()
{
    static QHash<const Record *, int> records;
    return records;
}
} // namespace

void EditedRecords::begin(const Record *record)
{
    if (record)
        ++edited()[record];
}

void EditedRecords::end(const Record *record)
{
    // The key goes at zero because isEdited tests only for its presence: two begins and one end
    // leave 1, still edited. An end without a begin does nothing.
    const auto it = edited().find(record);
    if (it != edited().end() && --it.value() <= 0)
        edited().erase(it);
}

bool EditedRecords::isEdited(const Record *record)
{
    return record && edited().contains(record);
}
