#pragma once

#include "platform/objectstore/Schema.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

struct AttributeColumns;
struct sqlite3;
class Record;

// The narrow tables of the attributes kept apart from their kind's rows
// (Schema::keepApart): one table per attribute, "<Kind>_<attribute>_values"
// (pk INTEGER PRIMARY KEY, value), holding a row per record whose value is
// present. The object store creates them with its tables, fills them from an
// older file's rows once and reads them into the same columns as the rows'
// values; a save writes its changes of them (named by table()) in its own
// transaction.
class ApartValueTables
{
public:
    static bool anyIn(const EntityDescription &ent);
    // The properties (bits of Record change masks) kept apart.
    static quint64 mask(const EntityDescription &ent);

    // The statements that make the kind's tables. `rowColumns` are the
    // columns the kind's table has now (empty when it is made in the same
    // run): a value still kept in the rows is copied to its table and the
    // column dropped, in the caller's transaction.
    static QList<QByteArray> schemaSteps(const EntityDescription &ent, const QSet<QString> &rowColumns);

    // Reads the kind's tables into the slots of `records`, which must be the
    // kind's records in key order. A row without a record is skipped. Returns
    // the largest key read (0 for none), nullopt on a failed read (`error`).
    static std::optional<qint64> read(sqlite3 *db, const EntityDescription &ent,
                                      const std::vector<Record *> &records, AttributeColumns &columns,
                                      QString *error);

    // The table of an attribute kept apart, as an SQL name.
    static QByteArray table(const EntityDescription &ent, const AttributeDescription &attr);

private:
    // The values kept apart are numbers.
    static const char *sqlType(AttributeType t);
};
