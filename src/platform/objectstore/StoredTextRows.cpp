/*
 * Turns a list of text attributes into a SELECT once, then runs it on a fresh connection for each
 * read. The constructor takes all it needs from the store (file, table, columns, order), so later
 * calls never touch the store. Both public reads end in the private one, with or without key
 * bounds, and keyRange() gives the bounds to divide among several readers.
 */
#include "platform/objectstore/StoredTextRows.h"

#include "platform/objectstore/ObjectStoreImpl.h"
#include "platform/objectstore/SqlName.h"

#include <sqlite3.h>

StoredTextRows::StoredTextRows(const ObjectStore &store, int entity, const std::vector<int> &attributes,
                               bool byFirst)
    : m_count(int(attributes.size()))
{
    const EntityDescription &ent = store.schema().entity(entity);
    QByteArray columns;
    QByteArray first;
    for (int a : attributes) {
        const AttributeDescription &attr = ent.attributes[size_t(a)];
        if (attr.apart || attr.type != AttributeType::Text)
            return; // not read here: read() fails
        columns += (columns.isEmpty() ? "" : ", ") + SqlName::quoted(attr.name);
        if (first.isEmpty())
            first = SqlName::quoted(attr.name);
    }
    // Without a handle the target's path stays empty, which read() and keyRange() take as having
    // no file.
    if (sqlite3 *db = ObjectStoreImpl::of(store).handle())
        m_target = SideConnection::targetOf(db);
    m_table = SqlName::quoted(ent.name);
    // The key settles the order among rows with equal first texts.
    m_order = byFirst && !first.isEmpty() ? first + ", pk" : QByteArray("pk");
    m_sql = "SELECT " + columns + " FROM " + m_table;
}

bool StoredTextRows::read(const std::function<void(const QByteArrayView *values)> &row) const
{
    return read(row, nullptr);
}

bool StoredTextRows::read(const std::function<void(const QByteArrayView *values)> &row, qint64 fromKey,
                          qint64 toKey) const
{
    // Any order but the plain key order is refused before a connection is opened.
    if (m_order != "pk")
        return false;
    const std::pair<qint64, qint64> keys(fromKey, toKey);
    return read(row, &keys);
}

bool StoredTextRows::read(const std::function<void(const QByteArrayView *values)> &row,
                          const std::pair<qint64, qint64> *keys) const
{
    if (m_target.path.isEmpty() || m_sql.isEmpty() || m_count == 0)
        return false;
    sqlite3 *db = SideConnection::open(m_target);
    if (!db)
        return false;
    // The keys are bound, never written into the statement.
    const QByteArray sql = m_sql + (keys ? " WHERE pk >= ?1 AND pk < ?2" : "") + " ORDER BY " + m_order;
    sqlite3_stmt *st = nullptr;
    // Each later step depends on ok, so a failure still reaches the finalize and close below;
    // finalizing a null statement does nothing.
    bool ok = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK;
    if (ok && keys)
        ok = sqlite3_bind_int64(st, 1, keys->first) == SQLITE_OK &&
             sqlite3_bind_int64(st, 2, keys->second) == SQLITE_OK;
    std::vector<QByteArrayView> values(static_cast<size_t>(m_count), QByteArrayView());
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < m_count; ++i) {
            // The text is asked for before its length, so that the length counts the UTF-8 bytes
            // of this very text. SQLite may reuse the memory at the next step, hence views valid
            // only during the call.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            const int bytes = sqlite3_column_bytes(st, i);
            values[size_t(i)] = text ? QByteArrayView(text, bytes) : QByteArrayView();
        }
        row(values.data());
    }
    // The loop also ends on an error; only SQLITE_DONE means that every row was handed over.
    ok = ok && rc == SQLITE_DONE;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

std::pair<qint64, qint64> StoredTextRows::keyRange() const
{
    std::pair<qint64, qint64> range(0, 0);
    if (m_target.path.isEmpty() || m_table.isEmpty())
        return range;
    sqlite3 *db = SideConnection::open(m_target);
    if (!db)
        return range;
    const QByteArray sql = "SELECT min(pk), max(pk) FROM " + m_table;
    sqlite3_stmt *st = nullptr;
    // min and max over an empty table still give one row, holding NULLs, hence the type check.
    // Keys 3 to 10 give {3, 11}, which splits into [3, 7) and [7, 11) with no key read twice.
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        range = {sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1) + 1};
    sqlite3_finalize(st);
    sqlite3_close(db);
    return range;
}
