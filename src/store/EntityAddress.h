/*
 * Presents a generic Record as a postal address. The text accessors hand an Attr position to the
 * base class, which does the reading and writing; the class adds no data members of its own. The
 * link accessors do the same with a Rel position, but are defined in the source file because the
 * linked classes are only declared here.
 */
#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <optional>

class EntityAddressType;
class EntityCompany;
class EntityContacts;

// A postal address of a contact or a company.
class EntityAddress : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::Address;
    struct Attr {
        // Counted from 0 (street1 is 0, country is 5), so inserting or reordering names changes
        // which property each accessor reaches.
        enum : int {
            street1,
            street2,
            city,
            state,
            zip,
            country,
        };
    };
    struct Rel {
        // Numbered apart from Attr: contact is 0, as street1 is. Both convert to plain int, so
        // mixing them up still compiles.
        enum : int {
            contact,
            company,
            addressType,
        };
    };

    QString street1() const { return text(Attr::street1); }
    void setStreet1(const QString &v) { setText(Attr::street1, v); }
    QString street2() const { return text(Attr::street2); }
    void setStreet2(const QString &v) { setText(Attr::street2, v); }
    QString city() const { return text(Attr::city); }
    void setCity(const QString &v) { setText(Attr::city, v); }
    QString state() const { return text(Attr::state); }
    void setState(const QString &v) { setText(Attr::state, v); }
    QString zip() const { return text(Attr::zip); }
    void setZip(const QString &v) { setText(Attr::zip, v); }
    QString country() const { return text(Attr::country); }
    void setCountry(const QString &v) { setText(Attr::country, v); }
    EntityContacts *contact() const;
    void setContact(EntityContacts *v);
    EntityCompany *company() const;
    void setCompany(EntityCompany *v);
    EntityAddressType *addressType() const;
    void setAddressType(EntityAddressType *v);
};
