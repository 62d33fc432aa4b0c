/*
 * Chooses the images folder that goes with the store in use, and saves, removes, finds and decodes
 * photo files there. imageUrl turns the state from stateDB into a folder and works it out again at
 * each call, as no state is kept here. Saving, removing and looking up refuse a name that
 * isPlainFileName rejects before they join it to a folder. A read by name goes through photoPath
 * to readPictureFile and on to PictureReader, while saving and removing tell PhotoThumbnails of
 * the file by its canonical path.
 */
#include "store/IcloudManager.h"

#include "platform/PictureReader.h"
#include "platform/PrivateFiles.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/FileManager.h"
#include "store/PhotoThumbnails.h"
#include "store/StoreStacks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool IcloudManager::connectIcloud()
{
    const QString path = containerPath();
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString IcloudManager::containerPath()
{
    return qEnvironmentVariable("QUILLMATE_CLOUD_DIR");
}

int IcloudManager::stateDB()
{
    // Asked first, so that a container has no effect while the sample store is active.
    if (StoreStacks::sampleActive())
        return -1;
    return connectIcloud() ? 0 : 1;
}

QString IcloudManager::localImagesUrl()
{
    return FileManager::appFolderURL() + QStringLiteral("/Vantorel Images");
}

QString IcloudManager::sampleImagesUrl()
{
    return localImagesUrl();
}

// Without a container the prefix is empty and the result lies at the root of the file system, so
// imageUrl takes this folder in state 0 alone.
QString IcloudManager::iCloudImagesUrl()
{
    return containerPath() + QStringLiteral("/Documents/Vantorel Images");
}

QString IcloudManager::imageUrl()
{
    switch (stateDB()) {
    case -1:
        return sampleImagesUrl();
    case 0:
        return iCloudImagesUrl();
    default:
        return localImagesUrl();
    }
}

std::optional<QStringList> IcloudManager::listImageURL()
{
    return FileManager::listFileDevice();
}

bool IcloudManager::isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            return false;
    return true;
}

namespace
{
bool sameBytes(const QString &path, const QByteArray &data)
{
    // The sizes are compared first, so a file of another length is not read. A file that cannot be
    // opened counts as different, and the caller then tries the next name.
    QFile f(path);
    return f.size() == data.size() && f.open(QIODevice::ReadOnly) && f.readAll() == data;
}
} // namespace

std::optional<QString> IcloudManager::saveImageWithData(const QByteArray &data, const QString &name,
                                                        QString *error)
{
    const auto fail = [&](const QString &why) -> std::optional<QString> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!isPlainFileName(name))
        return fail(QStringLiteral("“%1” is not a plain file name.").arg(name));
    const QString folder = imageUrl();
    if (!PrivateFiles::makeFolder(folder).isEmpty())
        return fail(QStringLiteral("The images folder “%1” could not be created.").arg(folder));

    // Never overwrite other bytes: find the first free (or identical) name.
    const QFileInfo fi(name);
    // The name is split at its last dot: “a.b.jpg” gives “a.b” and “.jpg”, so the first name tried
    // after it is “a.b 2.jpg”.
    const QString base = fi.completeBaseName();
    const QString ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    QString chosen = name;
    for (int n = 2;; ++n) {
        const QString path = folder + QLatin1Char('/') + chosen;
        if (!QFileInfo::exists(path))
            break;
        if (QFileInfo(path).isFile() && sameBytes(path, data)) {
            PhotoThumbnails::makeLater(QFileInfo(path).canonicalFilePath());
            return chosen;
        }
        chosen = QStringLiteral("%1 %2%3").arg(base).arg(n).arg(ext);
    }
    // Writes to a temporary file that commit renames to the chosen name, so a failure before then
    // leaves nothing under that name.
    QSaveFile out(folder + QLatin1Char('/') + chosen);
    // Flushed before the commit: a write the disk refuses (full, or over the
    // size a file may have) fails the flush, where the commit alone may put
    // an empty file in place.
    const bool committed = out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.flush() &&
                           out.setPermissions(PrivateFiles::kFileMode) && out.commit();
    if (!committed || QFileInfo(out.fileName()).size() != data.size()) {
        const QString why = out.errorString();
        if (!committed)
            out.cancelWriting();
        else
            QFile::remove(out.fileName()); // ours: the name was free
        return fail(QStringLiteral("The photo “%1” could not be written: %2").arg(chosen, why));
    }
    // Its thumbnail is made beside the window, so that even its first
    // showing is quick.
    PhotoThumbnails::makeLater(QFileInfo(out.fileName()).canonicalFilePath());
    return chosen;
}

bool IcloudManager::removeImage(const QString &name, const QString &folder)
{
    if (!isPlainFileName(name))
        return false;
    // Both stores are asked, whichever is active, because the sample store and a user's store
    // without a container share one images folder.
    for (ObjectStore *store : {StoreStacks::openUserStore(), StoreStacks::openSampleStore()}) {
        if (!store)
            continue;
        if (!store->find(EntityContacts::EntityIndex, EntityContacts::Attr::photoName, name).empty() ||
            !store->find(EntityCompany::EntityIndex, EntityCompany::Attr::photoName, name).empty())
            return false;
    }
    const QString path = (folder.isEmpty() ? imageUrl() : folder) + QLatin1Char('/') + name;
    if (!QFileInfo(path).isFile())
        return false;
    // Resolved while the file still exists, since canonicalFilePath gives an empty string for a
    // missing one.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (!QFile::remove(path))
        return false;
    PhotoThumbnails::drop(real);
    return true;
}

QString IcloudManager::photoPath(const QString &name)
{
    if (!isPlainFileName(name))
        return QString();
    // The folder is resolved as well: if it lay behind a symlink, the real path of a file in it
    // would not start with the unresolved one.
    const QString folder = QFileInfo(imageUrl()).canonicalFilePath();
    if (folder.isEmpty())
        return QString();
    const QFileInfo file(folder + QLatin1Char('/') + name);
    const QString real = file.canonicalFilePath();
    // The slash ends the prefix at a whole folder name. Without it, a link to “/x/Images2/a.jpg”
    // would pass for a file inside “/x/Images”.
    if (real.isEmpty() || !real.startsWith(folder + QLatin1Char('/')) || !QFileInfo(real).isFile())
        return QString();
    return real;
}

QImage IcloudManager::readPhoto(const QString &name, const QSize &size)
{
    const QString path = photoPath(name);
    return path.isEmpty() ? QImage() : readPictureFile(path, size);
}

QImage IcloudManager::readPictureFile(const QString &path, const QSize &cover)
{
    const QImage image = readPictureCovering(path, cover);
    // With no size, or a side of zero or less, the picture is returned uncropped.
    if (!cover.isValid() || cover.isEmpty())
        return image;
    return PhotoThumbnails::covering(image, cover);
}

QImage IcloudManager::readPictureCovering(const QString &path, const QSize &cover)
{
    if (!QFileInfo(path).isFile())
        return QImage();
    return PictureReader::read(path, cover);
}
