/*
 * Works out what the task detail panel shows from a task copy and three flags, without touching a
 * widget. fill sets the row heights, texts and visibility in one pass; a height of 0 is how a row
 * is hidden. The two height functions measure wrapped text through textHeight, so they need the
 * width the row has now and must be asked again when it changes. shownText and dateText hold the
 * wording rules that the fields and fill share.
 */
#include "task_editor/TaskDetailLayout.h"

#include "model/QMTask.h"
#include "platform/Localization.h"
#include "store/EntityLocation.h"
#include "task_editor/TaskFieldPopups.h"
#include "uikit/controls/DateText.h"
#include "uikit/views/ShownText.h"

#include <QLocale>
#include <QRectF>
#include <cmath>

namespace
{
// Rounds up so that a fraction of a pixel does not cut the last line. A row narrower than the
// margins its caller subtracts would give a width of zero or less; it is measured as 1 instead.
double textHeight(const QString &text, const QFont &font, double width, double limit)
{
    return std::ceil(
        ShownText::boundingRect(text, font, QRectF(0, 0, std::max(1.0, width), limit), Qt::TextWordWrap)
            .height());
}
} // namespace

QString TaskDetailLayout::shownText(const QString &text, bool editing)
{
    // Editing needs the whole text because the panel writes the field's content back into the task
    // copy.
    return editing ? text : ShownText::start(text, PreviewChars);
}

QString TaskDetailLayout::dateText(const QDateTime &date, bool withTime, const QString &noneText)
{
    if (!date.isValid())
        return noneText.isEmpty() ? QMLocalized("None") : noneText;
    return DateText::medium(date, withTime);
}

TaskDetailLayout::Fill TaskDetailLayout::fill(const QMTask &t, const State &s)
{
    Fill f;
    const bool someday = t.isDueSomeDay();
    const bool clock = !t.isToDo();
    // The date an alert hangs on: the due date for an Email/Call, the start date for the other
    // types.
    const QDateTime reference = t.isEmailCall() ? t.dueDate() : t.startDate();

    // Title, calendar and location lines.
    const bool hasCalendar = !t.typeCalendarID().isEmpty();
    f.calendarText = hasCalendar ? t.calendarTitle() : QMLocalized("None");
    f.calendarPreviewShown = hasCalendar && !s.editing;
    f.heights[TaskRow::Calendar] = s.editing ? 40 : 0;
    const QString location = t.location() ? t.location()->title() : QString();
    f.locationText = location.isEmpty() ? QMLocalized("None") : location;
    f.locationFieldShown = !location.isEmpty() || s.editing;
    f.locationPreviewShown = !location.isEmpty() && !s.editing;
    f.heights[TaskRow::Location] = s.editing ? 40 : 0;

    // Start and due.
    f.startText = dateText(t.startDate(), clock, QString());
    f.startPickerShown = !t.isEmailCall();
    // Someday hides the start row even if a start date is set; an unset start shows just while
    // editing.
    f.heights[TaskRow::StartDate] =
        t.isEmailCall() || someday || (!t.startDate().isValid() && !s.editing) ? 0 : 40;
    f.dueText = someday ? QMLocalized("Someday") : dateText(t.dueDate(), clock, QString());
    f.dueTitle = t.isEmailCall() ? QMLocalized("Start Date") : QMLocalized("Due Date");
    f.heights[TaskRow::EndDate] = t.dueDate().isValid() || s.editing || someday ? 40 : 0;

    // Alerts.
    auto withAlert = [&] {
        if (someday)
            return 0.0;
        if (s.editing)
            return 40.0;
        // In preview, a read-only task without attendees hides even an alert that is set.
        return s.writable || s.invitation ? 40.0 : 0.0;
    };
    f.alertText = dateText(t.alert(), true, QString());
    // Without an alert the row is offered in edit mode alone, and needs the reference date: a
    // to-do with a due date but no start date gets 0.
    if (t.alert().isValid())
        f.heights[TaskRow::Alert] = withAlert();
    else
        f.heights[TaskRow::Alert] = !s.editing || !reference.isValid() ? 0 : withAlert();
    f.secondAlertText = dateText(t.secondAlert(), true, QString());
    f.secondAlertPickerShown = t.secondAlert().isValid() || t.alert().isValid();
    if (t.secondAlert().isValid())
        f.heights[TaskRow::SecondAlert] = withAlert();
    else
        f.heights[TaskRow::SecondAlert] = s.editing && t.alert().isValid() ? (someday ? 0 : 40) : 0;

    // Repeat end.
    f.endRepeatText = dateText(t.endRepeat(), false,
                               TaskFieldPopups::localizedPicker(QStringLiteral("basicRecurrence.never")));
    f.heights[TaskRow::EndRepeat] = t.endRepeat().isValid() || !t.repeat().isEmpty() ? 40 : 0;

    // Details and separators.
    f.detailsFieldShown = !t.details().isEmpty() || s.editing;
    const bool anyDate = t.startDate().isValid() || t.dueDate().isValid() || !t.repeat().isEmpty() ||
                         t.endRepeat().isValid() || t.alert().isValid() || t.secondAlert().isValid();
    f.heights[TaskRow::Seperator2] = anyDate ? 20 : 0;
    f.heights[TaskRow::Seperator3] = s.editing || !t.details().isEmpty() ? 20 : 0;

    if (t.creationDate().isValid())
        f.createDate = DateText::medium(t.creationDate(), true);
    return f;
}

double TaskDetailLayout::titleRowHeight(bool editing, const QString &title, const QFont &titleFont,
                                        double rowWidth, const QString &location, const QFont &locationFont,
                                        double calendarLabelHeight)
{
    const double titleHeight = textHeight(title, titleFont, rowWidth - 125, 5000);
    // A one-line title 17 high gives 17 + 46 = 63, raised to the minimum of 65.
    if (editing)
        return std::max(titleHeight + 46, 65.0);
    const double locationHeight =
        location.isEmpty() ? 0 : textHeight(location, locationFont, rowWidth - 109, 1e7);
    // With a title of 17, a location of 15 and a calendar line of 15 the row is 17 + 30 + 15 + 15
    // = 77 high.
    return std::max(titleHeight + 30 + locationHeight + calendarLabelHeight, 65.0);
}

double TaskDetailLayout::detailsRowHeight(bool editing, bool hasDetails, const QString &text,
                                          const QFont &font, double rowWidth)
{
    if (!hasDetails && !editing)
        return 0;
    // Text 17 high gives 33 and is raised to 40; text 51 high gives 67.
    return std::max(textHeight(text, font, rowWidth - 159, 5000) + 16, 40.0);
}
