#pragma once

#include <QString>

class EntityAddressType;
class EntityContacts;

// One typed postal address row being entered.
class QMAddress
{
public:
    QString city() const { return m_city; }
    void setCity(const QString &v) { m_city = v; }
    QString state() const { return m_state; }
    void setState(const QString &v) { m_state = v; }
    QString street1() const { return m_street1; }
    void setStreet1(const QString &v) { m_street1 = v; }
    QString street2() const { return m_street2; }
    void setStreet2(const QString &v) { m_street2 = v; }
    QString zip() const { return m_zip; }
    void setZip(const QString &v) { m_zip = v; }
    EntityAddressType *addressType() const { return m_addressType; }
    void setAddressType(EntityAddressType *v) { m_addressType = v; }
    EntityContacts *contact() const { return m_contact; }
    void setContact(EntityContacts *v) { m_contact = v; }
    QString country() const { return m_country; }
    void setCountry(const QString &v) { m_country = v; }

private:
    QString m_city, m_state, m_street1, m_street2, m_zip;
    EntityAddressType *m_addressType = nullptr;
    EntityContacts *m_contact = nullptr;
    QString m_country;
};
