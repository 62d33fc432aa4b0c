/*
 * Finds the contacts folder under the user's generic data location and derives the access status
 * afresh from the file system at each call.
 */
#include "platform/contacts/ContactsAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ContactsAccess::contactsFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("contacts"));
}

ContactsAccess::Status ContactsAccess::authorizationStatus()
{
    const QFileInfo info(contactsFolder());
    if (!info.exists())
        return NotDetermined;
    if (!info.isDir())
        return Restricted;
    // A folder needs the execute permission as well: without it, its files can be listed but not
    // opened.
    return info.isReadable() && info.isExecutable() ? Authorized : Denied;
}
