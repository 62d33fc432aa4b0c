#pragma once

#include <QDateTime>
#include <QString>

class EntityContacts;

// What the new-note window collects before the record exists.
class QMNote
{
public:
    QString title() const { return m_title; }
    void setTitle(const QString &v) { m_title = v; }
    QDateTime creationDate() const { return m_creationDate; }
    void setCreationDate(const QDateTime &v) { m_creationDate = v; }
    QString detail() const { return m_detail; }
    void setDetail(const QString &v) { m_detail = v; }
    EntityContacts *contact() const { return m_contact; }
    void setContact(EntityContacts *v) { m_contact = v; }

private:
    QString m_title;
    QDateTime m_creationDate;
    QString m_detail;
    EntityContacts *m_contact = nullptr;
};
