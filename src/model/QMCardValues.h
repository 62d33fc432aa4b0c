#pragma once

#include "model/QMCopyFace.h"
#include "store/EntityContactGroup.h"
#include "store/EntityTask.h"

#include <QString>
#include <optional>
#include <vector>

// What a contact and a company both have, over the card's edit copy: the
// photo, the typed items (child copies: phones, e-mails, web and postal
// addresses), the groups and the tasks.
class QMCardValues : public QMCopyFace
{
public:
    std::optional<qint64> keyPhoto() const { return optionalInteger(m_keys.keyPhoto); }
    void setKeyPhoto(std::optional<qint64> v) { setOptionalInteger(m_keys.keyPhoto, v); }
    QString photoName() const { return text(m_keys.photoName); }
    void setPhotoName(const QString &v) { setText(m_keys.photoName, v); }
    // The typed items' copies: the stored ones, then the added ones.
    std::vector<EditCopy *> phone() const { return copy().children(m_keys.phone); }
    std::vector<EditCopy *> email() const { return copy().children(m_keys.email); }
    std::vector<EditCopy *> url() const { return copy().children(m_keys.url); }
    std::vector<EditCopy *> address() const { return copy().children(m_keys.address); }
    EditCopy *addPhone() const { return copy().addChild(m_keys.phone); }
    EditCopy *addEmail() const { return copy().addChild(m_keys.email); }
    EditCopy *addUrl() const { return copy().addChild(m_keys.url); }
    EditCopy *addAddress() const { return copy().addChild(m_keys.address); }
    std::vector<EntityContactGroup *> contactGroup() const
    {
        return toMany<EntityContactGroup>(m_keys.contactGroup);
    }
    void setContactGroup(const std::vector<EntityContactGroup *> &v) { setToMany(m_keys.contactGroup, v); }
    std::vector<EntityTask *> task() const { return toMany<EntityTask>(m_keys.task); }
    void setTask(const std::vector<EntityTask *> &v) { setToMany(m_keys.task, v); }

protected:
    // The kind's attribute and relationship indexes.
    struct Keys {
        int keyPhoto, photoName;
        int phone, email, url, address, contactGroup, task;
    };
    QMCardValues(int entityIndex, const Keys &keys) : QMCopyFace(entityIndex), m_keys(keys) {}
    QMCardValues(Record *record, const Keys &keys) : QMCopyFace(record), m_keys(keys) {}

private:
    Keys m_keys;
};
