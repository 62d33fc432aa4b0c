/*
 * Keeps settings in one JSON file, which is read afresh for each lookup and rewritten whole for
 * each change. Writing and watching meet in m_lastWritten: setValue leaves its bytes there, and
 * fileChanged compares the file with them before it posts a notification.
 */
#include "store/CloudDefaults.h"

#include "platform/NotificationCenter.h"
#include "platform/PrivateFiles.h"
#include "store/FileManager.h"
#include "store/IcloudManager.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace
{

// A missing, unreadable or malformed file gives an empty object, so every key then looks absent.
QJsonObject readObject(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

CloudDefaults &CloudDefaults::shared()
{
    static CloudDefaults *instance = new CloudDefaults; // lives as long as the process
    return *instance;
}

QString CloudDefaults::filePath()
{
    const QString folder =
        IcloudManager::connectIcloud() ? IcloudManager::containerPath() : FileManager::appFolderURL();
    return QDir(folder).filePath(QStringLiteral("Cloud Settings.json"));
}

QVariant CloudDefaults::valueForKey(const QString &key) const
{
    const QJsonObject object = readObject(filePath());
    return object.contains(key) ? object.value(key).toVariant() : QVariant();
}

qint64 CloudDefaults::integerForKey(const QString &key) const
{
    const QVariant v = valueForKey(key);
    bool ok = false;
    // Text holding a number converts too, so "2" gives 2. A caller that must tell a stored 0 from
    // an absent key needs valueForKey.
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

bool CloudDefaults::setValue(const QString &key, const QVariant &value)
{
    const QString path = filePath();
    QJsonObject object = readObject(path);
    // An invalid QVariant removes the key instead of storing a null.
    if (value.isValid())
        object.insert(key, QJsonValue::fromVariant(value));
    else
        object.remove(key);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    m_lastWritten = QJsonDocument(object).toJson(QJsonDocument::Compact);
    f.write(m_lastWritten);
    // The user's alone, whatever the umask.
    f.setPermissions(PrivateFiles::kFileMode);
    return f.commit();
}

void CloudDefaults::start()
{
    // Starting again follows the file to where it is now.
    stop();
    m_watcher = new QFileSystemWatcher(this);
    const QString path = filePath();
    m_watcher->addPath(QFileInfo(path).absolutePath());
    if (QFile::exists(path))
        m_watcher->addPath(path);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &CloudDefaults::fileChanged);
    // The folder is watched as well because a file that does not exist yet cannot be, and one
    // replaced by a rename drops out of the watcher. Once the file is there again it is added back
    // and its contents are compared at once.
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        const QString p = filePath();
        if (QFile::exists(p) && !m_watcher->files().contains(p)) {
            m_watcher->addPath(p);
            fileChanged();
        }
    });
}

void CloudDefaults::stop()
{
    delete m_watcher;
    m_watcher = nullptr;
}

void CloudDefaults::fileChanged()
{
    QFile f(filePath());
    // A file that is absent for a moment is not news; the folder watch picks it up when it
    // returns.
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray now = f.readAll();
    // Our own writes are not news from another device.
    if (now == m_lastWritten)
        return;
    // Remembered before posting, so a second signal for the same contents posts nothing.
    m_lastWritten = now;
    if (m_watcher && !m_watcher->files().contains(filePath()))
        m_watcher->addPath(filePath());
    NotificationCenter::defaultCenter().post(QStringLiteral("com.orvane.quillmate.preferences"));
}
