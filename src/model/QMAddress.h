/*
 * Gives typed access to the fields and two to-one links of an EntityAddress through the accessors
 * of QMCopyFace. The class holds no data of its own: setters change only the edit copy, and the
 * inherited apply() writes that copy into the store without saving.
 */
#pragma once

#include "model/QMCopyFace.h"
#include "store/EntityAddress.h"
#include "store/EntityAddressType.h"
#include "store/EntityContacts.h"

// One typed postal address of a card: a face over its edit copy.
class QMAddress : public QMCopyFace
{
public:
    // Makes a new copy that this face owns together with the faces copied from it.
    QMAddress() : QMCopyFace(EntityAddress::EntityIndex) {}
    // Borrows a copy, such as one from QMCardValues::address() or addAddress(); its owner must
    // outlive this face.
    explicit QMAddress(EditCopy *child) : QMCopyFace(child) {}

    QString city() const { return text(EntityAddress::Attr::city); }
    void setCity(const QString &v) { setText(EntityAddress::Attr::city, v); }
    QString state() const { return text(EntityAddress::Attr::state); }
    void setState(const QString &v) { setText(EntityAddress::Attr::state, v); }
    QString street1() const { return text(EntityAddress::Attr::street1); }
    void setStreet1(const QString &v) { setText(EntityAddress::Attr::street1, v); }
    QString street2() const { return text(EntityAddress::Attr::street2); }
    void setStreet2(const QString &v) { setText(EntityAddress::Attr::street2, v); }
    QString zip() const { return text(EntityAddress::Attr::zip); }
    void setZip(const QString &v) { setText(EntityAddress::Attr::zip, v); }
    EntityAddressType *addressType() const
    {
        // The base casts without a check, so the type here must match the relationship's target.
        return toOne<EntityAddressType>(EntityAddress::Rel::addressType);
    }
    void setAddressType(EntityAddressType *v) { setToOne(EntityAddress::Rel::addressType, v); }
    EntityContacts *contact() const { return toOne<EntityContacts>(EntityAddress::Rel::contact); }
    void setContact(EntityContacts *v) { setToOne(EntityAddress::Rel::contact, v); }
    QString country() const { return text(EntityAddress::Attr::country); }
    void setCountry(const QString &v) { setText(EntityAddress::Attr::country, v); }
};
