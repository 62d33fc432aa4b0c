#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class EntityAddress;
class EntityCompany;
class EntityContactCategory;
class EntityContactGroup;
class EntityEmail;
class EntityNote;
class EntityPhone;
class EntityProject;
class EntityTask;
class EntityURL;

// What the new-contact window collects before the record exists.
class QMContacts
{
public:
    QDateTime birthday() const { return m_birthday; }
    void setBirthday(const QDateTime &v) { m_birthday = v; }
    QString firstName() const { return m_firstName; }
    void setFirstName(const QString &v) { m_firstName = v; }
    std::optional<qint64> keyPhoto() const { return m_keyPhoto; }
    void setKeyPhoto(std::optional<qint64> v) { m_keyPhoto = v; }
    QString lastName() const { return m_lastName; }
    void setLastName(const QString &v) { m_lastName = v; }
    QString photoName() const { return m_photoName; }
    void setPhotoName(const QString &v) { m_photoName = v; }
    std::vector<EntityAddress *> address() const { return m_address; }
    void setAddress(const std::vector<EntityAddress *> &v) { m_address = v; }
    EntityCompany *company() const { return m_company; }
    void setCompany(EntityCompany *v) { m_company = v; }
    EntityContactCategory *contactCategory() const { return m_contactCategory; }
    void setContactCategory(EntityContactCategory *v) { m_contactCategory = v; }
    std::vector<EntityContactGroup *> contactGroup() const { return m_contactGroup; }
    void setContactGroup(const std::vector<EntityContactGroup *> &v) { m_contactGroup = v; }
    std::vector<EntityEmail *> email() const { return m_email; }
    void setEmail(const std::vector<EntityEmail *> &v) { m_email = v; }
    std::vector<EntityPhone *> phone() const { return m_phone; }
    void setPhone(const std::vector<EntityPhone *> &v) { m_phone = v; }
    std::vector<EntityProject *> project() const { return m_project; }
    void setProject(const std::vector<EntityProject *> &v) { m_project = v; }
    std::vector<EntityTask *> task() const { return m_task; }
    void setTask(const std::vector<EntityTask *> &v) { m_task = v; }
    std::vector<EntityURL *> url() const { return m_url; }
    void setUrl(const std::vector<EntityURL *> &v) { m_url = v; }
    std::vector<EntityNote *> note() const { return m_note; }
    void setNote(const std::vector<EntityNote *> &v) { m_note = v; }

    // The display name in the user's name order, read at every call.
    QString fullName() const;

    // The display name of a first and a last name in the given order.
    static QString fullName(const QString &firstName, const QString &lastName, int order);

private:
    QDateTime m_birthday;
    QString m_firstName;
    std::optional<qint64> m_keyPhoto;
    QString m_lastName;
    QString m_photoName;
    std::vector<EntityAddress *> m_address;
    EntityCompany *m_company = nullptr;
    EntityContactCategory *m_contactCategory = nullptr;
    std::vector<EntityContactGroup *> m_contactGroup;
    std::vector<EntityEmail *> m_email;
    std::vector<EntityPhone *> m_phone;
    std::vector<EntityProject *> m_project;
    std::vector<EntityTask *> m_task;
    std::vector<EntityURL *> m_url;
    std::vector<EntityNote *> m_note;
};
