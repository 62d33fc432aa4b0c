/*
 * Shows a contact's photo in a round view through the shared photo reader, with the no-photo icon
 * when the picture comes back null.
 */
#include "projects/ContactAvatar.h"

#include "shell/DataConteiner.h"
#include "store/EntityContacts.h"
#include "store/PhotoReader.h"
#include "uikit/rows/RoundImageView.h"

#include <QPixmap>

void ContactAvatar::show(RoundImageView *view, const EntityContacts *contact, const QSize &side)
{
    if (!view)
        return;
    // No contact gives an empty name, which takes the same path through the reader.
    const QString name = contact ? contact->photoName() : QString();
    PhotoReader::shared().show(view, name, side, [view](const QImage &picture) {
        view->setImage(picture.isNull() ? DataConteiner::shared().iconNophoto()
                                        : QPixmap::fromImage(picture));
    });
}
