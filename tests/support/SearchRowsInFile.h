#pragma once

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

// The search rows of the store file at path, read on a connection of their
// own, by the identifier of the record each names, each record's rows
// sorted; empty when the file cannot be read. Tests and the crash bench
// compare them with what a full rebuild gives.
inline QMap<QString, QStringList> searchRowsInFile(const QString &path)
{
    QMap<QString, QStringList> out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT objectId, string FROM EntitySearchIndex", -1, &st, nullptr) ==
            SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out[QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))]
                    << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    for (QStringList &rows : out)
        rows.sort();
    return out;
}
