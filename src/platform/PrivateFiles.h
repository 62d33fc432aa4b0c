#pragma once

#include <QFileDevice>
#include <QString>

// The app's own folders and files are the user's alone, whatever the umask:
// folders it makes 0700 (as the XDG base directory rules ask of a folder an
// app makes for its data), files it writes 0600. Where a home folder is
// readable by others, the notes, contacts and settings stay private.
//
//   if (const QString why = PrivateFiles::makeFolder(path); !why.isEmpty()) ...
//   QSaveFile out(file); ... out.setPermissions(PrivateFiles::kFileMode); out.commit();
class PrivateFiles
{
public:
    static constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // Makes `path` and each missing folder above it, 0700; a folder that
    // exists is left as it is. "" once it stands, or the system's reason
    // why the first missing one could not be made.
    static QString makeFolder(const QString &path);
    // Makes the file at `path` (0600) when it does not exist, so that a
    // later write that keeps a file's permissions keeps these.
    static bool makeFile(const QString &path);
};
