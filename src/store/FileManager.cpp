/*
 * Builds the application folder's path, creates folders there and searches the images folder for a
 * file with given bytes. The folder methods start from appFolderURL(), while the search uses the
 * folder IcloudManager names.
 */
#include "store/FileManager.h"

#include "platform/PrivateFiles.h"
#include "store/IcloudManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

QString FileManager::appFolderURL()
{
    // Without HOME the data location is "/" followed by ".local/share".
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Quillmate"));
}

QString FileManager::makeAppFolder()
{
    return PrivateFiles::makeFolder(appFolderURL());
}

bool FileManager::createAppFolder()
{
    const QString path = appFolderURL();
    // False stands both for a path that exists, even as a plain file, and for a failed mkdir.
    if (QFileInfo::exists(path))
        return false;
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0; // this folder alone, the user's
}

bool FileManager::createFolder(const QString &name)
{
    const QString path = appFolderURL() + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
        return false;
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0; // this folder alone, the user's
}

std::optional<QStringList> FileManager::listFileDevice()
{
    const QDir dir(IcloudManager::imageUrl());
    // Checked first because entryInfoList() gives an empty list for an unreadable folder too,
    // which would look like a folder without entries.
    if (!dir.exists() || !QFileInfo(dir.path()).isReadable())
        return std::nullopt;
    QStringList out;
    const auto entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : entries)
        out << fi.absoluteFilePath();
    return out;
}

QString FileManager::existPhotoData(const QByteArray &data)
{
    const auto files = listFileDevice();
    if (!files)
        return {};
    for (const QString &path : *files) {
        const QFileInfo fi(path);
        // Comparing sizes first avoids reading files that cannot match; sub-folders, which the
        // listing includes, are passed over.
        if (!fi.isFile() || fi.size() != data.size())
            continue;
        QFile f(path);
        // A file that cannot be opened is skipped, and among equal files the first by name wins.
        if (f.open(QIODevice::ReadOnly) && f.readAll() == data)
            return fi.fileName();
    }
    return {};
}
