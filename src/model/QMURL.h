/*
 * Keeps no fields of its own: every getter and setter passes an EntityURL attribute or relation
 * key to the base class, which does the reading and writing.
 */
#pragma once

#include "model/QMCopyFace.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityURL.h"
#include "store/EntityURLType.h"

// One typed web address of a card: a face over its edit copy.
class QMURL : public QMCopyFace
{
public:
    QMURL() : QMCopyFace(EntityURL::EntityIndex) {}
    // The child must be a copy of an EntityURL record, because the accessors below use EntityURL
    // keys whatever it holds.
    explicit QMURL(EditCopy *child) : QMCopyFace(child) {}

    QString url() const { return text(EntityURL::Attr::url); }
    void setUrl(const QString &v) { setText(EntityURL::Attr::url, v); }
    // The template argument must name the entity class this relation points to.
    EntityCompany *company() const { return toOne<EntityCompany>(EntityURL::Rel::company); }
    void setCompany(EntityCompany *v) { setToOne(EntityURL::Rel::company, v); }
    EntityContacts *contact() const { return toOne<EntityContacts>(EntityURL::Rel::contact); }
    void setContact(EntityContacts *v) { setToOne(EntityURL::Rel::contact, v); }
    EntityURLType *type() const { return toOne<EntityURLType>(EntityURL::Rel::type); }
    void setType(EntityURLType *v) { setToOne(EntityURL::Rel::type, v); }
};
