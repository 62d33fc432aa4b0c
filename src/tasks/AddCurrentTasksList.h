#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <vector>

class EntityTask;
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
    static std::vector<EntityTask *> offeredTasks(Record *object);
    // Letters first, then a localised case-insensitive order; each group
    // under its key: the upper-cased first letter, or "#" (which comes last).
    static QList<Entry> groupTasks(const std::vector<EntityTask *> &tasks);
    // The two steps of grouping: the order, then the headers of tasks in it.
    static std::vector<EntityTask *> sortTasks(const std::vector<EntityTask *> &tasks);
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

private:
    Record *m_object = nullptr;
    QSet<EntityTask *> m_tasks;
    std::vector<EntityTask *> m_sorted; // the offered tasks in list order
    QList<Entry> m_tasksArray;
    QList<Entry> m_data;
};
