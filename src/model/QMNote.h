#pragma once

#include "model/QMCopyFace.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"

// A note being edited: a face over its edit copy (a new note, or a stored
// one); nothing reaches the store before apply().
class QMNote : public QMCopyFace
{
public:
    QMNote() : QMCopyFace(EntityNote::EntityIndex) {}
    explicit QMNote(EntityNote *note) : QMCopyFace(note) {}

    QString title() const { return text(EntityNote::Attr::title); }
    void setTitle(const QString &v) { setText(EntityNote::Attr::title, v); }
    QDateTime creationDate() const { return date(EntityNote::Attr::creationDate); }
    void setCreationDate(const QDateTime &v) { setDate(EntityNote::Attr::creationDate, v); }
    QString detail() const { return text(EntityNote::Attr::detail); }
    void setDetail(const QString &v) { setText(EntityNote::Attr::detail, v); }
    EntityContacts *contact() const { return toOne<EntityContacts>(EntityNote::Rel::contact); }
    void setContact(EntityContacts *v) { setToOne(EntityNote::Rel::contact, v); }
};
