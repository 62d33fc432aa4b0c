#pragma once

#include "platform/UpwardSlot.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <utility>

// The user's preferences under plain string keys, kept in an INI file in the
// XDG config folder (QSettings' format). Dictionaries and lists (the
// filters) are stored as QVariantMap / QVariantList. A missing key reads as
// an invalid QVariant, so callers can tell "absent" from 0.
//
// The file is written whole or not at all: every key into a new file beside
// it, read back and compared, synced, then renamed over it. A write the disk
// refuses keeps the file as it was, is told once (writeFailed) and is tried
// again on its own every few seconds; the values stay in memory meanwhile.
class UserDefaults
{
public:
    static UserDefaults &standard();

    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    QString stringForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const; // 0 when absent
    bool boolForKey(const QString &key) const;      // false when absent
    QVariantMap dictionaryForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;
    QDateTime dateForKey(const QString &key) const;

    // Writes pending changes to disk; false when the disk refused them
    // (they stay pending, and are tried again).
    bool synchronize();
    // Removes every key (tests start from an empty set of defaults).
    void clear();
    // Re-reads the settings file, e.g. after the XDG folder changed in a test.
    void reload();

    // A write of the file refused, in the user's words: told once until a
    // write succeeds again.
    static inline UpwardSlot<void(const QString &)> writeFailed{"UserDefaults::writeFailed"};
    // The steps of a write, where the tests stop it (for tests only).
    enum class Step { Written, Checked, Synced, Renamed };
    static std::function<void(Step)> &stepHook();

    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

private:
    UserDefaults();
    // The file written now; "" or why not.
    QString write();
    void writeSoon();
    QString m_path;
    // Every key with its value in the form the file holds it.
    QMap<QString, QVariant> m_values;
    bool m_dirty = false;
    bool m_writeSoon = false;
    bool m_retryArmed = false;
    bool m_failureTold = false;
    // The values as last decoded, with the stored form they were decoded from.
    mutable QHash<QString, std::pair<QByteArray, QVariant>> m_decoded;
};
