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
    if (sqlite3 *db = ObjectStoreImpl::of(store).handle())
        m_target = SideConnection::targetOf(db);
    m_sql = "SELECT " + columns + " FROM " + SqlName::quoted(ent.name) + " ORDER BY " +
            (byFirst && !first.isEmpty() ? first + ", pk" : QByteArray("pk"));
}

bool StoredTextRows::read(const std::function<void(const QByteArrayView *values)> &row) const
{
    if (m_target.path.isEmpty() || m_sql.isEmpty() || m_count == 0)
        return false;
    sqlite3 *db = SideConnection::open(m_target);
    if (!db)
        return false;
    sqlite3_stmt *st = nullptr;
    bool ok = sqlite3_prepare_v2(db, m_sql.constData(), int(m_sql.size()), &st, nullptr) == SQLITE_OK;
    std::vector<QByteArrayView> values(static_cast<size_t>(m_count), QByteArrayView());
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < m_count; ++i) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            const int bytes = sqlite3_column_bytes(st, i);
            values[size_t(i)] = text ? QByteArrayView(text, bytes) : QByteArrayView();
        }
        row(values.data());
    }
    ok = ok && rc == SQLITE_DONE;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}
