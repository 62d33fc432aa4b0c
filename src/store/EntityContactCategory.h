/*
 * Gives typed access to one contact category record: a getter or setter picks a slot number from
 * Attr or Rel and passes it to storage calls inherited from Record, so the class declares no data
 * fields of its own. The colour is four separate decimals, written one at a time, and the links to
 * contacts and groups are to-many sets.
 */
#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <optional>

class EntityContactGroup;
class EntityContacts;

// A category of contacts.
class EntityContactCategory : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::ContactCategory;
    struct Attr {
        // Values count up from 0, so title is 0, colorR is 1 and creationDate is 5; a name
        // inserted in the middle renumbers those after it.
        enum : int {
            title,
            colorR,
            colorG,
            colorB,
            colorA,
            creationDate,
        };
    };
    struct Rel {
        enum : int {
            contact,
            contactGroup,
        };
    };

    QString title() const { return text(Attr::title); }
    void setTitle(const QString &v) { setText(Attr::title, v); }
    double colorR() const { return decimal(Attr::colorR); }
    void setColorR(double v) { setDecimal(Attr::colorR, v); }
    double colorG() const { return decimal(Attr::colorG); }
    void setColorG(double v) { setDecimal(Attr::colorG, v); }
    double colorB() const { return decimal(Attr::colorB); }
    void setColorB(double v) { setDecimal(Attr::colorB, v); }
    double colorA() const { return decimal(Attr::colorA); }
    void setColorA(double v) { setDecimal(Attr::colorA, v); }
    QDateTime creationDate() const { return date(Attr::creationDate); }
    void setCreationDate(const QDateTime &v) { setDate(Attr::creationDate, v); }
    RecordSet<EntityContacts> contact() const { return RecordSet<EntityContacts>(toMany(Rel::contact)); }
    // Only declared here, because the forward declaration above does not tell the compiler that
    // EntityContacts derives from Record.
    void addContactObject(EntityContacts *v);
    void removeContactObject(EntityContacts *v);
    RecordSet<EntityContactGroup> contactGroup() const
    {
        return RecordSet<EntityContactGroup>(toMany(Rel::contactGroup));
    }
    void addContactGroupObject(EntityContactGroup *v);
    void removeContactGroupObject(EntityContactGroup *v);
};
