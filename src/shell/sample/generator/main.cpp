// Builds the sample store Model11.sqlite and its photos from sample_data.json
// at build time, with the app's own store code: the seed records first, then
// the sample records, saved with the search-index upkeep, so the file is what
// the app itself would have written. Every run with the same input gives the
// same store: a fixed clock, a fixed store identity and rollback journal.
//
//   qm_sample_generator <sample_data.json> <output folder>
//
// The output folder receives Model11.sqlite, the photos and sample_store.qrc.

#include "SamplePhotos.h"

#include "notes_search/SearchIndex.h"
#include "platform/Clock.h"
#include "platform/objectstore/ObjectStore.h"
#include "shell/welcome/StartWindowController.h"
#include "store/DidSaveHandling.h"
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
#include "store/EntityTags.h"
#include "store/EntityTask.h"
#include "store/EntityURL.h"
#include "store/EntityURLType.h"
#include "store/StoreHooks.h"
#include "store/StoreSchema.h"
#include "store/TaskValues.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>

namespace
{

// Ends the run with exit code 1, so a failed step also fails the build. Being noreturn, it lets
// typeOrOther() end on it without a return value.
[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "qm_sample_generator: %s\n", qPrintable(why));
    std::exit(1);
}

// Prints the statement with SQLite's message and returns false; the caller decides whether to
// stop. The message buffer belongs to SQLite's allocator, hence sqlite3_free.
bool exec(sqlite3 *db, const char *sql)
{
    char *msg = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "qm_sample_generator: %s: %s\n", sql, msg ? msg : "");
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Runs statements on the closed store file.
void onFile(const QString &path, std::initializer_list<QByteArray> statements)
{
    sqlite3 *db = nullptr;
    // Opened without the create flag, so a missing store is an error here and not a new empty
    // file. The statements then run in order, each in its own implicit transaction, which VACUUM
    // requires.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        fail(QStringLiteral("cannot open %1").arg(path));
    for (const QByteArray &s : statements)
        if (!exec(db, s.constData()))
            fail(QStringLiteral("cannot finish %1").arg(path));
    sqlite3_close(db);
}

// Turns the JSON into records of an open store that already holds the seed records, since types
// and categories are looked up there by title. Records made here are remembered by key so that
// later sections can link to them. The builder does not save: the caller does that after build()
// and then takes the photos.
class Builder
{
public:
    Builder(ObjectStore &store, const QJsonObject &data) : m_store(store), m_data(data)
    {
        // The day offsets and the creation dates below all count from this day, so it is checked
        // before any record is made.
        m_today = QDate::fromString(data.value(QLatin1String("referenceDate")).toString(), Qt::ISODate);
        if (!m_today.isValid())
            fail(QStringLiteral("referenceDate is missing"));
    }

    // [day offset, "HH:MM"] from the sample's today; absent: a null date.
    QDateTime when(const QJsonValue &v) const
    {
        // toArray() gives an empty array for a missing or non-array value, so both end as a null
        // date. [-2, "14:30"] means half past two, two days before m_today.
        const QJsonArray a = v.toArray();
        if (a.size() != 2)
            return {};
        const QTime time = QTime::fromString(a.at(1).toString(), QStringLiteral("HH:mm"));
        if (!time.isValid())
            fail(QStringLiteral("bad time %1").arg(a.at(1).toString()));
        // Without a time zone argument this is local time, which main() has set to UTC.
        return QDateTime(m_today.addDays(a.at(0).toInt()), time);
    }

    // Walks the records of the type and returns the first with exactly this title, or null.
    // Callers choose between a fallback and stopping.
    template <class T> T *titled(const QString &title) const
    {
        for (T *r : m_store.all<T>())
            if (r->title() == title)
                return r;
        return nullptr;
    }
    // An unknown type title is tolerated and becomes "other"; the run stops if that is absent too.
    // Categories have no such fallback.
    template <class T> T *typeOrOther(const QString &title) const
    {
        if (T *t = titled<T>(title))
            return t;
        if (T *t = titled<T>(QStringLiteral("other")))
            return t;
        fail(QStringLiteral("no type %1").arg(title));
    }

