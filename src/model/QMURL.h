#pragma once

#include <QString>

class EntityCompany;
class EntityContacts;
class EntityURLType;

// One typed web address row being entered.
class QMURL
{
public:
    QString url() const { return m_url; }
    void setUrl(const QString &v) { m_url = v; }
    EntityCompany *company() const { return m_company; }
    void setCompany(EntityCompany *v) { m_company = v; }
    EntityContacts *contact() const { return m_contact; }
    void setContact(EntityContacts *v) { m_contact = v; }
    EntityURLType *type() const { return m_type; }
    void setType(EntityURLType *v) { m_type = v; }

private:
    QString m_url;
    EntityCompany *m_company = nullptr;
    EntityContacts *m_contact = nullptr;
    EntityURLType *m_type = nullptr;
};
