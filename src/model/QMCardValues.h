#pragma once

#include <QString>
#include <optional>
#include <vector>

class EntityAddress;
class EntityContactGroup;
class EntityEmail;
class EntityPhone;
class EntityTask;
class EntityURL;

// The values a new contact and a new company both collect: the photo, the
// ways to reach them, their groups and their tasks.
class QMCardValues
{
public:
    std::optional<qint64> keyPhoto() const { return m_keyPhoto; }
    void setKeyPhoto(std::optional<qint64> v) { m_keyPhoto = v; }
    QString photoName() const { return m_photoName; }
    void setPhotoName(const QString &v) { m_photoName = v; }
    std::vector<EntityAddress *> address() const { return m_address; }
    void setAddress(const std::vector<EntityAddress *> &v) { m_address = v; }
    std::vector<EntityContactGroup *> contactGroup() const { return m_contactGroup; }
    void setContactGroup(const std::vector<EntityContactGroup *> &v) { m_contactGroup = v; }
    std::vector<EntityEmail *> email() const { return m_email; }
    void setEmail(const std::vector<EntityEmail *> &v) { m_email = v; }
    std::vector<EntityPhone *> phone() const { return m_phone; }
    void setPhone(const std::vector<EntityPhone *> &v) { m_phone = v; }
    std::vector<EntityTask *> task() const { return m_task; }
    void setTask(const std::vector<EntityTask *> &v) { m_task = v; }
    std::vector<EntityURL *> url() const { return m_url; }
    void setUrl(const std::vector<EntityURL *> &v) { m_url = v; }

private:
    std::optional<qint64> m_keyPhoto;
    QString m_photoName;
    std::vector<EntityAddress *> m_address;
    std::vector<EntityContactGroup *> m_contactGroup;
    std::vector<EntityEmail *> m_email;
    std::vector<EntityPhone *> m_phone;
    std::vector<EntityTask *> m_task;
    std::vector<EntityURL *> m_url;
};
