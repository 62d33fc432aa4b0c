#include "notes_search/SearchIndex.h"

#include "platform/objectstore/ObjectStore.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"
#include "store/StoreHooks.h"

#include <QStringList>

namespace
{
bool indexed(const Record *r)
{
    switch (r->entityIndex()) {
    case EntityNote::EntityIndex:
    case EntityProject::EntityIndex:
    case EntityCompany::EntityIndex:
    case EntityTask::EntityIndex:
    case EntityContacts::EntityIndex:
        return true;
    default:
        return false;
    }
}

QString wordsOf(const Record *r)
{
    QStringList parts;
    switch (r->entityIndex()) {
    case EntityNote::EntityIndex: {
        const auto *n = static_cast<const EntityNote *>(r);
        parts << n->title() << n->detail();
        break;
    }
    case EntityProject::EntityIndex: {
        const auto *p = static_cast<const EntityProject *>(r);
        parts << p->title() << p->details();
        break;
    }
    case EntityCompany::EntityIndex: {
        const auto *c = static_cast<const EntityCompany *>(r);
        parts << c->title() << c->details();
        break;
    }
    case EntityTask::EntityIndex: {
        const auto *t = static_cast<const EntityTask *>(r);
        parts << t->title() << t->details();
        break;
    }
    case EntityContacts::EntityIndex: {
        const auto *c = static_cast<const EntityContacts *>(r);
        parts << c->firstName() << c->lastName();
        break;
    }
    }
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}
} // namespace

void SearchIndex::addIndexWithObject(Record *record)
{
    if (!record || record->isDeleted() || !record->store() || !indexed(record))
        return;
    auto *row = record->store()->create<EntitySearchIndex>();
    if (!row)
        return;
    row->setString(wordsOf(record));
    row->setObjectId(record->identifier());
}

void SearchIndex::deleteIndexWithObjects(Record *record)
{
    if (!record || !record->store() || !indexed(record))
        return;
    ObjectStore *s = record->store();
    for (Record *row :
         s->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId, record->identifier()))
        s->deleteRecord(row);
}
