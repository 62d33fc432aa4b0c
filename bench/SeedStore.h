/*
 * Fills an object store with made-up records whose values are drawn from seeded generators, so the
 * same task count and seed give the same run of draws. write() goes in order of dependence:
 * categories, label kinds and companies come first, then contacts and projects, then the tasks and
 * notes that link to random earlier ones, and last the search rows. generate() is the way in for a
 * bench: it either calls write() on the path itself or keeps the result in a folder and copies it
 * from there. A store that cannot be created, saved, kept or copied ends the program through
 * qFatal.
 */
#pragma once

// Builds realistic store files from a seed for the benchmarks: tasks with
// contacts, companies, projects, categories, label kinds, notes and the
// search rows a real store would hold. About one dated task in twelve
// repeats (every rule kind: daily, weekdays, weekly on days, monthly by
// date and by weekday, yearly, with an interval, a count or an end), one
// in four has an alert (some a second one) and one in twenty a place.

#include "notes_search/SearchIndex.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/EntityAddressType.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityEmail.h"
#include "store/EntityEmailType.h"
#include "store/EntityLocation.h"
#include "store/EntityNote.h"
#include "store/EntityPhone.h"
#include "store/EntityPhoneType.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/EntityURLType.h"
#include "store/StoreSchema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <random>
#include <vector>

