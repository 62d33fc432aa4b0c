/*
 * Gives typed access to one e-mail record under edit: each getter and setter passes an EntityEmail
 * attribute or relation index to the text and to-one helpers of QMCopyFace, so no values are held
 * here.
 */
#pragma once

#include "model/QMCopyFace.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityEmail.h"
#include "store/EntityEmailType.h"

// One typed e-mail address of a card: a face over its edit copy.
class QMEmail : public QMCopyFace
{
public:
    QMEmail() : QMCopyFace(EntityEmail::EntityIndex) {}
    // Wraps an edit copy that already exists, where the default constructor names the entity by
    // its index instead.
    explicit QMEmail(EditCopy *child) : QMCopyFace(child) {}

    QString mail() const { return text(EntityEmail::Attr::mail); }
    void setMail(const QString &v) { setText(EntityEmail::Attr::mail, v); }
    EntityContacts *contact() const { return toOne<EntityContacts>(EntityEmail::Rel::contact); }
    void setContact(EntityContacts *v) { setToOne(EntityEmail::Rel::contact, v); }
    EntityCompany *company() const { return toOne<EntityCompany>(EntityEmail::Rel::company); }
    void setCompany(EntityCompany *v) { setToOne(EntityEmail::Rel::company, v); }
    EntityEmailType *type() const { return toOne<EntityEmailType>(EntityEmail::Rel::type); }
    void setType(EntityEmailType *v) { setToOne(EntityEmail::Rel::type, v); }
};
