#pragma once

#include <QHash>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>

// The user's preferences under plain string keys, kept with QSettings in the
// XDG config folder. Dictionaries and lists (the filters) are stored as
// QVariantMap / QVariantList. A missing key reads as an invalid QVariant, so
// callers can tell "absent" from 0.
class UserDefaults {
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

    // Writes pending changes to disk.
    void synchronize();
    // Removes every key (tests start from an empty set of defaults).
    void clear();
    // Re-reads the settings file, e.g. after the XDG folder changed in a test.
    void reload();

private:
    UserDefaults();
    std::unique_ptr<QSettings> m_settings;
    // The values as last decoded, with the stored form they were decoded from.
    mutable QHash<QString, std::pair<QByteArray, QVariant>> m_decoded;
};
