#pragma once

#include <QMetaType>
#include <QString>
#include <optional>
#include <vector>

class EntityContacts;

// The order of the People list (DBWorker::allDelegateds): by full name in
// the display order, then by first name (a missing one first), then as the
// store holds the contacts. Contacts added in bulk are sorted on their own
// (on any thread: a key is plain data) and merged into the listed ones,
// which spares the list a sort of every contact.
class ContactOrder
{
public:
    struct Key {
        QString fullName;
        QString firstName; // null: the contact has none
        EntityContacts *contact = nullptr;
    };
    // Contacts made together, after every contact listed before them, in
    // the order they were made; sort() puts them in list order.
    struct Added {
        int displayOrder = 0;
        std::vector<Key> keys;
        bool sorted = false;
    };

    // A contact's key in the display order given.
    static Key keyOf(EntityContacts *contact, int displayOrder);
    // The same from the names a contact is given (null for none).
    static Key keyOf(EntityContacts *contact, const QString &firstName, const QString &lastName,
                     int displayOrder);
    // Strictly before; equal keys keep the store's order.
    static bool before(const Key &a, const Key &b);
    // Stable: keys in the store's order stay so among equals.
    static void sort(Added &added);
    // The listed contacts (every contact the store held before the added
    // ones, in list order) with the added ones merged in: what a full sort
    // gives. Nothing when that cannot be told for sure (the display order
    // changed, a listed contact was renamed or deleted meanwhile, an added
    // one has a listed one's key, the count is not the store's): the
    // caller sorts every contact then.
    static std::optional<std::vector<EntityContacts *>> merged(const std::vector<EntityContacts *> &listed,
                                                               const Added &added, size_t storeCount);
};

Q_DECLARE_METATYPE(const ContactOrder::Added *)
