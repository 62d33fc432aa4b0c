#pragma once

#include <QSize>

class EntityContacts;
class RoundImageView;

// The picture of a linked contact: the no-photo image at once, its photo
// once the photo service has read it (never on the window's thread); the
// no-photo image stays for a contact without one or a file that gives none.
namespace ContactAvatar
{
void show(RoundImageView *view, const EntityContacts *contact, const QSize &side);
}
