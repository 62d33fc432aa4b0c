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
    // Runs the search for text and refills the grouped results.
    virtual void changeFileterString(const QString &text) = 0;

    // Makes the results for a search bar; until the notes and search screens
    // set it, the bar shows no results.
    static inline UpwardSlot<std::unique_ptr<SearchResults>()> factory{"SearchResults::factory"};
};