    // The order of the sections matters, because need() finds just what has been made before:
    // companies come before contacts, contacts before groups, projects, tasks and notes, and
    // projects before tasks. A reference to a later section would stop the run as an unknown key.
    void build()
    {
        for (const QJsonValue &t : m_data.value(QLatin1String("tags")).toArray()) {
            auto *tag = m_store.create<EntityTags>();
            tag->setTitle(t.toString());
            // Tags have no separate key in the JSON; tasks refer to them by title.
            m_tags.insert(t.toString(), tag);
        }
        for (const QJsonValue &v : m_data.value(QLatin1String("locations")).toArray()) {
            const QJsonObject o = v.toObject();
            auto *l = m_store.create<EntityLocation>();
            l->setTitle(o.value(QLatin1String("title")).toString());
            l->setLatitude(o.value(QLatin1String("latitude")).toDouble());
            l->setLongitude(o.value(QLatin1String("longitude")).toDouble());
            // The key is used for linking while the file is read and is not stored in the record.
            m_locations.insert(o.value(QLatin1String("key")).toString(), l);
        }
        for (const QJsonValue &v : m_data.value(QLatin1String("companies")).toArray())
            company(v.toObject());
        for (const QJsonValue &v : m_data.value(QLatin1String("contacts")).toArray())
            contact(v.toObject());
        for (const QJsonValue &v : m_data.value(QLatin1String("groups")).toArray())
            group(v.toObject());
        for (const QJsonValue &v : m_data.value(QLatin1String("projects")).toArray())
            project(v.toObject());
        for (const QJsonValue &v : m_data.value(QLatin1String("tasks")).toArray())
            task(v.toObject());
        for (const QJsonValue &v : m_data.value(QLatin1String("notes")).toArray()) {
            const QJsonObject o = v.toObject();
            auto *n = m_store.create<EntityNote>();
            n->setTitle(o.value(QLatin1String("title")).toString());
            n->setDetail(o.value(QLatin1String("detail")).toString());
            // Set by hand because the fixed clock stands much earlier, 90 days before the
            // reference date.
            n->setCreationDate(QDateTime(m_today.addDays(-7), QTime(18, 0)));
            // The test is for presence, so a contact that is given must resolve, even when its key
            // is an empty string.
            if (o.contains(QLatin1String("contact")))
                n->setContact(need(m_contacts, o.value(QLatin1String("contact")).toString()));
        }
    }

    // Photo file name -> image, drawn for every contact and company.
    QHash<QString, QImage> photos;

private:
    // QHash::value() gives a null pointer for a key it does not hold. Stopping there turns a
    // typing error in the JSON into a failed build and not a record with a link left out.
    template <class T> T *need(const QHash<QString, T *> &map, const QString &key) const
    {
        T *r = map.value(key);
        if (!r)
            fail(QStringLiteral("unknown key %1").arg(key));
        return r;
    }

    // Phones, e-mails, web and postal addresses of a contact or company.
    template <class Owner> void details(Owner *owner, const QJsonObject &o)
    {
        // A field missing from a row reads as an empty string. A row without a type therefore
        // looks up an empty title and takes "other" when no type has that title.
        for (const QJsonValue &v : o.value(QLatin1String("phones")).toArray()) {
            auto *p = m_store.create<EntityPhone>();
            p->setNumber(v[QLatin1String("number")].toString());
            p->setType(typeOrOther<EntityPhoneType>(v[QLatin1String("type")].toString()));
            link(owner, p);
        }
        for (const QJsonValue &v : o.value(QLatin1String("emails")).toArray()) {
            auto *e = m_store.create<EntityEmail>();
            e->setMail(v[QLatin1String("mail")].toString());
            e->setType(typeOrOther<EntityEmailType>(v[QLatin1String("type")].toString()));
            link(owner, e);
        }
        for (const QJsonValue &v : o.value(QLatin1String("urls")).toArray()) {
            auto *u = m_store.create<EntityURL>();
            u->setUrl(v[QLatin1String("url")].toString());
            u->setType(typeOrOther<EntityURLType>(v[QLatin1String("type")].toString()));
            link(owner, u);
        }
        for (const QJsonValue &v : o.value(QLatin1String("addresses")).toArray()) {
            auto *a = m_store.create<EntityAddress>();
            a->setStreet1(v[QLatin1String("street1")].toString());
            a->setCity(v[QLatin1String("city")].toString());
            a->setZip(v[QLatin1String("zip")].toString());
            a->setCountry(v[QLatin1String("country")].toString());
            a->setAddressType(typeOrOther<EntityAddressType>(v[QLatin1String("type")].toString()));
            link(owner, a);
        }
    }
    // The overload is picked by the owner's type at compile time, which lets details() serve
    // contacts and companies with the same code. The link is set from the item's side.
    template <class Item> static void link(EntityContacts *owner, Item *item) { item->setContact(owner); }
    template <class Item> static void link(EntityCompany *owner, Item *item) { item->setCompany(owner); }

