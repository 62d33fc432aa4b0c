#include "store/ImportedPhotos.h"

#include "store/FileManager.h"
#include "store/IcloudManager.h"

#include <QDir>
#include <QFile>

QString ImportedPhotos::notesFile()
{
    return FileManager::appFolderURL() + QStringLiteral("/importing-photos");
}

void ImportedPhotos::note(const QString &folder, const QString &name)
{
    // Appended, not synced: a killed process's writes reach the disk (a
    // power cut may lose the last lines, and with them only a few files).
    QDir().mkpath(FileManager::appFolderURL());
    QFile notes(notesFile());
    if (notes.open(QIODevice::WriteOnly | QIODevice::Append))
        notes.write((folder + QLatin1Char('\t') + name + QLatin1Char('\n')).toUtf8());
}

void ImportedPhotos::forget()
{
    QFile::remove(notesFile());
}

void ImportedPhotos::removeLeftBehind()
{
    QFile notes(notesFile());
    if (!notes.exists())
        return;
    if (!notes.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(notes.readAll());
    notes.close();
    // Only from the images folders of this store's own (a name with a path
    // is never a photo's: removeImage refuses it).
    const QStringList folders{IcloudManager::localImagesUrl(), IcloudManager::iCloudImagesUrl()};
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString folder = line.section(QLatin1Char('\t'), 0, 0);
        const QString name = line.section(QLatin1Char('\t'), 1);
        if (folders.contains(folder))
            IcloudManager::removeImage(name, folder); // never one a record names
    }
    forget();
}
