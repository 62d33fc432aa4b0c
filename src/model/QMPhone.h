#pragma once

#include <QString>

class EntityContacts;
class EntityPhoneType;

// One typed phone row being entered.
class QMPhone
{
public:
    QString number() const { return m_number; }
    void setNumber(const QString &v) { m_number = v; }
    EntityContacts *contact() const { return m_contact; }
    void setContact(EntityContacts *v) { m_contact = v; }
    EntityPhoneType *type() const { return m_type; }
    void setType(EntityPhoneType *v) { m_type = v; }

private:
    QString m_number;
    EntityContacts *m_contact = nullptr;
    EntityPhoneType *m_type = nullptr;
};
