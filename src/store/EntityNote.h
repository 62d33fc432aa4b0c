/*
 * Describes a note with a title, a body text, a creation date and at most one contact. The
 * attributes go through Record's slot calls inline, while the contact accessors are defined where
 * EntityContacts is a complete class.
 */
#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <optional>

class EntityContacts;

// A note, optionally about a contact.
class EntityNote : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::Note;
    struct Attr {
        enum : int {
            title,
            detail,
            creationDate,
        };
    };
    struct Rel {
        enum : int {
            contact,
        };
    };

    QString title() const { return text(Attr::title); }
    void setTitle(const QString &v) { setText(Attr::title, v); }
    QString detail() const { return text(Attr::detail); }
    void setDetail(const QString &v) { setText(Attr::detail, v); }
    QDateTime creationDate() const { return date(Attr::creationDate); }
    void setCreationDate(const QDateTime &v) { setDate(Attr::creationDate, v); }
    // nullptr when the note is not about a contact, so test it before use.
    EntityContacts *contact() const;
    void setContact(EntityContacts *v);
};
