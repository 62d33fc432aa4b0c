#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

class EntityContacts;

// The order of the People list (DBWorker::allDelegateds): by full name in
// the display order, then by first name (a missing one first), then as the
// store holds the contacts. Contacts added in bulk are sorted on their own
// (on any thread: their keys are plain data) and merged into the listed
// ones, which spares the list a sort of every contact.
class ContactOrder
{
public:
    // Contacts with their keys, the names of all in one text (a large
    // import's hundred thousand keys cost no allocation each, move as plain
    // numbers while sorted and go in one piece).
    class Keys
    {
    public:
        explicit Keys(int displayOrder = 0) : m_order(displayOrder) {}
        int displayOrder() const { return m_order; }
        void reserve(size_t contacts, qsizetype nameChars);
        // A contact given these names (null for none), as its fullName in
        // the display order and its first name read them.
        void add(EntityContacts *contact, const QString &firstName, const QString &lastName);
        // The same from its stored names.
        void add(EntityContacts *contact);
        size_t size() const { return m_keys.size(); }
        EntityContacts *contact(size_t i) const { return m_keys[i].contact; }
        QStringView fullName(size_t i) const;
        // Null for none.
        std::optional<QStringView> firstName(size_t i) const;
        // Stable: contacts added in the store's order stay so among equals.
        void sort();
        bool sorted() const { return m_sorted; }

    private:
        struct Key {
            qsizetype at;
            qsizetype size;
            qsizetype firstAt;
            qsizetype firstSize; // -1: no first name
            EntityContacts *contact;
        };
        int m_order;
        bool m_sorted = false;
        QString m_texts;
        std::vector<Key> m_keys;
    };

    // Strictly before (the one at i of a, the one at j of b); equal keys
    // keep the store's order.
    static bool before(const Keys &a, size_t i, const Keys &b, size_t j);
    // The listed contacts (every contact the store held before the added
    // ones, in list order) with the added ones (sorted) merged in: what a
    // full sort gives. Nothing when that cannot be told for sure (the
    // display order changed, a listed contact was renamed or deleted
    // meanwhile, an added one has a listed one's names, the count is not
    // the store's): the caller sorts every contact then.
    static std::optional<std::vector<EntityContacts *>> merged(const std::vector<EntityContacts *> &listed,
                                                               const Keys &added, size_t storeCount);
};

Q_DECLARE_METATYPE(const ContactOrder::Keys *)
