#include "platform/UserDefaults.h"

#include "platform/PrivateFiles.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>
#include <QStandardPaths>

namespace
{
// INI files keep plain numbers and booleans as text; each value is stored in
// its QDataStream form so that its type survives a restart.
const QByteArray kTypedMagic = QByteArrayLiteral("QMv1");

QByteArray encode(const QVariant &value)
{
    QByteArray bytes = kTypedMagic;
    QDataStream out(&bytes, QIODevice::Append);
    out.setVersion(QDataStream::Qt_6_4);
    out << value;
    return bytes;
}

QVariant decode(const QVariant &stored)
{
    if (stored.typeId() != QMetaType::QByteArray)
        return stored;
    const QByteArray bytes = stored.toByteArray();
    if (!bytes.startsWith(kTypedMagic))
        return stored;
    QDataStream in(bytes.mid(kTypedMagic.size()));
    in.setVersion(QDataStream::Qt_6_4);
    QVariant value;
    in >> value;
    return in.status() == QDataStream::Ok ? value : QVariant();
}

QString settingsPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    PrivateFiles::makeFolder(base + QStringLiteral("/Quillmate"));
    // Made private before the first write: the settings' writes keep its mode.
    const QString path = base + QStringLiteral("/Quillmate/Quillmate.conf");
    PrivateFiles::makeFile(path);
    return path;
}
} // namespace

UserDefaults::UserDefaults()
{
    reload();
}

UserDefaults &UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

void UserDefaults::reload()
{
    if (m_settings)
        m_settings->sync();
    m_settings = std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
}

bool UserDefaults::contains(const QString &key) const
{
    return m_settings->contains(key);
}

QVariant UserDefaults::value(const QString &key) const
{
    const QVariant stored = m_settings->value(key);
    if (stored.typeId() != QMetaType::QByteArray)
        return stored;
    // Decoded once per stored form: a delete of thousands of calendar tasks
    // asked for the chosen calendars thousands of times.
    const QByteArray bytes = stored.toByteArray();
    if (const auto known = m_decoded.constFind(key); known != m_decoded.constEnd() && known->first == bytes)
        return known->second;
    QVariant value = decode(stored);
    m_decoded.insert(key, {bytes, value});
    return value;
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    if (!value.isValid()) {
        m_settings->remove(key);
        return;
    }
    // An equal value is not set again: every value set is written out at the
    // next sync, and activations set the same ones each time.
    const QByteArray encoded = encode(value);
    const QVariant stored = m_settings->value(key);
    if (stored.typeId() == QMetaType::QByteArray && stored.toByteArray() == encoded)
        return;
    m_settings->setValue(key, encoded);
}

void UserDefaults::remove(const QString &key)
{
    m_settings->remove(key);
}

QString UserDefaults::stringForKey(const QString &key) const
{
    return value(key).toString();
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    return value(key).toLongLong();
}

bool UserDefaults::boolForKey(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().toLower();
        return s == QLatin1String("yes") || s == QLatin1String("true") || s.toLongLong() != 0;
    }
    return v.toBool();
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    return value(key).toMap();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    return value(key).toList();
}

QDateTime UserDefaults::dateForKey(const QString &key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

void UserDefaults::synchronize()
{
    m_settings->sync();
}

void UserDefaults::clear()
{
    m_settings->clear();
    m_settings->sync();
}
