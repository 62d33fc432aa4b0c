/*
 * Turns a task, project, contact, company or note into search rows and keeps the in-memory search
 * cache in step with them. One set of functions chooses the texts of each kind and streams them
 * into a Rows object, which either stores them or merely lists them, so writing and listing cannot
 * disagree. Storing takes one of two paths: rows without records, handed to the cache together
 * when Rows is destroyed, or ordinary row records, after which the cache is told to look the
 * record up again. Adding never removes earlier rows, so replacing a record's rows takes a delete
 * first and then an add.
 */
#include "notes_search/SearchIndex.h"

#include "notes_search/SearchCache.h"
#include "platform/Localization.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/EntityAddress.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityEmail.h"
#include "store/EntityLocation.h"
#include "store/EntityNote.h"
#include "store/EntityPhone.h"
#include "store/EntityProject.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"
#include "store/EntityURL.h"

namespace
{

// Whether the store takes rows without records now (a large import): they
// go to the file with the next save, the cache hears of them as written.
bool writesBare(ObjectStore *store)
{
    // Both sides must agree: a cache that is still reading, or not built, would look the rows up
    // among the store's records, where rows without records are not found. A null store gives
    // false.
    return store && store->takesRowsWithoutRecords(EntitySearchIndex::EntityIndex) &&
           SearchCache::takesRowsAsGiven(store);
}

// Writes the rows of one record: every non-empty value, in the order given.
class Rows
{
public:
    // The record must be non-null and have a store, which the insertWith functions check first.
    // The path is chosen once here and holds for all rows of the record; m_bare is computed from
    // m_store, so m_store has to stay declared before it.
    explicit Rows(Record *record)
        : m_record(record), m_store(record->store()), m_id(record->identifier()), m_bare(writesBare(m_store))
    {
        // Room for a card's usual rows at once: a large import writes them
        // for a hundred thousand records.
        if (m_bare)
            m_written.reserve(kUsualRows);
    }
    // Runs once the last row is streamed, so the cache gets the record's texts as one complete
    // list in written order. A listing Rows leaves m_bare false and tells the cache nothing.
    ~Rows()
    {
        if (m_bare)
            SearchCache::rowsWritten(m_record, m_written);
    }
    // A copy would hand the same record's rows to the cache a second time when destroyed.
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;

    // Writes nothing: only lists the texts, each as often as it would be written.
    explicit Rows(QStringList *texts) : m_texts(texts) {}

    Rows &operator<<(const QString &value)
    {
        if (value.isEmpty())
            return *this;
        // Listing is tested first because a listing Rows has neither a record nor a store to write
        // to.
        if (m_texts)
            *m_texts << value;
        else if (m_bare && m_store->addRowWithoutRecord(EntitySearchIndex::EntityIndex, {value, m_id}))
            m_written.push_back(value);
        else
            SearchIndex::insertEntitySearchIndexString(value, m_id, m_store);
        return *this;
    }
    // Links may be null: an unset project or company simply adds no row.
    template <class T> void titleOf(const T *linked)
    {
        if (linked)
            *this << linked->title();
    }
    void nameOf(const EntityContacts *contact)
    {
        if (contact)
            *this << contact->fullName();
    }
    // Phones, e-mails, web addresses and postal addresses: a contact's and a
    // company's cards list the same items. Never an address's street2.
    template <class Card> void cardItems(const Card *card)
    {
        for (EntityPhone *p : card->phone())
            *this << p->number();
        for (EntityEmail *e : card->email())
            *this << e->mail();
        for (EntityURL *u : card->url())
            *this << u->url();
        for (EntityAddress *a : card->address())
            *this << a->city() << a->country() << a->state() << a->street1() << a->zip();
    }

private:
    static constexpr size_t kUsualRows = 8;
    Record *m_record = nullptr;
    ObjectStore *m_store = nullptr;
    QString m_id;
    bool m_bare = false;
    std::vector<QString> m_written;
    QStringList *m_texts = nullptr;
};

// Each kind's rows, in the order they are written.
void taskRows(Rows &rows, EntityTask *task)
{
    // The order here is the order of the rows and of rowTexts. For example, a task with empty
    // details, the title "Call" and only a project "Home" linked gets two rows, "Call" and "Home".
    rows << task->details() << task->title();
    // The category as the interface shows it; the project below keeps its
    // category's stored title.
    if (const EntityCategory *c = task->category(); c && !c->title().isEmpty())
        rows << Localization::localized(c->title());
    rows.titleOf(task->project());
    rows.nameOf(task->delegateToUser());
    rows.titleOf(task->company());
    rows.titleOf(task->location());
}

void projectRows(Rows &rows, EntityProject *project)
{
    rows << project->details() << project->title();
    rows.titleOf(project->category());
    // These are copies of the linked titles. Indexing a renamed task writes only that task's own
    // rows, so the project shows the new title in search only after its own rows are written
    // again.
    for (EntityTask *t : project->task())
        rows << t->title();
    for (EntityContacts *c : project->delegateToUser())
        rows.nameOf(c);
}

void contactRows(Rows &rows, EntityContacts *contact)
{
    rows << contact->fullName();
    for (EntityTask *t : contact->task())
        rows << t->title();
    rows.titleOf(contact->company());
    for (EntityProject *p : contact->project())
        rows << p->title();
    rows.titleOf(contact->contactCategory());
    for (EntityNote *n : contact->note())
        rows << n->title() << n->detail();
    rows.cardItems(contact);
}

void companyRows(Rows &rows, EntityCompany *company)
{
    // A company's details are not searched.
    rows << company->title();
    for (EntityTask *t : company->task())
        rows << t->title();
    for (EntityContacts *c : company->contact())
        rows.nameOf(c);
    rows.cardItems(company);
}

void noteRows(Rows &rows, EntityNote *note)
{
    rows << note->detail() << note->title();
    rows.nameOf(note->contact());
}

} // namespace

