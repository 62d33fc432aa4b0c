#pragma once

#include "model/QMCardValues.h"

#include <QDateTime>
#include <QString>
#include <vector>

class EntityCompany;
class EntityContactCategory;
class EntityNote;
class EntityProject;

// What the new-contact window collects before the record exists.
class QMContacts : public QMCardValues
{
public:
    QDateTime birthday() const { return m_birthday; }
    void setBirthday(const QDateTime &v) { m_birthday = v; }
    QString firstName() const { return m_firstName; }
    void setFirstName(const QString &v) { m_firstName = v; }
    QString lastName() const { return m_lastName; }
    void setLastName(const QString &v) { m_lastName = v; }
    EntityCompany *company() const { return m_company; }
    void setCompany(EntityCompany *v) { m_company = v; }
    EntityContactCategory *contactCategory() const { return m_contactCategory; }
    void setContactCategory(EntityContactCategory *v) { m_contactCategory = v; }
    std::vector<EntityProject *> project() const { return m_project; }
    void setProject(const std::vector<EntityProject *> &v) { m_project = v; }
    std::vector<EntityNote *> note() const { return m_note; }
    void setNote(const std::vector<EntityNote *> &v) { m_note = v; }

    // The display name in the user's name order, read at every call.
    QString fullName() const;

    // The display name of a first and a last name in the given order.
    static QString fullName(const QString &firstName, const QString &lastName, int order);

private:
    QDateTime m_birthday;
    QString m_firstName;
    QString m_lastName;
    EntityCompany *m_company = nullptr;
    EntityContactCategory *m_contactCategory = nullptr;
    std::vector<EntityProject *> m_project;
    std::vector<EntityNote *> m_note;
};
