#pragma once

#include <QPixmap>

class EntityContacts;

// The picture of a linked contact: its photo file from the current store's
// images folder when the name is set and the file reads as an image,
// otherwise the no-photo image.
namespace ContactAvatar
{
QPixmap photo(const EntityContacts *contact);
}