namespace seed
{

// The repeat rules of the seeded tasks, as the editors store them.
inline const QStringList &repeatRules()
{
    static const QStringList rules{
        QStringLiteral("RRULE:FREQ=DAILY"),
        QStringLiteral("RRULE:FREQ=DAILY;INTERVAL=3"),
        QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"),
        QStringLiteral("RRULE:FREQ=WEEKLY"),
        QStringLiteral("RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH"),
        QStringLiteral("RRULE:FREQ=MONTHLY"),
        QStringLiteral("RRULE:FREQ=MONTHLY;BYMONTHDAY=1,15"),
        QStringLiteral("RRULE:FREQ=MONTHLY;BYDAY=2TU"),
        QStringLiteral("RRULE:FREQ=MONTHLY;BYDAY=-1FR;COUNT=12"),
        QStringLiteral("RRULE:FREQ=YEARLY"),
        QStringLiteral("RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=1SU"),
        QStringLiteral("RRULE:FREQ=WEEKLY;UNTIL=20271231T000000Z"),
    };
    return rules;
}

// Takes one draw per word, so a different n, or a call more or less, shifts each value drawn later
// from the same generator. Words can repeat, and n of 0 gives an empty string.
inline QString words(std::mt19937 &rng, int n)
{
    static const char *vocabulary[] = {"report", "call",   "meeting", "review", "budget",  "plan",
                                       "draft",  "client", "send",    "order",  "invoice", "design",
                                       "résumé", "check",  "follow",  "update", "team",    "lunch",
                                       "offer",  "launch", "notes",   "agenda", "quarter", "Berlin"};
    QString out;
    for (int i = 0; i < n; ++i) {
        if (i)
            out += QLatin1Char(' ');
        // The quotient is the number of words, 24, and follows the table when it grows. The table
        // holds accented letters, hence fromUtf8.
        out += QString::fromUtf8(vocabulary[rng() % (sizeof vocabulary / sizeof *vocabulary)]);
    }
    return out;
}

// The minimums keep the lists of small stores from being empty, which the picks by remainder of
// size() rely on: a remainder by zero is undefined. 1000 tasks give 100 contacts, 20 companies, 50
// projects and 100 notes; 40 tasks give 10, 5, 5 and 5.
struct Sizes {
    int tasks;
    int contacts() const { return std::max(10, tasks / 10); }
    int companies() const { return std::max(5, tasks / 50); }
    int projects() const { return std::max(5, tasks / 20); }
    int notes() const { return std::max(5, tasks / 10); }
};

// Writes a fresh store of `tasks` tasks at path (replacing any file there).
inline void write(const QString &path, int tasks, unsigned seedValue)
{
    // SQLite's side files go with the database, as a log left from the old store does not belong
    // to the new one.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    std::mt19937 rng(seedValue);
    const Sizes sizes{tasks};
    ObjectStore store(StoreSchema::schema());
    if (store.open(path).failed())
        qFatal("cannot create %s", qPrintable(path));
    const QDateTime base(QDate(2026, 1, 1), QTime(9, 0));
    // From 365 days before the base to 364 after, at a quarter hour from 09:00 to 18:45. Draws of
    // 400 and 10 give 35 days and 9000 seconds: 5 February 2026 at 11:30.
    const auto someDay = [&] { return base.addDays(int(rng() % 730) - 365).addSecs(int(rng() % 40) * 900); };

    std::vector<EntityCategory *> categories;
    const char *builtIn[] = {"General", "Home", "Work", "Personal", "Travel", "Ideas"};
    for (int i = 0; i < 12; ++i) {
        auto *c = store.create<EntityCategory>();
        // Only the last six categories draw words; the first six have fixed titles and use up no
        // draws here.
        c->setTitle(i < 6 ? QString::fromLatin1(builtIn[i]) : words(rng, 2));
        c->setIndex(i);
        c->setColorR(double(rng() % 256) / 255);
        c->setColorG(double(rng() % 256) / 255);
        c->setColorB(double(rng() % 256) / 255);
        c->setColorA(1);
        c->setCreationDate(base);
        categories.push_back(c);
    }
    categories[0]->setDefaultCategory(true);
    std::vector<EntityPhoneType *> phoneTypes;
    std::vector<EntityEmailType *> emailTypes;
    const char *labels[] = {"mobile", "work", "home", "main", "other", "fax"};
    for (int i = 0; i < 6; ++i) {
        auto *p = store.create<EntityPhoneType>();
        p->setTitle(QString::fromLatin1(labels[i]));
        p->setIndex(i);
        phoneTypes.push_back(p);
        auto *e = store.create<EntityEmailType>();
        e->setTitle(QString::fromLatin1(labels[i]));
        e->setIndex(i);
        emailTypes.push_back(e);
        store.create<EntityURLType>()->setIndex(i);
        store.create<EntityAddressType>()->setIndex(i);
    }
    std::vector<EntityCompany *> companies;
    for (int i = 0; i < sizes.companies(); ++i) {
        auto *c = store.create<EntityCompany>();
        c->setTitle(words(rng, 2) + QStringLiteral(" GmbH"));
        c->setDetails(words(rng, 8));
        companies.push_back(c);
    }
    std::vector<EntityContacts *> contacts;
    for (int i = 0; i < sizes.contacts(); ++i) {
        auto *c = store.create<EntityContacts>();
        c->setFirstName(words(rng, 1));
        c->setLastName(words(rng, 1));
        // The second draw happens only when the first is odd, so about half the contacts have a
        // company.
        if (rng() % 2)
            c->setCompany(companies[rng() % companies.size()]);
        auto *phone = store.create<EntityPhone>();
        // The number exceeds 32 bits, hence the LL; it runs from 4930000000 to 4930999999.
        phone->setNumber(QString::number(4930000000LL + rng() % 1000000));
        phone->setType(phoneTypes[rng() % phoneTypes.size()]);
        phone->setContact(c);
        auto *mail = store.create<EntityEmail>();
        mail->setMail(c->firstName() + QStringLiteral("@example.org"));
        mail->setType(emailTypes[rng() % emailTypes.size()]);
        mail->setContact(c);
        contacts.push_back(c);
    }
    std::vector<EntityProject *> projects;
    for (int i = 0; i < sizes.projects(); ++i) {
        auto *p = store.create<EntityProject>();
        p->setTitle(words(rng, 3));
        p->setDetails(words(rng, 10));
        p->setStatus(taskStatusFromNumber(rng() % 4));
        p->setPriority(taskPriorityFromNumber(rng() % 4));
        p->setCategory(categories[rng() % categories.size()]);
        p->setStartDate(someDay());
        p->setDueDate(p->startDate().addDays(30));
        p->setCreationDate(base);
        projects.push_back(p);
    }
    int inboxPosition = 0;
    // Repeats, alerts and places draw from a sequence of their own, so the
    // rest of the store is the same as before they were added.
    std::mt19937 more(seedValue + 1);
    for (int i = 0; i < tasks; ++i) {
        auto *t = store.create<EntityTask>();
        t->setTitle(words(rng, 2 + int(rng() % 4)));
        if (rng() % 3 == 0)
            t->setDetails(words(rng, 20));
        const TaskType type = taskTypeFromNumber(rng() % 3);
        t->setType(type);
        // One task in four is made done outright; the others take a status from the numbers 0 to
        // 2.
        t->setStatus(rng() % 4 == 0 ? TaskStatus::Done : taskStatusFromNumber(rng() % 3));
        t->setPriority(taskPriorityFromNumber(rng() % 4));
        t->setCreationDate(base);
        // Shapes 0 and 1 mean the inbox for a to-do only; for another type they fall through to
        // the dated branch. Shape 2 makes a task of whatever type due some day, without dates. So
        // about seven in ten to-dos and nine in ten of the others get dates.
        const int shape = int(rng() % 10);
        if (type == TaskType::ToDo && shape < 2) {
            t->setPosition(++inboxPosition); // Inbox: no dates
        } else if (shape == 2) {
            t->setDueSomeDay(true);
        } else {
            const QDateTime start = someDay();
            t->setStartDate(start);
            // Due 1 to 48 hours after the start, so the due date is later than the start.
            t->setDueDate(start.addSecs(3600 * (1 + int(rng() % 48))));
        }
        if (t->status() == TaskStatus::Done)
            t->setExpirationDate(base);
        t->setCategory(categories[rng() % categories.size()]);
        if (rng() % 3 == 0)
            t->setProject(projects[rng() % projects.size()]);
        if (rng() % 5 == 0)
            t->setDelegateToUser(contacts[rng() % contacts.size()]);
        if (rng() % 8 == 0)
            t->setCompany(companies[rng() % companies.size()]);
        if (rng() % 6 == 0) {
            t->setCalendarID(QStringLiteral("event-%1").arg(i));
            t->setTypeCalendarID(QStringLiteral("Work"));
        }
        const QDateTime when = t->startDate();
        // The date is tested first, so a task without a start takes no draw from this sequence for
        // a repeat or an alert.
        if (when.isValid() && more() % 12 == 0) {
            const QStringList &rules = repeatRules();
            t->setRepeat(rules[qsizetype(more() % quint32(rules.size()))]);
            // The end falls 90 to 454 days after the start. It is drawn apart from the rule, so it
            // can also meet a rule that has a COUNT or UNTIL of its own.
            if (more() % 4 == 0)
                t->setEndRepeat(when.addDays(90 + int(more() % 365)));
        }
        if (when.isValid() && more() % 4 == 0) {
            // From 15 minutes to 2 hours before the start: a remainder of 3 gives 4 times 900
            // seconds, one hour. The draw is unsigned, and the cast keeps the product with -900
            // signed.
            t->setAlert(when.addSecs(-900 * qint64(1 + more() % 8)));
            if (more() % 5 == 0)
                t->setSecondAlert(when.addDays(-1));
        }
        // Tasks without dates can have a place too. Its title also draws from this second
        // sequence, which leaves the main one undisturbed.
        if (more() % 20 == 0) {
            auto *place = store.create<EntityLocation>();
            place->setTitle(words(more, 2));
            // Latitude runs from 52.3 to just under 52.8, longitude from 13.1 to just under 13.77;
            // a remainder of 500 gives 52.55 here.
            place->setLatitude(52.3 + double(more() % 1000) / 2000);
            place->setLongitude(13.1 + double(more() % 1000) / 1500);
            t->setLocation(place);
        }
    }
    for (int i = 0; i < sizes.notes(); ++i) {
        auto *n = store.create<EntityNote>();
        n->setTitle(words(rng, 3));
        n->setDetail(words(rng, 30));
        if (rng() % 2)
            n->setContact(contacts[rng() % contacts.size()]);
    }
    if (store.save().failed())
        qFatal("cannot save the seeded store");
    // The search rows of every indexed record, as the did-save upkeep makes them.
    for (int kind : {StoreEntity::Task, StoreEntity::Project, StoreEntity::Contacts, StoreEntity::Company,
                     StoreEntity::Note}) {
        const std::vector<Record *> records = store.records(kind);
        for (Record *r : records)
            SearchIndex::addIndexWithObject(r);
    }
    // The search rows are made after the first save, so they need a save of their own.
    if (store.save().failed())
        qFatal("cannot save the search rows");
}

// A store of `tasks` tasks at path (replacing any file there). With
// QM_BENCH_STORES naming a folder, each store seeded is kept there and
// copied on later runs (a million tasks take minutes to seed); empty the
// folder when the seeding or the store's format changes.
inline void generate(const QString &path, int tasks, unsigned seedValue = 42)
{
    const QString folder = qEnvironmentVariable("QM_BENCH_STORES");
    if (folder.isEmpty()) {
        write(path, tasks, seedValue);
        return;
    }
    // The name carries the schema version, the task count and the seed, so a change in one of them
    // seeds a new file instead of reusing an old one.
    const QString kept = QStringLiteral("%1/seeded-v%2-%3-%4.sqlite")
                             .arg(folder)
                             .arg(StoreSchema::Version)
                             .arg(tasks)
                             .arg(seedValue);
    if (!QFile::exists(kept)) {
        QDir().mkpath(folder);
        // Seeded under another name and renamed at the end, so an interrupted run leaves nothing
        // that passes for a finished store; the next run's write() clears the partial file and
        // starts again.
        const QString part = kept + QStringLiteral(".part");
        write(part, tasks, seedValue);
        // The side files move before the database: the check above looks only for the database, so
        // once it is found they are already in place.
        for (const char *suffix : {"-wal", "-shm"})
            if (QFile::exists(part + QLatin1String(suffix)))
                QFile::rename(part + QLatin1String(suffix), kept + QLatin1String(suffix));
        if (!QFile::rename(part, kept))
            qFatal("cannot keep the seeded store at %s", qPrintable(kept));
    }
    for (const char *suffix : {"", "-wal", "-shm"}) {
        // QFile::copy does not overwrite, so the old file must go first. It goes even when the
        // kept store has no such side file, or an old log would stay beside the new database.
        QFile::remove(path + QLatin1String(suffix));
        if (QFile::exists(kept + QLatin1String(suffix)) &&
            !QFile::copy(kept + QLatin1String(suffix), path + QLatin1String(suffix)))
            qFatal("cannot copy the seeded store to %s", qPrintable(path));
        // A copy takes over the permissions of the kept file, which may be read-only, while the
        // bench needs to write to its store. For a side file that does not exist this fails
        // without effect.
        QFile(path + QLatin1String(suffix)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

} // namespace seed
