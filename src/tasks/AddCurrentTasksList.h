#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <future>
#include <vector>

class EntityTask;
class ObjectStore;
class Record;

// What the attach-existing-tasks window does, without widgets: the tasks a
// project or contact may take, grouped under the upper-cased first letter
// of their titles, the choice (the record's tasks at the start), toggling,
// searching and writing the choice back.
class AddCurrentTasksList
{
public:
    // A header (task null) or a task row.
    struct Entry {
        QString header;
        EntityTask *task = nullptr;
        bool operator==(const Entry &other) const { return header == other.header && task == other.task; }
    };

    // A project, or any other record as a contact; the choice starts as the
    // record's tasks.
    void setObject(Record *object);
    Record *object() const { return m_object; }

    // The tasks the record may take (see the window), grouped into
    // tasksArray and data.
    void getAllData();
    // The same for a long list in two steps: data holds at once the first
    // `count` tasks of the order (exactly those getAllData would put
    // first); the whole order is made meanwhile on another thread and taken
    // by completeOrder. Short lists are ordered at once.
    void getFirstData(size_t count);
    bool isOrderComplete() const { return !m_pending.valid() && !m_orderLater; }
    // Whether the whole order is ready (waiting for it when `wait`); once
    // it is, tasksArray and data hold every offered task (data searched
    // again with the last search text). The first call without waiting
    // starts the work, so that the first rows paint before it begins.
    bool completeOrder(bool wait);
    static std::vector<EntityTask *> offeredTasks(Record *object);
    // Letters first, then a localised case-insensitive order; each group
    // under its key: the upper-cased first letter, or "#" (which comes last).
    static QList<Entry> groupTasks(const std::vector<EntityTask *> &tasks);
    // The two steps of grouping: the order, then the headers of tasks in it.
    static std::vector<EntityTask *> sortTasks(const std::vector<EntityTask *> &tasks);
    // The first `count` tasks of that order, without ordering the rest.
    static std::vector<EntityTask *> firstInOrder(const std::vector<EntityTask *> &tasks, size_t count);
    static QList<Entry> groupSorted(const std::vector<EntityTask *> &sorted);

    const QList<Entry> &tasksArray() const { return m_tasksArray; }
    const QList<Entry> &data() const { return m_data; }
    bool isChosen(const EntityTask *task) const { return m_tasks.contains(const_cast<EntityTask *>(task)); }
    const QSet<EntityTask *> &tasks() const { return m_tasks; }

    // A click on a row of data: a task and every listed task with the same
    // calendar identifier are chosen or dropped together. A header does nothing.
    void toggle(int row);
    // Narrows data to the titles containing the text (any case); empty: all.
    void search(const QString &text);
    // Replaces the record's tasks with the choice and saves; false when the
    // save failed (the change stays pending, as every failed save).
    bool done();

    // The titles of the list order folded as a case-insensitive comparison
    // folds them (each character to its simple case fold), one after the
    // other with Separator between them: a search reads one buffer. Made
    // for one state of the store's task titles; any title set since (or a
    // reload) makes them again.
    struct FoldedTitles {
        static constexpr char16_t Separator = 0xFFFF; // a noncharacter, folded to itself
        QString text;
        std::vector<quint32> start; // title k at [start[k], start[k + 1] - 1)
        const ObjectStore *store = nullptr;
        quint64 load = 0;
        quint64 version = 0;
        bool made = false;
        // The indexes of the titles holding the folded needle.
        std::vector<quint32> matching(const QString &foldedNeedle) const;
    };
    static void appendFolded(QString &out, QStringView text);

private:
    void setSorted(std::vector<EntityTask *> sorted);
    // The folded titles of m_sorted as they are now.
    const FoldedTitles &foldedTitles();

    Record *m_object = nullptr;
    std::vector<EntityTask *> m_offered;
    // The whole order of m_offered: still to start (with at most this many
    // threads), then on its way.
    struct Ordered {
        std::vector<quint32> order;
        FoldedTitles folded; // of the titles in that order
    };
    std::function<Ordered(size_t maxThreads)> m_orderLater;
    std::future<Ordered> m_pending;
    QString m_searchText;
    QSet<EntityTask *> m_tasks;
    std::vector<EntityTask *> m_sorted; // the offered tasks in list order
    std::vector<QString> m_keys;        // the group key of each of them
    FoldedTitles m_folded;              // of m_sorted
    QList<Entry> m_tasksArray;
    QList<Entry> m_data;
};