    void company(const QJsonObject &o)
    {
        auto *c = m_store.create<EntityCompany>();
        const QString title = o.value(QLatin1String("title")).toString();
        c->setTitle(title);
        c->setDetails(o.value(QLatin1String("details")).toString());
        // The photo name decides whether a picture is drawn at all: without one, the logo entry is
        // not read.
        const QString photo = o.value(QLatin1String("photo")).toString();
        if (!photo.isEmpty()) {
            c->setPhotoName(photo);
            const QJsonObject logo = o.value(QLatin1String("logo")).toObject();
            // Drawn at the default size and kept in memory until main() writes the files. The
            // photos are keyed by file name, so a name used twice keeps the later drawing.
            photos.insert(photo, SamplePhotos::logo(logo.value(QLatin1String("shape")).toString(),
                                                    QColor(logo.value(QLatin1String("color")).toString()),
                                                    title.left(1)));
        }
        details(c, o);
        // Registered last, once the record is filled; contacts, groups and tasks find the company
        // under this key.
        m_companies.insert(o.value(QLatin1String("key")).toString(), c);
    }

    void contact(const QJsonObject &o)
    {
        auto *c = m_store.create<EntityContacts>();
        c->setFirstName(o.value(QLatin1String("firstName")).toString());
        c->setLastName(o.value(QLatin1String("lastName")).toString());
        // A missing or malformed birthday gives an invalid date and leaves the field unset,
        // without stopping the run.
        const QDate birthday = QDate::fromString(o.value(QLatin1String("birthday")).toString(), Qt::ISODate);
        if (birthday.isValid())
            c->setBirthday(QDateTime(birthday, QTime(12, 0)));
        const QString company = o.value(QLatin1String("company")).toString();
        // The company section has already been read, so an unknown key here is an error in the
        // data.
        if (!company.isEmpty())
            c->setCompany(need(m_companies, company));
        const QString category = o.value(QLatin1String("category")).toString();
        if (!category.isEmpty()) {
            // Contact categories are not created by this class. The title has to match one already
            // in the store, or the run stops.
            EntityContactCategory *cat = titled<EntityContactCategory>(category);
            if (!cat)
                fail(QStringLiteral("no contact category %1").arg(category));
            c->setContactCategory(cat);
        }
        const QString photo = o.value(QLatin1String("photo")).toString();
        if (!photo.isEmpty()) {
            c->setPhotoName(photo);
            const QJsonObject look = o.value(QLatin1String("look")).toObject();
            // The braces fill Look in declaration order: skin, hair, shirt, long hair. The first
            // three are all colours, so swapping two would still compile and just paint the wrong
            // parts.
            photos.insert(photo,
                          SamplePhotos::portrait({QColor(look.value(QLatin1String("skin")).toString()),
                                                  QColor(look.value(QLatin1String("hair")).toString()),
                                                  QColor(look.value(QLatin1String("shirt")).toString()),
                                                  look.value(QLatin1String("long")).toBool()}));
        }
        details(c, o);
        m_contacts.insert(o.value(QLatin1String("key")).toString(), c);
    }

