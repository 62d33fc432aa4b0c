#pragma once

#include <QString>
#include <QStringList>

class EntityCompany;
class EntityContacts;
class EntityNote;
class EntityProject;
class EntityTask;
class ObjectStore;
class Record;

// The writer of the global search index: one EntitySearchIndex row per
// non-empty text that a task, project, contact, company or note shows or
// links to, each naming its record's identifier. Rows go into the record's
// own store; nothing is saved here. Class operations only, no state (the
// in-memory search texts hear of every change, see SearchCache).
class SearchIndex
{
public:
    // Writes the record's rows by its kind; other kinds are ignored. Rows the
    // record already has stay.
    static void addIndexWithObject(Record *record);
    // The texts of the rows addIndexWithObject writes for the record, in its
    // order, each as often as it is written (a task titled as its linked
    // contact is named gives that contact two rows of one text); none for
    // other kinds.
    static QStringList rowTexts(Record *record);
    // Deletes every row naming the record; other kinds are ignored.
    static void deleteIndexWithObjects(Record *record);

    // One new row with this text and identifier in the store.
    static void insertEntitySearchIndexString(const QString &string, const QString &objectId,
                                              ObjectStore *store);

    // Each kind's rows, in the order they are written.
    static void insertWithTask(EntityTask *task);
    static void insertWithProject(EntityProject *project);
    static void insertWithContacts(EntityContacts *contact);
    static void insertWithCompany(EntityCompany *company);
    static void insertWithNote(EntityNote *note);

    // Whether records of this kind have rows.
    static bool isIndexed(const Record *record);
};
