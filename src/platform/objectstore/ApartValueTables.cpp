/*
 * Builds the SQL for the attributes held outside their kind's rows and reads their values back
 * into the memory columns. schemaSteps and read both walk the kind's attributes, pass over those
 * not marked apart and take the table's name from table(), so they agree on it. The caller runs
 * the returned statements in order; read needs the tables to exist.
 */
#include "platform/objectstore/ApartValueTables.h"

#include "platform/objectstore/AttributeColumns.h"
#include "platform/objectstore/Record.h"
#include "platform/objectstore/SqlName.h"

#include <bit>
#include <sqlite3.h>

const char *ApartValueTables::sqlType(AttributeType t)
{
    return t == AttributeType::Decimal ? "REAL" : "INTEGER";
}

QByteArray ApartValueTables::table(const EntityDescription &ent, const AttributeDescription &attr)
{
    // Quoted as one name after joining: kind Trip with attribute cost gives Trip_cost_values.
    return SqlName::quoted(ent.name + QLatin1Char('_') + attr.name + QStringLiteral("_values"));
}

bool ApartValueTables::anyIn(const EntityDescription &ent)
{
    return mask(ent) != 0;
}

quint64 ApartValueTables::mask(const EntityDescription &ent)
{
    return ent.apartMask;
}

QList<QByteArray> ApartValueTables::schemaSteps(const EntityDescription &ent, const QSet<QString> &rowColumns)
{
    QList<QByteArray> sql;
    for (const auto &a : ent.attributes) {
        if (!a.apart)
            continue;
        const QByteArray t = table(ent, a);
        sql << "CREATE TABLE IF NOT EXISTS " + t + " (pk INTEGER PRIMARY KEY, value " + sqlType(a.type) + ')';
        if (!rowColumns.contains(a.name))
            continue;
        // A file that still keeps the values in the rows: moved once. Only
        // rows with a whole-number key can name a record (others make the
        // load refuse the file anyway).
        const QByteArray column = SqlName::quoted(a.name), kind = SqlName::quoted(ent.name);
        sql << "INSERT OR REPLACE INTO " + t + " (pk, value) SELECT pk, " + column + " FROM " + kind +
                   " WHERE " + column + " IS NOT NULL AND typeof(pk) = 'integer'";
        // Must follow the copy, which reads this column. Once it is gone, rowColumns no longer
        // names it and the move is not repeated.
        sql << "ALTER TABLE " + kind + " DROP COLUMN " + column;
    }
    return sql;
}

std::optional<qint64> ApartValueTables::read(sqlite3 *db, const EntityDescription &ent,
                                             const std::vector<Record *> &records, AttributeColumns &columns,
                                             QString *error)
{
    qint64 top = 0;
    for (const auto &a : ent.attributes) {
        if (!a.apart)
            continue;
        const QByteArray sql = "SELECT pk, value FROM " + table(ent, a) + " ORDER BY pk";
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
            return std::nullopt;
        }
        auto &values = columns.numeric[size_t(a.column)];
        // Both in key order: one walk.
        auto next = records.begin();
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 pk = sqlite3_column_int64(st, 0);
            // Counted before the match, so the keys of rows without a record raise the result too.
            top = std::max(top, pk);
            // With records 2, 5, 9 and rows 5, 7 the walk stops at 5 and takes the value, then
            // stops at 9 and skips row 7.
            while (next != records.end() && (*next)->primaryKey() < pk)
                ++next;
            if (next == records.end() || (*next)->primaryKey() != pk ||
                sqlite3_column_type(st, 1) == SQLITE_NULL)
                continue;
            if (a.type == AttributeType::Decimal) {
                const double d = sqlite3_column_double(st, 1);
                // -0.0 equals 0.0 but has other bits; storing 0.0 for both gives equal values
                // equal bits.
                values.set((*next)->slot(), std::bit_cast<qint64>(d == 0.0 ? 0.0 : d));
            } else {
                values.set((*next)->slot(), sqlite3_column_int64(st, 1));
            }
        }
        // The loop also ends on a failure. The message is taken before sqlite3_finalize, and
        // values already set stay in the columns.
        if (rc != SQLITE_DONE)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            return std::nullopt;
    }
    return top;
}
