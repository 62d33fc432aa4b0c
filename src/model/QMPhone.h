#pragma once

#include "model/QMCopyFace.h"
#include "store/EntityContacts.h"
#include "store/EntityPhone.h"
#include "store/EntityPhoneType.h"

// One typed phone of a card: a face over a phone's edit copy (its own, or a
// child of a contact's or company's copy).
class QMPhone : public QMCopyFace
{
public:
    QMPhone() : QMCopyFace(EntityPhone::EntityIndex) {}
    explicit QMPhone(EditCopy *child) : QMCopyFace(child) {}

    QString number() const { return text(EntityPhone::Attr::number); }
    void setNumber(const QString &v) { setText(EntityPhone::Attr::number, v); }
    EntityContacts *contact() const { return toOne<EntityContacts>(EntityPhone::Rel::contact); }
    void setContact(EntityContacts *v) { setToOne(EntityPhone::Rel::contact, v); }
    EntityPhoneType *type() const { return toOne<EntityPhoneType>(EntityPhone::Rel::type); }
    void setType(EntityPhoneType *v) { setToOne(EntityPhone::Rel::type, v); }
};
