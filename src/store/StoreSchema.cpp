/*
 * Builds the one schema the object store works from: 19 record kinds, their attributes, the
 * relationships between them, and hints on how some columns are stored and loaded. Three small
 * helpers register a piece and compare the index the schema gave it with the constant the rest of
 * the program uses, so a mismatch throws while the schema is built instead of letting code read a
 * wrong column. Kinds and attributes come first, then relationships, which need both their ends in
 * place, and last a data step for older stores. schema() builds this once and shares it.
 * rebuildSearchRows() is the data step's work and acts on an open store through the hooks in
 * StoreHooks.
 */
#include "store/StoreSchema.h"

#include "platform/objectstore/ObjectStore.h"
#include "store/EntityAddress.h"
#include "store/EntityAddressType.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"
#include "store/EntityEmail.h"
#include "store/EntityEmailType.h"
#include "store/EntityLocation.h"
#include "store/EntityNote.h"
#include "store/EntityPhone.h"
#include "store/EntityPhoneType.h"
#include "store/EntityProject.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTags.h"
#include "store/EntityTask.h"
#include "store/EntityURL.h"
#include "store/EntityURLType.h"
#include "store/StoreHooks.h"

#include <cassert>
#include <stdexcept>

namespace
{
// Registers T as the next record kind. The schema numbers kinds in the order they are added, so
// the calls in build() must follow the StoreEntity enumeration: EntityTask comes first and expects
// 0, EntityProject second and expects 1. Were EntityCategory added before EntityProject, it would
// get 1 where 2 is expected, and the build would throw.
template <class T> void add(Schema &s, const char *name, int expected)
{
    // The registration is part of the comparison, so it has already happened when this throws.
    // Nothing half-built gets out: build() holds the only pointer to the schema, and the exception
    // releases it.
    if (s.addEntity<T>(QString::fromLatin1(name)) != expected)
        throw std::logic_error("record kinds out of order");
}

// Adds one attribute to a kind that is already registered. The expected value is the entity
// class's Attr constant, the number other code reads the column by (SearchRowsRepair reads
// row->text(A::string), for instance), so a new attribute needs its constant and its call here at
// matching places. The last argument asks for an index on the column and is off unless given.
void attr(Schema &s, int entity, const char *name, AttributeType type, int expected, bool indexed = false)
{
    // The name is read as Latin-1, one character per byte, so attribute names must stay plain
    // ASCII to come out as written.
    if (s.addAttribute(entity, QString::fromLatin1(name), type, indexed) != expected)
        throw std::logic_error("attributes out of order");
}

// Declares both directions of a relationship in one call: a's side under the name an, b's side
// under bn. Each flag tells whether that side holds many records. For Task "category" false and
// Category "task" true, a task has at most one category and a category has any number of tasks.
void rel(Schema &s, int a, const char *an, bool aMany, int aExpected, int b, const char *bn, bool bMany,
         int bExpected)
{
    // Only the index on a's side is returned, so the one on b's side is looked up by its name
    // below.
    const int ia = s.addRelationship(a, QString::fromLatin1(an), aMany, b, QString::fromLatin1(bn), bMany);
    // Both ends are checked because one call numbers a relationship on two kinds. Moving a call
    // can therefore upset the constants of the other kind too: Contacts gets its "task" side from
    // a Task call and its "phone" side from a Phone call.
    if (ia != aExpected || s.entity(b).relationshipIndex(QString::fromLatin1(bn)) != bExpected)
        throw std::logic_error("relationships out of order");
}

// Fills the schema in a fixed order. Each add() must come before the attr() calls that name its
// kind, and every hint (keepStrings, keepApart, shareAtLoad, setOnInsert) follows the attribute it
// refers to, since it is given that attribute's index.
std::shared_ptr<const Schema> build()
{
    // Writable only inside this function: it is returned as a pointer to const, so no holder can
    // change a schema that stores already rely on.
    auto schema = std::make_shared<Schema>(StoreSchema::Version);
    Schema &s = *schema;
    add<EntityTask>(s, "EntityTask", StoreEntity::Task);
    // The closing true asks for an index. Among the task's columns only title, calendarID and
    // typeCalendarID have one; each index speeds lookups by that column but has to be kept up
    // whenever its value is written.
    attr(s, StoreEntity::Task, "title", AttributeType::Text, EntityTask::Attr::title, true);
    // The lists' title order and sorts hold the titles' data while they
    // work; the other texts are packed.
    s.keepStrings(StoreEntity::Task, EntityTask::Attr::title);
    attr(s, StoreEntity::Task, "details", AttributeType::Text, EntityTask::Attr::details);
    attr(s, StoreEntity::Task, "type", AttributeType::Integer, EntityTask::Attr::type);
    attr(s, StoreEntity::Task, "status", AttributeType::Integer, EntityTask::Attr::status);
    attr(s, StoreEntity::Task, "priority", AttributeType::Integer, EntityTask::Attr::priority);
    attr(s, StoreEntity::Task, "startDate", AttributeType::Date, EntityTask::Attr::startDate);
    attr(s, StoreEntity::Task, "dueDate", AttributeType::Date, EntityTask::Attr::dueDate);
    attr(s, StoreEntity::Task, "dueSomeDay", AttributeType::Boolean, EntityTask::Attr::dueSomeDay);
    attr(s, StoreEntity::Task, "alert", AttributeType::Date, EntityTask::Attr::alert);
    attr(s, StoreEntity::Task, "secondAlert", AttributeType::Date, EntityTask::Attr::secondAlert);
    attr(s, StoreEntity::Task, "repeat", AttributeType::Text, EntityTask::Attr::repeat);
    attr(s, StoreEntity::Task, "repeatInfoUser", AttributeType::Text, EntityTask::Attr::repeatInfoUser);
    attr(s, StoreEntity::Task, "endRepeat", AttributeType::Date, EntityTask::Attr::endRepeat);
    attr(s, StoreEntity::Task, "expirationDate", AttributeType::Date, EntityTask::Attr::expirationDate);
    attr(s, StoreEntity::Task, "creationDate", AttributeType::Date, EntityTask::Attr::creationDate);
    attr(s, StoreEntity::Task, "lastModificationDate", AttributeType::Date,
         EntityTask::Attr::lastModificationDate);
    // The name is matched as text elsewhere: SearchRowsRepair leaves out a record whose save
    // changed only "position". Renaming the attribute here without changing it there would
    // silently end that match.
    attr(s, StoreEntity::Task, "position", AttributeType::Integer, EntityTask::Attr::position);
    // Version 3: the Inbox order lives in a narrow table of its own. A drop
    // renumbers every Inbox task; in the task rows (spread over the whole
    // table) that rewrote thousands of pages per drop, in its own table a
    // few dozen. Older files move their values there once at open.
    s.keepApart(StoreEntity::Task, EntityTask::Attr::position);
    // Unlike position, this one stays in the task rows themselves; only position is kept apart.
    attr(s, StoreEntity::Task, "rowIndex", AttributeType::Integer, EntityTask::Attr::rowIndex);
    attr(s, StoreEntity::Task, "remindID", AttributeType::Text, EntityTask::Attr::remindID);
    attr(s, StoreEntity::Task, "calendarID", AttributeType::Text, EntityTask::Attr::calendarID, true);
    attr(s, StoreEntity::Task, "typeCalendarID", AttributeType::Text, EntityTask::Attr::typeCalendarID, true);
    // The lists tell a task's calendar by its text's data (a few calendars
    // over many tasks): shared from the load on.
    s.shareAtLoad(StoreEntity::Task, EntityTask::Attr::typeCalendarID);
    // Needed beside the sharing above: telling calendars apart by the text's data works only while
    // equal texts keep their one shared buffer, which a packed text would not hold on to.
    s.keepStrings(StoreEntity::Task, EntityTask::Attr::typeCalendarID);
    attr(s, StoreEntity::Task, "calendarTitle", AttributeType::Text, EntityTask::Attr::calendarTitle);
    // A colour is stored as four Decimal columns in the order R, G, B, A. Category and
    // ContactCategory below use the same layout.
    attr(s, StoreEntity::Task, "colorCalendarR", AttributeType::Decimal, EntityTask::Attr::colorCalendarR);
    attr(s, StoreEntity::Task, "colorCalendarG", AttributeType::Decimal, EntityTask::Attr::colorCalendarG);
    attr(s, StoreEntity::Task, "colorCalendarB", AttributeType::Decimal, EntityTask::Attr::colorCalendarB);
    attr(s, StoreEntity::Task, "colorCalendarA", AttributeType::Decimal, EntityTask::Attr::colorCalendarA);
    attr(s, StoreEntity::Task, "allowsContentModifications", AttributeType::Boolean,
         EntityTask::Attr::allowsContentModifications);
    attr(s, StoreEntity::Task, "wasCreatedOffCalendar", AttributeType::Boolean,
         EntityTask::Attr::wasCreatedOffCalendar);
    attr(s, StoreEntity::Task, "eventFile", AttributeType::Text, EntityTask::Attr::eventFile);
    // Every new task is given these (and every saved one its modification
    // date): their columns stay filled after a load without values, which
    // the first save of a task would otherwise write whole.
    s.setOnInsert(StoreEntity::Task, EntityTask::Attr::creationDate);
    s.setOnInsert(StoreEntity::Task, EntityTask::Attr::lastModificationDate);
    s.setOnInsert(StoreEntity::Task, EntityTask::Attr::wasCreatedOffCalendar);
    add<EntityProject>(s, "EntityProject", StoreEntity::Project);
    attr(s, StoreEntity::Project, "title", AttributeType::Text, EntityProject::Attr::title);
    s.keepStrings(StoreEntity::Project, EntityProject::Attr::title); // sorts hold them
    attr(s, StoreEntity::Project, "details", AttributeType::Text, EntityProject::Attr::details);
    attr(s, StoreEntity::Project, "status", AttributeType::Integer, EntityProject::Attr::status);
    attr(s, StoreEntity::Project, "priority", AttributeType::Integer, EntityProject::Attr::priority);
    attr(s, StoreEntity::Project, "stage", AttributeType::Integer, EntityProject::Attr::stage);
    attr(s, StoreEntity::Project, "rowIndex", AttributeType::Integer, EntityProject::Attr::rowIndex);
    // Not marked with setOnInsert as the task's creation date is; that hint is given for the Task
    // kind alone.
    attr(s, StoreEntity::Project, "creationDate", AttributeType::Date, EntityProject::Attr::creationDate);
    attr(s, StoreEntity::Project, "startDate", AttributeType::Date, EntityProject::Attr::startDate);
    attr(s, StoreEntity::Project, "dueDate", AttributeType::Date, EntityProject::Attr::dueDate);
    attr(s, StoreEntity::Project, "expirationDate", AttributeType::Date, EntityProject::Attr::expirationDate);
    add<EntityCategory>(s, "EntityCategory", StoreEntity::Category);
    attr(s, StoreEntity::Category, "title", AttributeType::Text, EntityCategory::Attr::title, true);
    attr(s, StoreEntity::Category, "index", AttributeType::Integer, EntityCategory::Attr::index);
    attr(s, StoreEntity::Category, "defaultCategory", AttributeType::Boolean,
         EntityCategory::Attr::defaultCategory);
    attr(s, StoreEntity::Category, "colorR", AttributeType::Decimal, EntityCategory::Attr::colorR);
    attr(s, StoreEntity::Category, "colorG", AttributeType::Decimal, EntityCategory::Attr::colorG);
    attr(s, StoreEntity::Category, "colorB", AttributeType::Decimal, EntityCategory::Attr::colorB);
    attr(s, StoreEntity::Category, "colorA", AttributeType::Decimal, EntityCategory::Attr::colorA);
    attr(s, StoreEntity::Category, "creationDate", AttributeType::Date, EntityCategory::Attr::creationDate);
    add<EntityTags>(s, "EntityTags", StoreEntity::Tags);
    // Has no index, unlike the titles of categories and locations, so finding a tag by its title
    // gets no help from one.
    attr(s, StoreEntity::Tags, "title", AttributeType::Text, EntityTags::Attr::title);
    add<EntityLocation>(s, "EntityLocation", StoreEntity::Location);
    attr(s, StoreEntity::Location, "title", AttributeType::Text, EntityLocation::Attr::title, true);
    attr(s, StoreEntity::Location, "latitude", AttributeType::Decimal, EntityLocation::Attr::latitude);
    attr(s, StoreEntity::Location, "longitude", AttributeType::Decimal, EntityLocation::Attr::longitude);
    add<EntityContacts>(s, "EntityContacts", StoreEntity::Contacts);
    // The name is kept in two parts, and the schema holds no order for them: which one comes first
    // is asked of StoreHooks::displayOrder(), where 0 means the given name.
    attr(s, StoreEntity::Contacts, "firstName", AttributeType::Text, EntityContacts::Attr::firstName);
    attr(s, StoreEntity::Contacts, "lastName", AttributeType::Text, EntityContacts::Attr::lastName);
    attr(s, StoreEntity::Contacts, "birthday", AttributeType::Date, EntityContacts::Attr::birthday);
    // Indexed here and on Company, the two kinds with a photo name, which suits the question
    // ReleasedPhotos has to settle: whether any record still names a given file.
    attr(s, StoreEntity::Contacts, "photoName", AttributeType::Text, EntityContacts::Attr::photoName, true);
    attr(s, StoreEntity::Contacts, "keyPhoto", AttributeType::Integer, EntityContacts::Attr::keyPhoto);
    add<EntityCompany>(s, "EntityCompany", StoreEntity::Company);
    attr(s, StoreEntity::Company, "title", AttributeType::Text, EntityCompany::Attr::title, true);
    attr(s, StoreEntity::Company, "details", AttributeType::Text, EntityCompany::Attr::details);
    attr(s, StoreEntity::Company, "photoName", AttributeType::Text, EntityCompany::Attr::photoName, true);
    attr(s, StoreEntity::Company, "keyPhoto", AttributeType::Integer, EntityCompany::Attr::keyPhoto);
    add<EntityContactCategory>(s, "EntityContactCategory", StoreEntity::ContactCategory);
    attr(s, StoreEntity::ContactCategory, "title", AttributeType::Text, EntityContactCategory::Attr::title);
    attr(s, StoreEntity::ContactCategory, "colorR", AttributeType::Decimal,
         EntityContactCategory::Attr::colorR);
    attr(s, StoreEntity::ContactCategory, "colorG", AttributeType::Decimal,
         EntityContactCategory::Attr::colorG);
    attr(s, StoreEntity::ContactCategory, "colorB", AttributeType::Decimal,
         EntityContactCategory::Attr::colorB);
    attr(s, StoreEntity::ContactCategory, "colorA", AttributeType::Decimal,
         EntityContactCategory::Attr::colorA);
    attr(s, StoreEntity::ContactCategory, "creationDate", AttributeType::Date,
         EntityContactCategory::Attr::creationDate);
    add<EntityContactGroup>(s, "EntityContactGroup", StoreEntity::ContactGroup);
    attr(s, StoreEntity::ContactGroup, "title", AttributeType::Text, EntityContactGroup::Attr::title);
    attr(s, StoreEntity::ContactGroup, "useGeneralFilter", AttributeType::Boolean,
         EntityContactGroup::Attr::useGeneralFilter);
    attr(s, StoreEntity::ContactGroup, "criteria", AttributeType::Integer,
         EntityContactGroup::Attr::criteria);
    attr(s, StoreEntity::ContactGroup, "allCompanies", AttributeType::Boolean,
         EntityContactGroup::Attr::allCompanies);
    attr(s, StoreEntity::ContactGroup, "allCategories", AttributeType::Boolean,
         EntityContactGroup::Attr::allCategories);
    // Phone, Email and URL records carry a single text each. Whose they are and which type they
    // have is told only by the relationships declared further down.
    add<EntityPhone>(s, "EntityPhone", StoreEntity::Phone);
    attr(s, StoreEntity::Phone, "number", AttributeType::Text, EntityPhone::Attr::number);
    add<EntityEmail>(s, "EntityEmail", StoreEntity::Email);
    attr(s, StoreEntity::Email, "mail", AttributeType::Text, EntityEmail::Attr::mail);
    add<EntityURL>(s, "EntityURL", StoreEntity::URL);
    attr(s, StoreEntity::URL, "url", AttributeType::Text, EntityURL::Attr::url);
    add<EntityAddress>(s, "EntityAddress", StoreEntity::Address);
    attr(s, StoreEntity::Address, "street1", AttributeType::Text, EntityAddress::Attr::street1);
    attr(s, StoreEntity::Address, "street2", AttributeType::Text, EntityAddress::Attr::street2);
    attr(s, StoreEntity::Address, "city", AttributeType::Text, EntityAddress::Attr::city);
    attr(s, StoreEntity::Address, "state", AttributeType::Text, EntityAddress::Attr::state);
    attr(s, StoreEntity::Address, "zip", AttributeType::Text, EntityAddress::Attr::zip);
    attr(s, StoreEntity::Address, "country", AttributeType::Text, EntityAddress::Attr::country);
    add<EntityPhoneType>(s, "EntityPhoneType", StoreEntity::PhoneType);
    // The four type kinds (phone, email, address, URL) have the same three attributes in the same
    // order, but each is checked against its own class's constants. A change to the common layout
    // has to be made in all four blocks and all four classes.
    attr(s, StoreEntity::PhoneType, "title", AttributeType::Text, EntityPhoneType::Attr::title, true);
    attr(s, StoreEntity::PhoneType, "index", AttributeType::Integer, EntityPhoneType::Attr::index);
    attr(s, StoreEntity::PhoneType, "creationDate", AttributeType::Date, EntityPhoneType::Attr::creationDate);
    add<EntityEmailType>(s, "EntityEmailType", StoreEntity::EmailType);
    attr(s, StoreEntity::EmailType, "title", AttributeType::Text, EntityEmailType::Attr::title, true);
    attr(s, StoreEntity::EmailType, "index", AttributeType::Integer, EntityEmailType::Attr::index);
    attr(s, StoreEntity::EmailType, "creationDate", AttributeType::Date, EntityEmailType::Attr::creationDate);
    add<EntityAddressType>(s, "EntityAddressType", StoreEntity::AddressType);
    attr(s, StoreEntity::AddressType, "title", AttributeType::Text, EntityAddressType::Attr::title, true);
    attr(s, StoreEntity::AddressType, "index", AttributeType::Integer, EntityAddressType::Attr::index);
    attr(s, StoreEntity::AddressType, "creationDate", AttributeType::Date,
         EntityAddressType::Attr::creationDate);
    add<EntityURLType>(s, "EntityURLType", StoreEntity::URLType);
    attr(s, StoreEntity::URLType, "title", AttributeType::Text, EntityURLType::Attr::title, true);
    attr(s, StoreEntity::URLType, "index", AttributeType::Integer, EntityURLType::Attr::index);
    attr(s, StoreEntity::URLType, "creationDate", AttributeType::Date, EntityURLType::Attr::creationDate);
    add<EntityNote>(s, "EntityNote", StoreEntity::Note);
    attr(s, StoreEntity::Note, "title", AttributeType::Text, EntityNote::Attr::title);
    attr(s, StoreEntity::Note, "detail", AttributeType::Text, EntityNote::Attr::detail);
    attr(s, StoreEntity::Note, "creationDate", AttributeType::Date, EntityNote::Attr::creationDate);
    // The last kind, 18, one below StoreEntity::Count. A search row is tied to its record by the
    // identifier text in objectId and has no relationship to it, so no link leads from a deleted
    // record to its rows: they have to be found by that text. A record with three texts has three
    // rows with the same objectId.
    add<EntitySearchIndex>(s, "EntitySearchIndex", StoreEntity::SearchIndex);
    attr(s, StoreEntity::SearchIndex, "string", AttributeType::Text, EntitySearchIndex::Attr::string);
    // Indexed because a record's rows are looked up by this value, as SearchRowsRepair does when
    // it compares the rows held with the rows a record should have.
    attr(s, StoreEntity::SearchIndex, "objectId", AttributeType::Text, EntitySearchIndex::Attr::objectId,
         true);
    // The search's reader tells a record's rows by their identifier's data.
    s.keepStrings(StoreEntity::SearchIndex, EntitySearchIndex::Attr::string);
    s.keepStrings(StoreEntity::SearchIndex, EntitySearchIndex::Attr::objectId);
    // Hundreds of thousands in a large store, needed whole only by a search:
    // a save finds a record's rows through the file's index.
    s.loadOnDemand(StoreEntity::SearchIndex);
    // All 19 kinds exist from here on, so a relationship may name any two of them. The order of
    // these calls matters as much as that of the attributes, and for both kinds named.
    rel(s, StoreEntity::Task, "category", false, EntityTask::Rel::category, StoreEntity::Category, "task",
        true, EntityCategory::Rel::task);
    rel(s, StoreEntity::Task, "project", false, EntityTask::Rel::project, StoreEntity::Project, "task", true,
        EntityProject::Rel::task);
    rel(s, StoreEntity::Task, "delegateToUser", false, EntityTask::Rel::delegateToUser, StoreEntity::Contacts,
        "task", true, EntityContacts::Rel::task);
    rel(s, StoreEntity::Task, "company", false, EntityTask::Rel::company, StoreEntity::Company, "task", true,
        EntityCompany::Rel::task);
    rel(s, StoreEntity::Task, "location", false, EntityTask::Rel::location, StoreEntity::Location, "task",
        true, EntityLocation::Rel::task);
    // Many on both sides: a task can carry several tags, and a tag can be on several tasks.
    rel(s, StoreEntity::Task, "tags", true, EntityTask::Rel::tags, StoreEntity::Tags, "task", true,
        EntityTags::Rel::task);
    rel(s, StoreEntity::Project, "category", false, EntityProject::Rel::category, StoreEntity::Category,
        "project", true, EntityCategory::Rel::project);
    // Shares its name with the task's relationship but not its shape: a project can have several
    // such contacts, a task only one. Code that reads a single record for a task has to read a set
    // for a project.
    rel(s, StoreEntity::Project, "delegateToUser", true, EntityProject::Rel::delegateToUser,
        StoreEntity::Contacts, "project", true, EntityContacts::Rel::project);
    rel(s, StoreEntity::Contacts, "company", false, EntityContacts::Rel::company, StoreEntity::Company,
        "contact", true, EntityCompany::Rel::contact);
    rel(s, StoreEntity::Contacts, "contactCategory", false, EntityContacts::Rel::contactCategory,
        StoreEntity::ContactCategory, "contact", true, EntityContactCategory::Rel::contact);
    // Phones, emails, URLs and addresses each have two separate to-one links for their owner, one
    // to a contact and one to a company. Code looking for the owner has to consider both.
    rel(s, StoreEntity::Phone, "contact", false, EntityPhone::Rel::contact, StoreEntity::Contacts, "phone",
        true, EntityContacts::Rel::phone);
    rel(s, StoreEntity::Phone, "company", false, EntityPhone::Rel::company, StoreEntity::Company, "phone",
        true, EntityCompany::Rel::phone);
    rel(s, StoreEntity::Phone, "type", false, EntityPhone::Rel::type, StoreEntity::PhoneType, "phone", true,
        EntityPhoneType::Rel::phone);
    rel(s, StoreEntity::Email, "contact", false, EntityEmail::Rel::contact, StoreEntity::Contacts, "email",
        true, EntityContacts::Rel::email);
    rel(s, StoreEntity::Email, "company", false, EntityEmail::Rel::company, StoreEntity::Company, "email",
        true, EntityCompany::Rel::email);
    rel(s, StoreEntity::Email, "type", false, EntityEmail::Rel::type, StoreEntity::EmailType, "email", true,
        EntityEmailType::Rel::email);
    rel(s, StoreEntity::URL, "contact", false, EntityURL::Rel::contact, StoreEntity::Contacts, "url", true,
        EntityContacts::Rel::url);
    rel(s, StoreEntity::URL, "company", false, EntityURL::Rel::company, StoreEntity::Company, "url", true,
        EntityCompany::Rel::url);
    rel(s, StoreEntity::URL, "type", false, EntityURL::Rel::type, StoreEntity::URLType, "url", true,
        EntityURLType::Rel::url);
    rel(s, StoreEntity::Address, "contact", false, EntityAddress::Rel::contact, StoreEntity::Contacts,
        "address", true, EntityContacts::Rel::address);
    rel(s, StoreEntity::Address, "company", false, EntityAddress::Rel::company, StoreEntity::Company,
        "address", true, EntityCompany::Rel::address);
    // Named addressType, where phones, emails and URLs call the same link "type"; code that goes
    // by relationship names has to allow for the difference.
    rel(s, StoreEntity::Address, "addressType", false, EntityAddress::Rel::addressType,
        StoreEntity::AddressType, "address", true, EntityAddressType::Rel::address);
    // The only relationship a note has: it can be linked to one contact, and not to a company.
    rel(s, StoreEntity::Note, "contact", false, EntityNote::Rel::contact, StoreEntity::Contacts, "note", true,
        EntityContacts::Rel::note);
    // The group's three relationships are many on both sides, so a contact, company or contact
    // category can be in several groups at once. Each of the three kinds calls its side
    // "contactGroup".
    rel(s, StoreEntity::ContactGroup, "contacts", true, EntityContactGroup::Rel::contacts,
        StoreEntity::Contacts, "contactGroup", true, EntityContacts::Rel::contactGroup);
    rel(s, StoreEntity::ContactGroup, "companies", true, EntityContactGroup::Rel::companies,
        StoreEntity::Company, "contactGroup", true, EntityCompany::Rel::contactGroup);
    rel(s, StoreEntity::ContactGroup, "categories", true, EntityContactGroup::Rel::categories,
        StoreEntity::ContactCategory, "contactGroup", true, EntityContactCategory::Rel::contactGroup);

    // Version 2: the search rows hold one value each (version 1 joined a
    // record's texts into one row). Every indexed record's rows are written
    // afresh.
    s.addDataStep(2, &StoreSchema::rebuildSearchRows);
    return schema;
}
} // namespace

