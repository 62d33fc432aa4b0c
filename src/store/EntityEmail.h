/*
 * Describes an e-mail record: one text attribute plus to-one links to a contact, a company and a
 * type. The contact and company links occupy separate slots.
 */
#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <optional>

class EntityCompany;
class EntityContacts;
class EntityEmailType;

// An e-mail address of a contact or a company.
class EntityEmail : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::Email;
    struct Attr {
        enum : int {
            mail,
        };
    };
    struct Rel {
        enum : int {
            contact,
            company,
            type,
        };
    };

    QString mail() const { return text(Attr::mail); }
    // The text is passed on as given, with no trimming or format check here.
    void setMail(const QString &v) { setText(Attr::mail, v); }
    EntityContacts *contact() const;
    // Writes the contact slot only; moving an address from a company to a contact also takes a
    // call to setCompany.
    void setContact(EntityContacts *v);
    EntityCompany *company() const;
    void setCompany(EntityCompany *v);
    EntityEmailType *type() const;
    void setType(EntityEmailType *v);
};