    // Contacts and companies are given by key, but categories by title, because they were not made
    // from this JSON and have no entry in the key tables. Missing flags read as false and a
    // missing criteria as 0.
    void group(const QJsonObject &o)
    {
        auto *g = m_store.create<EntityContactGroup>();
        g->setTitle(o.value(QLatin1String("title")).toString());
        const bool general = o.value(QLatin1String("useGeneralFilter")).toBool();
        g->setUseGeneralFilter(general);
        g->setCriteria(o.value(QLatin1String("criteria")).toInt());
        g->setAllCompanies(o.value(QLatin1String("allCompanies")).toBool());
        g->setAllCategories(o.value(QLatin1String("allCategories")).toBool());
        for (const QJsonValue &v : o.value(QLatin1String("contacts")).toArray())
            g->addContactsObject(need(m_contacts, v.toString()));
        for (const QJsonValue &v : o.value(QLatin1String("companies")).toArray())
            g->addCompaniesObject(need(m_companies, v.toString()));
        for (const QJsonValue &v : o.value(QLatin1String("categories")).toArray()) {
            EntityContactCategory *cat = titled<EntityContactCategory>(v.toString());
            if (!cat)
                fail(QStringLiteral("no contact category %1").arg(v.toString()));
            g->addCategoriesObject(cat);
        }
    }

    // Shared by projects and tasks. No title means no category and returns null, which the callers
    // pass on to setCategory(); a title that matches nothing stops the run.
    EntityCategory *category(const QJsonObject &o) const
    {
        const QString title = o.value(QLatin1String("category")).toString();
        if (title.isEmpty())
            return nullptr;
        EntityCategory *c = titled<EntityCategory>(title);
        if (!c)
            fail(QStringLiteral("no category %1").arg(title));
        return c;
    }

    void project(const QJsonObject &o)
    {
        auto *p = m_store.create<EntityProject>();
        p->setTitle(o.value(QLatin1String("title")).toString());
        p->setDetails(o.value(QLatin1String("details")).toString());
        p->setStatus(taskStatusFromNumber(o.value(QLatin1String("status")).toInt()));
        // The default is the stored number of None, so a missing priority does not depend on what
        // 0 stands for. A missing status, by contrast, is read as 0.
        p->setPriority(taskPriorityFromNumber(o.value(QLatin1String("priority")).toInt(storedNumber(TaskPriority::None))));
        p->setCategory(category(o));
        // The same moment as the clock fixed in main(): 90 days before the reference date, at
        // nine.
        p->setCreationDate(QDateTime(m_today.addDays(-90), QTime(9, 0)));
        // The date setters are called for valid dates alone, so an absent entry leaves the new
        // record's field as it was.
        if (const QDateTime d = when(o.value(QLatin1String("start"))); d.isValid())
            p->setStartDate(d);
        if (const QDateTime d = when(o.value(QLatin1String("due"))); d.isValid())
            p->setDueDate(d);
        // The completion date is kept in the expiration date field, for tasks as well.
        if (const QDateTime d = when(o.value(QLatin1String("done"))); d.isValid())
            p->setExpirationDate(d);
        // The size is read before this project is inserted below, so the first gets row 0, the
        // second row 1. This needs distinct keys, as a repeated one would not make the table grow.
        p->setRowIndex(int(m_projects.size()));
        for (const QJsonValue &v : o.value(QLatin1String("contacts")).toArray())
            p->addDelegateToUserObject(need(m_contacts, v.toString()));
        m_projects.insert(o.value(QLatin1String("key")).toString(), p);
    }

