#pragma once

#include "store/FilterWriter.h"
#include "tasks/TaskFilterItems.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

// What the projects list's filter button does, without widgets: the pop-up
// items of one opening, the stored "ProjectsFilters" loaded into control
// values, and every change written at once through the filter writer and
// handed to the list.
class ProjectFilterEditor
{
public:
    enum PopUp { Category, Status, Priority };

    // What the controls show after loading.
    struct Shown {
        QString title;
        int popUps[3] = {0, 0, 0};
        QDateTime from, to;
        bool selectedAll = false;
        QStringList chosen; // identifiers of the chosen contacts
    };

    ProjectFilterEditor();

    static QString keyOf(PopUp popUp);
    // The row keys in row order.
    static QStringList rowKeys();
    // "All", "Open", "In Progress", "Pending", "Done".
    static QList<TaskFilterItem> statusItems();

    // Fills the pop-up items from the store.
    void fillItems();
    const QList<TaskFilterItem> &items(PopUp popUp) const { return m_items[popUp]; }

    // Reads the stored filter afresh and gives the control values; writes
    // nothing.
    Shown load();
    const Shown &shown() const { return m_shown; }

    // The handlers: each writes at once, then tells the list (pop-ups,
    // title and contacts even when nothing was stored; dates only after a
    // write).
    void changeTitle(const QString &text);
    void changePopUp(PopUp popUp, int index);
    void changeFrom(const QDateTime &date);
    void changeTo(const QDateTime &date);
    // "Period" back to "±#": the pickers show the first-run date and now.
    void clearPeriod();
    // Done in the contact pick list with the chosen identifiers.
    void pickListDone(const QStringList &identifiers, bool selectedAll);

    QVariantMap dictionaryComponent() const { return m_writer.dictionary(); }

    std::function<void(const QVariantMap &)> changeDataFilterProjects;

private:
    void loadPeriod();
    void tell();

    FilterWriter m_writer;
    QList<TaskFilterItem> m_items[3];
    Shown m_shown;
};
