#pragma once

#include "model/QMCardValues.h"

#include <QString>
#include <vector>

class EntityContacts;

// What the new-company window collects before the record exists.
class QMCompany : public QMCardValues
{
public:
    QString details() const { return m_details; }
    void setDetails(const QString &v) { m_details = v; }
    QString title() const { return m_title; }
    void setTitle(const QString &v) { m_title = v; }
    std::vector<EntityContacts *> contact() const { return m_contact; }
    void setContact(const std::vector<EntityContacts *> &v) { m_contact = v; }

private:
    QString m_details;
    QString m_title;
    std::vector<EntityContacts *> m_contact;
};
