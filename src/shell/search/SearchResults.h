#pragma once

#include "platform/UpwardSlot.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

// What the search bar needs of the results popover, which the notes and
// search screens provide. The popover shows beside the field without taking
// the keyboard from it; it keeps its own shown flag (set when it shows,
// cleared when it closes, by itself or after a result is opened).
class SearchResults
{
public:
    virtual ~SearchResults() = default;

    virtual bool isPopoverShown() const = 0;
    // Shows the popover at the anchor's bounds with the last results.
    virtual void showPopover(QWidget *anchor) = 0;
    // The field has the keyboard: the popover readies itself to show
    // (it shows on the first key).
    virtual void preparePopover(QWidget *anchor) { (void)anchor; }
    // Runs the search for text and refills the grouped results.
    virtual void changeFileterString(const QString &text) = 0;

    // The field's keys work the shown results, the keyboard staying in the
    // field. Moves the selection step records on (Down from the field
    // selects the first; Up from the first leaves the results); answers
    // whether it did anything.
    virtual bool selectNext(int step)
    {
        (void)step;
        return false;
    }
    // Opens the selected record as a double-click does; false when no
    // record is selected.
    virtual bool openSelected() { return false; }
    // Back to the field: no record selected; false when none was.
    virtual bool leaveResults() { return false; }
    // Closes the popover (the focus left the field); the results are kept
    // for the next time it shows.
    virtual void closePopover() {}

    // Makes the results for a search bar; until the notes and search screens
    // set it, the bar shows no results.
    static inline UpwardSlot<std::unique_ptr<SearchResults>()> factory{"SearchResults::factory"};
};