bool SearchIndex::isIndexed(const Record *record)
{
    if (!record)
        return false;
    switch (record->entityIndex()) {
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

void SearchIndex::addIndexWithObject(Record *record)
{
    if (!record || record->isDeleted() || !record->store() || !isIndexed(record))
        return;
    // Rows without records tell the cache themselves.
    const bool bare = writesBare(record->store());
    // The kind decides the static_cast, so each case must name the class that its entity index
    // belongs to.
    switch (record->entityIndex()) {
    case EntityNote::EntityIndex:
        insertWithNote(static_cast<EntityNote *>(record));
        break;
    case EntityProject::EntityIndex:
        insertWithProject(static_cast<EntityProject *>(record));
        break;
    case EntityCompany::EntityIndex:
        insertWithCompany(static_cast<EntityCompany *>(record));
        break;
    case EntityTask::EntityIndex:
        insertWithTask(static_cast<EntityTask *>(record));
        break;
    case EntityContacts::EntityIndex:
        insertWithContacts(static_cast<EntityContacts *>(record));
        break;
    }
    // Has to follow the switch: the cache reads the record's rows back from the store, so they
    // must all be written by then.
    if (!bare)
        SearchCache::rowsChanged(record);
}

void SearchIndex::deleteIndexWithObjects(Record *record)
{
    // Unlike adding, this accepts a record already marked deleted, so its rows can still be
    // removed.
    if (!record || !record->store() || !isIndexed(record))
        return;
    // The rows not read yet go unread: a large delete read thousands only
    // to delete them.
    record->store()->deleteRowsOf(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId,
                                  record->identifier());
    // Told after the rows are gone, so the cache finds none and drops the record's entry.
    SearchCache::rowsChanged(record);
}

void SearchIndex::insertEntitySearchIndexString(const QString &string, const QString &objectId,
                                                ObjectStore *store)
{
    if (!store)
        return;
    // The row is tied to its record only by the identifier text, which is what
    // deleteIndexWithObjects matches on.
    if (auto *row = store->create<EntitySearchIndex>()) {
        row->setString(string);
        row->setObjectId(objectId);
    }
}

void SearchIndex::insertWithTask(EntityTask *task)
{
    if (!task || !task->store())
        return;
    // Lives until the function returns, so the cache hears of rows without records only after
    // taskRows has streamed them all. With ordinary rows nothing here tells the cache;
    // addIndexWithObject does that.
    Rows rows(task);
    taskRows(rows, task);
}

void SearchIndex::insertWithProject(EntityProject *project)
{
    if (!project || !project->store())
        return;
    Rows rows(project);
    projectRows(rows, project);
}

void SearchIndex::insertWithContacts(EntityContacts *contact)
{
    if (!contact || !contact->store())
        return;
    Rows rows(contact);
    contactRows(rows, contact);
}

void SearchIndex::insertWithCompany(EntityCompany *company)
{
    if (!company || !company->store())
        return;
    Rows rows(company);
    companyRows(rows, company);
}

void SearchIndex::insertWithNote(EntityNote *note)
{
    if (!note || !note->store())
        return;
    Rows rows(note);
    noteRows(rows, note);
}

QStringList SearchIndex::rowTexts(Record *record)
{
    QStringList texts;
    if (!record || record->isDeleted() || !record->store() || !isIndexed(record))
        return texts;
    // Writes to the list alone, so calling this changes neither the store nor the cache.
    Rows rows(&texts);
    switch (record->entityIndex()) {
    case EntityNote::EntityIndex:
        noteRows(rows, static_cast<EntityNote *>(record));
        break;
    case EntityProject::EntityIndex:
        projectRows(rows, static_cast<EntityProject *>(record));
        break;
    case EntityCompany::EntityIndex:
        companyRows(rows, static_cast<EntityCompany *>(record));
        break;
    case EntityTask::EntityIndex:
        taskRows(rows, static_cast<EntityTask *>(record));
        break;
    case EntityContacts::EntityIndex:
        contactRows(rows, static_cast<EntityContacts *>(record));
        break;
    }
    return texts;
}
