#pragma once

#include "platform/objectstore/SideConnection.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <functional>
#include <utility>
#include <vector>

class ObjectStore;

// Reads text attributes of a kind's rows as the store's file holds them, on
// a read-only connection of its own, without making records: a reader on
// another thread can go through a large kind while the store's thread goes
// on (it sees the file as of the moment its read began).
//
//   const StoredTextRows rows(store, EntitySearchIndex::EntityIndex, {objectId, string});
//   std::thread([rows] { rows.read([](const QByteArrayView *v) { ... v[0], v[1] ... }); });
class StoredTextRows
{
public:
    // Made on the store's thread; names no attribute kept apart. The rows
    // come in key order, or grouped by the text of attributes[0] (equal
    // texts one after the other, each group in key order) when byFirst.
    StoredTextRows(const ObjectStore &store, int entity, const std::vector<int> &attributes,
                   bool byFirst = false);

    // On any thread: calls row(values) for every stored row in that order,
    // values[i] the row's text of attributes[i] in UTF-8 as the file holds
    // it (empty when absent), valid during the call. False
    // when the file could not be read to its end (rows read so far were
    // handed over) or there is no file.
    bool read(const std::function<void(const QByteArrayView *values)> &row) const;
    // The same for the rows whose primary keys lie in [fromKey, toKey) only
    // (key order only): readers on several threads share a large kind.
    bool read(const std::function<void(const QByteArrayView *values)> &row, qint64 fromKey,
              qint64 toKey) const;
    // On any thread: the smallest and one past the largest primary key of
    // the stored rows ({0, 0} without rows or file).
    std::pair<qint64, qint64> keyRange() const;

private:
    SideConnection::Target m_target;
    bool read(const std::function<void(const QByteArrayView *values)> &row,
              const std::pair<qint64, qint64> *keys) const;

    QByteArray m_sql;
    QByteArray m_table; // quoted
    QByteArray m_order;
    int m_count = 0;
};
