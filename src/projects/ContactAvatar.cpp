#include "projects/ContactAvatar.h"

#include "shell/DataConteiner.h"
#include "store/EntityContacts.h"
#include "store/IcloudManager.h"

#include <QDir>

QPixmap ContactAvatar::photo(const EntityContacts *contact)
{
    if (contact) {
        const QString name = contact->photoName();
        if (!name.isEmpty() && IcloudManager::isPlainFileName(name)) {
            QPixmap image;
            if (image.load(QDir(IcloudManager::imageUrl()).filePath(name)))
                return image;
        }
    }
    return DataConteiner::shared().iconNophoto();
}