    void task(const QJsonObject &o)
    {
        auto *t = m_store.create<EntityTask>();
        t->setTitle(o.value(QLatin1String("title")).toString());
        t->setDetails(o.value(QLatin1String("details")).toString());
        t->setType(taskTypeFromNumber(o.value(QLatin1String("type")).toInt()));
        t->setStatus(taskStatusFromNumber(o.value(QLatin1String("status")).toInt()));
        t->setPriority(taskPriorityFromNumber(o.value(QLatin1String("priority")).toInt(storedNumber(TaskPriority::None))));
        t->setCategory(category(o));
        const QDateTime created(m_today.addDays(-40), QTime(9, 0));
        t->setCreationDate(created);
        // Both dates share one value, 40 days before the reference date.
        t->setLastModificationDate(created);
        if (const QDateTime d = when(o.value(QLatin1String("start"))); d.isValid())
            t->setStartDate(d);
        if (const QDateTime d = when(o.value(QLatin1String("due"))); d.isValid())
            t->setDueDate(d);
        if (const QDateTime d = when(o.value(QLatin1String("alert"))); d.isValid())
            t->setAlert(d);
        if (const QDateTime d = when(o.value(QLatin1String("done"))); d.isValid())
            t->setExpirationDate(d);
        // Written just when true; false and absent both leave the new record's default.
        if (o.value(QLatin1String("someday")).toBool())
            t->setDueSomeDay(true);
        // Presence is tested because 0 is a usable position, and toInt() would also give 0 for an
        // absent entry.
        if (o.contains(QLatin1String("inbox")))
            t->setPosition(o.value(QLatin1String("inbox")).toInt());
        const QString repeat = o.value(QLatin1String("repeat")).toString();
        if (!repeat.isEmpty()) {
            t->setRepeat(repeat);
            // An end date is read just for a task that repeats; without a repeat rule the entry is
            // ignored.
            if (const QDateTime d = when(o.value(QLatin1String("endRepeat"))); d.isValid())
                t->setEndRepeat(d);
        }
        t->setAllowsContentModifications(true);
        t->setWasCreatedOffCalendar(true);
        // The links that follow are optional, but each key that is present must resolve through
        // need().
        if (o.contains(QLatin1String("project")))
            t->setProject(need(m_projects, o.value(QLatin1String("project")).toString()));
        if (o.contains(QLatin1String("delegate")))
            t->setDelegateToUser(need(m_contacts, o.value(QLatin1String("delegate")).toString()));
        if (o.contains(QLatin1String("company")))
            t->setCompany(need(m_companies, o.value(QLatin1String("company")).toString()));
        if (o.contains(QLatin1String("location")))
            t->setLocation(need(m_locations, o.value(QLatin1String("location")).toString()));
        for (const QJsonValue &v : o.value(QLatin1String("tags")).toArray())
            t->addTagsObject(need(m_tags, v.toString()));
    }

    // Held by reference, so the store has to outlive the builder.
    ObjectStore &m_store;
    QJsonObject m_data;
    QDate m_today;
    // Lookup tables from JSON key, or title for tags, to the record made for it. They serve the
    // linking during build() and are not written anywhere.
    QHash<QString, EntityTags *> m_tags;
    QHash<QString, EntityLocation *> m_locations;
    QHash<QString, EntityCompany *> m_companies;
    QHash<QString, EntityContacts *> m_contacts;
    QHash<QString, EntityProject *> m_projects;
};

} // namespace

