#include "platform/UserDefaults.h"

#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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
    return base + QStringLiteral("/Quillmate/Quillmate.conf");
}

void step(UserDefaults::Step s)
{
    if (const auto &hook = UserDefaults::stepHook())
        hook(s);
}

// Syncs a file or a folder by its path: 0 or the errno.
int syncPath(const QString &path, bool folder)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// Every key of the INI file at `path` with its value as stored.
QMap<QString, QVariant> readFile(const QString &path, QSettings::Status *status = nullptr)
{
    QMap<QString, QVariant> values;
    const QSettings file(path, QSettings::IniFormat);
    for (const QString &key : file.allKeys())
        values.insert(key, file.value(key));
    if (status)
        *status = file.status();
    return values;
}
// Whether the bytes of the file at `path`, read anew under a name QSettings
// has never seen, hold exactly `values`.
bool readsBackWhole(const QString &path, const QMap<QString, QVariant> &values)
{
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = written.readAll();
    if (written.error() != QFileDevice::NoError)
        return false;
    static int checks = 0;
    const QString check = path + QStringLiteral(".check-%1-%2").arg(::getpid()).arg(++checks);
    QFile copy(check);
    bool whole = copy.open(QIODevice::WriteOnly | QIODevice::Truncate) && copy.write(bytes) == bytes.size() &&
                 copy.flush();
    copy.close();
    if (whole) {
        QSettings::Status status = QSettings::NoError;
        whole = readFile(check, &status) == values && status == QSettings::NoError;
    }
    QFile::remove(check);
    return whole;
}
} // namespace

std::function<void(UserDefaults::Step)> &UserDefaults::stepHook()
{
    static std::function<void(Step)> hook;
    return hook;
}

UserDefaults::UserDefaults()
{
    reload();
}

UserDefaults::~UserDefaults()
{
    if (m_dirty)
        write();
}

UserDefaults &UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

void UserDefaults::reload()
{
    if (m_dirty)
        write();
    m_path = settingsPath();
    m_values = readFile(m_path);
    m_decoded.clear();
    m_dirty = false;
}

QString UserDefaults::write()
{
    const QString fresh = m_path + QStringLiteral(".writing");
    const QByteArray freshName = QFile::encodeName(fresh);
    ::unlink(freshName.constData());
    const auto failed = [&](const QString &why) {
        ::unlink(freshName.constData());
        return why.isEmpty() ? QStringLiteral("it could not be written") : why;
    };
    // Made private first: the write keeps its mode.
    if (!PrivateFiles::makeFile(fresh))
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    {
        QSettings out(fresh, QSettings::IniFormat);
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            out.setValue(it.key(), it.value());
        out.sync();
        if (out.status() != QSettings::NoError)
            return failed(QString::fromLocal8Bit(std::strerror(errno ? errno : EIO)));
    }
    step(Step::Written);
    // Read back from the disk's bytes (QSettings would answer a file it
    // just wrote from its own memory): every key, every value, as written.
    if (!readsBackWhole(fresh, m_values))
        return failed(QStringLiteral("the file written did not read back whole"));
    step(Step::Checked);
    if (const int error = syncPath(fresh, false))
        return failed(QString::fromLocal8Bit(std::strerror(error)));
    step(Step::Synced);
    if (::rename(freshName.constData(), QFile::encodeName(m_path).constData()) != 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    step(Step::Renamed);
    // In place all the same when the folder's sync fails: the next one makes it.
    syncPath(QFileInfo(m_path).absolutePath(), true);
    return {};
}

void UserDefaults::writeSoon()
{
    m_dirty = true;
    // Written once the event loop comes round, as a run of changes ends.
    if (m_writeSoon || !QCoreApplication::instance())
        return;
    m_writeSoon = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
            m_writeSoon = false;
            synchronize();
        },
        Qt::QueuedConnection);
}

bool UserDefaults::contains(const QString &key) const
{
    return m_values.contains(key);
}

QVariant UserDefaults::value(const QString &key) const
{
    const QVariant stored = m_values.value(key);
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
        remove(key);
        return;
    }
    // An equal value is not set again: every value set is written out at the
    // next sync, and activations set the same ones each time.
    const QByteArray encoded = encode(value);
    const QVariant stored = m_values.value(key);
    if (stored.typeId() == QMetaType::QByteArray && stored.toByteArray() == encoded)
        return;
    m_values.insert(key, encoded);
    writeSoon();
}

void UserDefaults::remove(const QString &key)
{
    if (m_values.remove(key) > 0)
        writeSoon();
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

bool UserDefaults::synchronize()
{
    if (!m_dirty)
        return true;
    const QString why = write();
    if (why.isEmpty()) {
        m_dirty = false;
        m_failureTold = false;
        return true;
    }
    qWarning("The settings file %s could not be written: %s", qPrintable(m_path), qPrintable(why));
    if (!std::exchange(m_failureTold, true) && writeFailed)
        writeFailed(QStringLiteral("Your settings could not be written to “%1” (%2). The file keeps the "
                                   "settings it held; the changes are kept and written as soon as the disk "
                                   "takes them.")
                        .arg(QDir::toNativeSeparators(m_path), why));
    // Tried again on its own every few seconds.
    if (!m_retryArmed && QCoreApplication::instance()) {
        m_retryArmed = true;
        QTimer::singleShot(3000, QCoreApplication::instance(), [this] {
            m_retryArmed = false;
            synchronize();
        });
    }
    return false;
}

void UserDefaults::clear()
{
    m_values.clear();
    m_decoded.clear();
    m_dirty = true;
    synchronize();
}
