/*
 * Creates folders and files with the mode given in the creating call itself, so none stands open
 * to others even briefly.
 */
#include "platform/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString PrivateFiles::makeFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return {};
    // Each missing folder from the top, so that the system's reason of the
    // first that cannot be made is known.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // An absolute "/a/b" is built as "/a", then "/a/b"; a relative "a/b" as "./a", then "./a/b".
    QString at = path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral(".");
    for (const QString &part : parts) {
        at += QLatin1Char('/') + part;
        // EEXIST is the usual answer for the upper folders, and also covers one made by another
        // process meanwhile.
        if (::mkdir(QFile::encodeName(at).constData(), 0700) == 0 || errno == EEXIST) {
            if (QFileInfo(at).isDir())
                continue;
            // Something other than a folder holds the name; errno would only say that it exists,
            // so the reason is given outright.
            return QString::fromLocal8Bit(std::strerror(ENOTDIR));
        }
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    return {};
}

bool PrivateFiles::makeFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // O_EXCL leaves an existing file's content and mode alone, and that counts as success.
    return errno == EEXIST;
}
