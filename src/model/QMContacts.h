#pragma once

#include "model/QMCardValues.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"

#include <QDateTime>
#include <QString>
#include <vector>

// A contact being edited: a face over its edit copy (a new contact, or a
// stored one); nothing reaches the store before apply().
class QMContacts : public QMCardValues
{
public:
    QMContacts() : QMCardValues(EntityContacts::EntityIndex, keys()) {}
    explicit QMContacts(EntityContacts *contact) : QMCardValues(contact, keys()) {}

    QDateTime birthday() const { return date(EntityContacts::Attr::birthday); }
    void setBirthday(const QDateTime &v) { setDate(EntityContacts::Attr::birthday, v); }
    QString firstName() const { return text(EntityContacts::Attr::firstName); }
    void setFirstName(const QString &v) { setText(EntityContacts::Attr::firstName, v); }
    QString lastName() const { return text(EntityContacts::Attr::lastName); }
    void setLastName(const QString &v) { setText(EntityContacts::Attr::lastName, v); }
    EntityCompany *company() const { return toOne<EntityCompany>(EntityContacts::Rel::company); }
    void setCompany(EntityCompany *v) { setToOne(EntityContacts::Rel::company, v); }
    EntityContactCategory *contactCategory() const
    {
        return toOne<EntityContactCategory>(EntityContacts::Rel::contactCategory);
    }
    void setContactCategory(EntityContactCategory *v) { setToOne(EntityContacts::Rel::contactCategory, v); }
    // The contact's projects, set as a whole.
    std::vector<EntityProject *> project() const
    {
        return toMany<EntityProject>(EntityContacts::Rel::project);
    }
    void setProject(const std::vector<EntityProject *> &v) { setToMany(EntityContacts::Rel::project, v); }
    std::vector<EntityNote *> note() const { return toMany<EntityNote>(EntityContacts::Rel::note); }
    void setNote(const std::vector<EntityNote *> &v) { setToMany(EntityContacts::Rel::note, v); }

    // The display name in the user's name order, read at every call.
    QString fullName() const;

    // The display name of a first and a last name in the given order.
    static QString fullName(const QString &firstName, const QString &lastName, int order);

private:
    static Keys keys()
    {
        using A = EntityContacts::Attr;
        using R = EntityContacts::Rel;
        return {A::keyPhoto, A::photoName, R::phone, R::email, R::url, R::address, R::contactGroup, R::task};
    }
};
