#pragma once

#include <QDateTime>
#include <QString>

class MainWindowController;
class Record;

// Where a found record is shown: the sidebar group to expand (empty: none)
// and the row whose list then selects the record (empty: nowhere).
struct SearchRoute {
    QString group;
    QString row;

    bool isValid() const { return !row.isEmpty(); }
    bool operator==(const SearchRoute &o) const { return group == o.group && row == o.row; }
};

// The result router: takes a found record (a double-clicked search result,
// the task of a clicked alert) to the list that shows it.
class SearchRouter
{
public:
    // The list for a record, given the end of today. Tasks follow the same
    // type groups and boundary as the Inbox, Today and Scheduled lists; a
    // done task of any type goes to Done. Anything else: no route.
    static SearchRoute route(const Record *record, const QDateTime &endOfToday);

    // Shows the record in the main window: expands the group, selects
    // exactly the row (its list is made at once) and asks that list to
    // select the record. A record with no route, or a row the sidebar does
    // not have, changes nothing. Returns whether a row was selected.
    static bool show(MainWindowController *window, Record *record);
};
