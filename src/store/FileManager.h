#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The application folder and its sub-folders, and finding a photo file that
// already holds given bytes.
class FileManager
{
public:
    // $XDG_DATA_HOME/Quillmate (a clean path: no doubled "/").
    static QString appFolderURL();
    // Makes the application folder and its missing parents; "" when it is
    // there, else why it could not be made ("Permission denied").
    static QString makeAppFolder();
    // Creates the application folder when missing (its parent must exist);
    // true only when it was created now.
    static bool createAppFolder();
    // Creates the folder `name` inside the application folder when missing
    // (no missing parents are made); true only when it was created now.
    static bool createFolder(const QString &name);
    // Paths of the entries of the images folder in use (one level, by name);
    // nullopt when the folder cannot be read.
    static std::optional<QStringList> listFileDevice();
    // The name of a file of the images folder holding exactly these bytes,
    // or a null QString.
    static QString existPhotoData(const QByteArray &data);
};
