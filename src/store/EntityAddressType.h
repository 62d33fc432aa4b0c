/*
 * Presents a generic Record as a label kind, with its properties reached by Attr position and the
 * addresses that carry it through one to-many link. The accessors keep nothing in the object, so
 * each read goes to the base class. allTypes() is static and works on the whole store, not on one
 * record.
 */
#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class EntityAddress;

// A label kind ("mobile", "work", ...); `index` is its place in pick lists.
class EntityAddressType : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::AddressType;
    struct Attr {
        enum : int {
            title,
            // The property's position, 1, not the pick list number; that is the value index()
            // reads from it.
            index,
            creationDate,
        };
    };
    struct Rel {
        enum : int {
            address,
        };
    };

    QString title() const { return text(Attr::title); }
    void setTitle(const QString &v) { setText(Attr::title, v); }
    int index() const { return int(integer(Attr::index)); }
    void setIndex(int v) { setInteger(Attr::index, v); }
    QDateTime creationDate() const { return date(Attr::creationDate); }
    void setCreationDate(const QDateTime &v) { setDate(Attr::creationDate, v); }
    RecordSet<EntityAddress> address() const { return RecordSet<EntityAddress>(toMany(Rel::address)); }
    void addAddressObject(EntityAddress *v);
    void removeAddressObject(EntityAddress *v);

    // Every record of the kind by `index` (as numbers: 9 before 10).
    static std::vector<EntityAddressType *> allTypes();
};
