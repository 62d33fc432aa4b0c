#pragma once

#include "model/QMContactGroup.h"
#include "store/FilterWriter.h"

#include <QString>
#include <QStringList>

// What the contact filter popover shows and stores, without widgets: it
// reads "ContactsFilters" when the popover opens, writes every change at
// once (the record becomes enabled; an entry keeps its own "Enabled") and
// builds the "Private List" group that Save hands to the people list.
class ContactFilterEditor
{
public:
    enum PickList { Companies = 0, Categories = 1 };
    // The segment of each activity: "All", "Active", "Inactive".
    enum Activity { NoActivity = -1, All = 0, Active = 1, Inactive = 2 };

    struct Shown {
        int activity = NoActivity; // none: the stored entry is missing or off
        bool selectedAll[2] = {false, false};
        // The chosen records' identifiers (records of the active store only).
        QStringList chosen[2];
    };

    // Reads the stored filter afresh (the popover opens).
    void load();
    const Shown &shown() const { return m_shown; }

    // The segment control's choice; another index stores nothing.
    void changeActivity(int index);
    // A pick list's Done: "±#" with everything marked, else the identifiers.
    void pickListDone(PickList which, const QStringList &identifiers, bool selectedAll);

    // "All", "None" or "Сhoose n item(s)".
    QString pickListTitle(PickList which) const;
    static QString key(PickList which);
    // The group Save hands out: "Private List" with the stored criteria.
    QMContactGroup contactGroup() const;

private:
    FilterWriter m_writer = FilterWriter::contacts();
    Shown m_shown;
};
