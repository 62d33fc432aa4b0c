#pragma once

#include <QString>

class EntityCompany;
class EntityContacts;
class EntityEmailType;

// One typed e-mail row of a contact or company being entered.
class QMEmail
{
public:
    QString mail() const { return m_mail; }
    void setMail(const QString &v) { m_mail = v; }
    EntityContacts *contact() const { return m_contact; }
    void setContact(EntityContacts *v) { m_contact = v; }
    EntityCompany *company() const { return m_company; }
    void setCompany(EntityCompany *v) { m_company = v; }
    EntityEmailType *type() const { return m_type; }
    void setType(EntityEmailType *v) { m_type = v; }

private:
    QString m_mail;
    EntityContacts *m_contact = nullptr;
    EntityCompany *m_company = nullptr;
    EntityEmailType *m_type = nullptr;
};
