/*
 * Describes an e-mail type: a title, a sort position, a creation date and the set of e-mails that
 * use it. allTypes reads the records from DBWorker's store and orders them by that position.
 */
#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class EntityEmail;

// A label kind ("mobile", "work", ...); `index` is its place in pick lists.
class EntityEmailType : public Record
{
public:
    // The number of this record kind in StoreEntity, unrelated to the `index` attribute below.
    static constexpr int EntityIndex = StoreEntity::EmailType;
    struct Attr {
        enum : int {
            title,
            index,
            creationDate,
        };
    };
    struct Rel {
        enum : int {
            email,
        };
    };

    QString title() const { return text(Attr::title); }
    void setTitle(const QString &v) { setText(Attr::title, v); }
    int index() const { return int(integer(Attr::index)); }
    // Nothing here keeps the numbers unique or without gaps: 1, 5, 5 is accepted, and allTypes
    // leaves the two fives in store order.
    void setIndex(int v) { setInteger(Attr::index, v); }
    QDateTime creationDate() const { return date(Attr::creationDate); }
    void setCreationDate(const QDateTime &v) { setDate(Attr::creationDate, v); }
    RecordSet<EntityEmail> email() const { return RecordSet<EntityEmail>(toMany(Rel::email)); }
    void addEmailObject(EntityEmail *v);
    void removeEmailObject(EntityEmail *v);

    // Every record of the kind by `index` (as numbers: 9 before 10).
    static std::vector<EntityEmailType *> allTypes();
};