// Replaces the whole search index: first every old row goes, then each saved record of the indexed
// kinds has its rows written through the hook. The order matters, since deleting afterwards would
// take the new rows too. The hook is tested before anything is deleted, so without a writer the
// old rows stay instead of leaving the index empty.
void StoreSchema::rebuildSearchRows(ObjectStore &store)
{
    // The index writer is above the store; the app sets it before any store opens.
    if (!StoreHooks::addSearchIndex)
        return;
    // Walks a copy of the list: records() hands out the store's own vector, and deleting records
    // while iterating over that one could invalidate the loop. The loops below copy for the same
    // reason, as the hook changes the store while they run.
    for (Record *row : std::vector<Record *>(store.records(StoreEntity::SearchIndex)))
        store.deleteRecord(row);
    // The same five kinds as kIndexedKinds in SearchRowsRepair, and the two lists have to agree. A
    // kind named only here would get rows in this step, but its missing rows would not be repaired
    // after a crash.
    for (int kind : {StoreEntity::Task, StoreEntity::Project, StoreEntity::Contacts, StoreEntity::Company,
                     StoreEntity::Note})
        for (Record *r : std::vector<Record *>(store.records(kind)))
            if (!r->isInserted()) // a record not saved yet gets its rows with its save
                StoreHooks::addSearchIndex(r);
}

// Every caller gets the same instance, so stores opened side by side share one description and
// their indexes agree.
std::shared_ptr<const Schema> StoreSchema::schema()
{
    // Built on the first call, and only once even if several threads ask together, as the language
    // guarantees for a local static. If build() throws, the static stays unset and the next call
    // builds again, so an order mistake shows up on each attempt.
    static const std::shared_ptr<const Schema> instance = build();
    return instance;
}
