/*
 * Describes a phone record: a number kept as text, with to-one links to a contact, a company and a
 * type.
 */
#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <optional>

class EntityCompany;
class EntityContacts;
class EntityPhoneType;

// A phone number of a contact or a company.
class EntityPhone : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::Phone;
    struct Attr {
        enum : int {
            number,
        };
    };
    struct Rel {
        enum : int {
            contact,
            company,
            type,
        };
    };

    // Text keeps what an integer would lose, such as a leading plus or the zeros in 0044.
    QString number() const { return text(Attr::number); }
    void setNumber(const QString &v) { setText(Attr::number, v); }
    EntityContacts *contact() const;
    void setContact(EntityContacts *v);
    EntityCompany *company() const;
    // Leaves the contact slot alone, as the two owners are stored separately.
    void setCompany(EntityCompany *v);
    EntityPhoneType *type() const;
    void setType(EntityPhoneType *v);
};
