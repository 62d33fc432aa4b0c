/*
 * Declares the record of one web address: its text is an attribute, while its contact, company and
 * type are to-one links, both reached through integer indexes.
 */
#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <optional>

class EntityCompany;
class EntityContacts;
class EntityURLType;

// A web address of a contact or a company.
class EntityURL : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::URL;
    // Attr and Rel count separately from 0, so url and contact are both 0 and an index has meaning
    // only with the matching kind of accessor.
    struct Attr {
        enum : int {
            url,
        };
    };
    struct Rel {
        enum : int {
            contact,
            company,
            type,
        };
    };

    QString url() const { return text(Attr::url); }
    void setUrl(const QString &v) { setText(Attr::url, v); }
    EntityContacts *contact() const;
    void setContact(EntityContacts *v);
    EntityCompany *company() const;
    void setCompany(EntityCompany *v);
    EntityURLType *type() const;
    void setType(EntityURLType *v);
};
