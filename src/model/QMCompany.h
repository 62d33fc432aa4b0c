#pragma once

#include "model/QMCardValues.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"

#include <QString>
#include <vector>

// A company being edited: a face over its edit copy (a new company, or a
// stored one); nothing reaches the store before apply().
class QMCompany : public QMCardValues
{
public:
    QMCompany() : QMCardValues(EntityCompany::EntityIndex, keys()) {}
    explicit QMCompany(EntityCompany *company) : QMCardValues(company, keys()) {}

    QString details() const { return text(EntityCompany::Attr::details); }
    void setDetails(const QString &v) { setText(EntityCompany::Attr::details, v); }
    QString title() const { return text(EntityCompany::Attr::title); }
    void setTitle(const QString &v) { setText(EntityCompany::Attr::title, v); }
    // The company's contacts, set as a whole.
    std::vector<EntityContacts *> contact() const
    {
        return toMany<EntityContacts>(EntityCompany::Rel::contact);
    }
    void setContact(const std::vector<EntityContacts *> &v) { setToMany(EntityCompany::Rel::contact, v); }

private:
    static Keys keys()
    {
        using A = EntityCompany::Attr;
        using R = EntityCompany::Rel;
        return {A::keyPhoto, A::photoName, R::phone, R::email, R::url, R::address, R::contactGroup, R::task};
    }
};