// Runs in stages that depend on each other: set up the environment, check the input, create an
// empty store and stamp its identity, fill it, compact the closed file, then write the photos and
// the resource list. Each store object lives in its own block so that it is gone before onFile()
// opens the same file.
int main(int argc, char *argv[])
{
    // Times of day mean the same instant wherever the build runs.
    qputenv("TZ", "UTC");
    // Painting text needs a QGuiApplication, and the offscreen platform lets it start without a
    // display. Qt reads this variable when the application object is constructed, so it must be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing here may read or write the builder's own settings or data.
    QTemporaryDir home;
    // The folder lasts as long as this object, so it is declared in main() itself and is removed
    // when main() returns.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    QGuiApplication app(argc, argv);
    // Counted after the application object is made, because Qt removes the options it recognises
    // from argc and argv.
    if (argc != 3)
        fail(QStringLiteral("usage: qm_sample_generator <sample_data.json> <output folder>"));

    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(input.fileName()));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(input.readAll(), &parseError);
    // Broken JSON gives a null document and a top-level array is not an object, so this one test
    // refuses both.
    if (!doc.isObject())
        fail(QStringLiteral("%1: %2").arg(input.fileName(), parseError.errorString()));
    const QJsonObject data = doc.object();
    const QString uuid = data.value(QLatin1String("storeUuid")).toString();
    // The value is placed between single quotes in an SQL statement below, where a quote inside it
    // would end the text early.
    if (uuid.isEmpty() || uuid.contains(QLatin1Char('\'')))
        fail(QStringLiteral("storeUuid is missing"));

    const QDir out(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(out.path());
    const QString storePath = out.filePath(QStringLiteral("Model11.sqlite"));
    // An older store would have the new records added to it, and a leftover journal or WAL file
    // could be applied by SQLite to the new database. Removing a file that is not there just
    // returns false, which is fine here.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(storePath + QLatin1String(suffix));

    // A fixed "now" for every creation date the seeds write.
    const QDate reference =
        QDate::fromString(data.value(QLatin1String("referenceDate")).toString(), Qt::ISODate);
    Clock::setFixed(QDateTime(reference.addDays(-90), QTime(9, 0)));

    // Create the file, then give it the sample's fixed identity before any
    // record identifier is made.
    {
        ObjectStore store(StoreSchema::schema());
        if (StoreError err = store.open(storePath); err.failed())
            fail(err.message);
    }
    // UPDATE changes an existing row, so this relies on the uuid row having been written when the
    // store was first opened.
    onFile(storePath, {"UPDATE qm_meta SET value = '" + uuid.toLatin1() + "' WHERE key = 'uuid'"});

    // Declared outside the block because the pictures are written after the store and the builder
    // are gone.
    QHash<QString, QImage> photos;
    {
        ObjectStore store(StoreSchema::schema());
        if (StoreError err = store.open(storePath); err.failed())
            fail(err.message);
        // The hooks and the save handling are in place before the first save, so the seed records
        // and the sample records both go through the index upkeep.
        StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
        StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
        DidSaveHandling::attach(&store);
        StartWindowController::seedRecords(&store);
        // The seeds are saved before the builder starts looking up their types and categories by
        // title.
        if (StoreError err = store.save(); err.failed())
            fail(err.message);
        Builder builder(store, data);
        builder.build();
        if (StoreError err = store.save(); err.failed())
            fail(err.message);
        // A cheap copy: QHash and QImage share their data until one side changes it.
        photos = builder.photos;
    }
    // The bundled file: one self-contained file with a rollback journal.
    onFile(storePath, {"PRAGMA journal_mode=DELETE", "VACUUM"});

    // Paths in a qrc file are relative to that file, so the store and the photos have to sit
    // beside it. At run time they appear under :/sample.
    QString qrc = QStringLiteral("<RCC>\n  <qresource prefix=\"/sample\">\n"
                                 "    <file>Model11.sqlite</file>\n");
    QStringList names = photos.keys();
    // QHash order can differ from run to run, so the names are sorted to give the same list each
    // time.
    names.sort();
    for (const QString &name : names) {
        // The name serves as a file in the output folder and as an entry in the list, so it must
        // be a plain file name, and its ending must match the format written below.
        if (name.contains(QLatin1Char('/')) || !name.endsWith(QLatin1String(".png")))
            fail(QStringLiteral("bad photo name %1").arg(name));
        if (!photos.value(name).save(out.filePath(name), "PNG"))
            fail(QStringLiteral("cannot write %1").arg(name));
        qrc += QStringLiteral("    <file>%1</file>\n").arg(name);
    }
    qrc += QStringLiteral("  </qresource>\n</RCC>\n");
    // Written last, after each photo has been saved, so the list names files that exist.
    QFile qrcFile(out.filePath(QStringLiteral("sample_store.qrc")));
    if (!qrcFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || qrcFile.write(qrc.toUtf8()) < 0)
        fail(QStringLiteral("cannot write %1").arg(qrcFile.fileName()));
    return 0;
}
