#pragma once

#include "store/FilterWriter.h"
#include "tasks/TaskFilterItems.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

// What the task filter button does, without widgets: the pop-up items of
// one opening, the list's record loaded into control values, and every
// change written at once through the filter writer and handed to the list.
class TaskFilterEditor
{
public:
    // The pop-ups, by the filter key each edits.
    enum PopUp { Type, Category, Status, Priority, Location, Project };
    // The pick lists.
    enum PickList { Delegate, Company };

    // What the controls show after loading.
    struct Shown {
        QString title;
        int popUps[6] = {0, 0, 0, 0, 0, 0}; // selected item per PopUp
        QDateTime from, to;
        bool selectedAll[2] = {false, false};
        QStringList chosen[2]; // identifiers of the records chosen per PickList
    };

    // The editor of the list type's record under "TaskFilters".
    explicit TaskFilterEditor(int tasksType);

    static QString keyOf(PopUp popUp);
    static QString keyOf(PickList pickList);
    // The keys that have a row, in row order ("Tags" has none).
    static QStringList rowKeys();

    // Fills the pop-up items from the store.
    void fillItems();
    const QList<TaskFilterItem> &items(PopUp popUp) const { return m_items[popUp]; }

    // Reads the record afresh and gives the control values.
    Shown load();
    const Shown &shown() const { return m_shown; }
    // The keys of rowKeys() that have an entry in the record.
    QStringList enabledRowKeys() const;

    // The handlers. Pop-up, pick-list and title changes call reloadBlock
    // even when nothing was stored; date changes only after a write.
    void changeTitle(const QString &text);
    void changePopUp(PopUp popUp, int index);
    void changeFrom(const QDateTime &date);
    void changeTo(const QDateTime &date);
    // Period back to "±#": the pickers show the first-run date and now.
    void clearPeriod();
    // Done in a pick list with the chosen identifiers.
    void pickListDone(PickList pickList, const QStringList &identifiers, bool selectedAll);

    // The title of a pick list: "All", "None" or "Сhoose N item(s)".
    static QString pickListTitle(bool selectedAll, int count);

    // The record as now stored (the list's dictionaryComponent).
    QVariantMap dictionaryComponent() const { return m_writer.dictionary(); }
    int tasksType() const { return m_tasksType; }

    std::function<void(const QVariantMap &)> reloadBlock;

private:
    void loadPeriod();
    void reload();

    int m_tasksType;
    FilterWriter m_writer;
    QList<TaskFilterItem> m_items[6];
    Shown m_shown;
};
