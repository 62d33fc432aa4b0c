#pragma once

#include "task_editor/TaskRow.h"

#include <QDateTime>
#include <QFont>
#include <QString>
#include <map>

class QMTask;

// What the task detail panel shows outside its pop-ups, as a pure function
// of the task copy and the panel's state: the heights of the date, alert,
// repeat, calendar, location and separator rows, the date rows' texts and
// which preview views show. The pop-up rows are the field pop-ups' own.
class TaskDetailLayout
{
public:
    struct State {
        bool editing = false;
        bool writable = true;    // the copy's allowsContentModifications is YES
        bool invitation = false; // the task's event has attendees
    };

    struct Fill {
        std::map<TaskRow, double> heights;
        QString startText, dueText, alertText, secondAlertText, endRepeatText;
        QString dueTitle; // "Start Date" for an Email/Call, else "Due Date"
        QString calendarText;
        QString locationText;
        QString createDate; // empty without a creation date
        bool calendarPreviewShown = false;
        bool locationPreviewShown = false;
        bool locationFieldShown = false;
        bool detailsFieldShown = false;
        bool startPickerShown = false;
        bool secondAlertPickerShown = false;
    };

    static Fill fill(const QMTask &task, const State &state);

    // What the title and details fields hold: the whole text while editing;
    // else, of a text longer than PreviewChars, its start and an ellipsis (a
    // field lays out all it holds: a text of megabytes would hold the window
    // for seconds). The task keeps the whole text either way.
    static constexpr qsizetype PreviewChars = 4000;
    static QString shownText(const QString &text, bool editing);

    // The text a date field shows for a date (see DatePicker).
    static QString dateText(const QDateTime &date, bool withTime, const QString &noneText);

    // Row heights measured from their texts (the title row's text is the
    // field's, or its placeholder when empty).
    static double titleRowHeight(bool editing, const QString &title, const QFont &titleFont, double rowWidth,
                                 const QString &location, const QFont &locationFont,
                                 double calendarLabelHeight);
    static double detailsRowHeight(bool editing, bool hasDetails, const QString &text, const QFont &font,
                                   double rowWidth);
};
