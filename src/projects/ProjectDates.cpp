/*
 * Sets up a date field from the project copy before it opens and writes the chosen day back into
 * the copy. Both directions branch on the field's kind, so a start and a due date get opposite
 * bounds and opposite ends of the day.
 */
#include "projects/ProjectDates.h"

#include "model/QMDate.h"
#include "model/QMProject.h"
#include "platform/Localization.h"
#include "platform/TaskDateField.h"

void ProjectDates::preparePopover(TaskDateField *field, const QMProject &project)
{
    if (!field)
        return;
    field->setShowClock(false);
    field->setShowCheckBox(false);
    const QDateTime today = QMDate::getStartOfDay(QMDate::date());
    if (field->typePicker() == TaskDateField::StartDate) {
        field->setPopoverTitle(QMLocalized("Edit Start Date"));
        field->setMinDate(QDateTime());
        // With a due date of 10 March, the start can be picked up to the end of 10 March; without
        // one there is no upper bound.
        field->setMaxDate(project.dueDate().isValid() ? QMDate::getEndOfDay(project.dueDate()) : QDateTime());
        field->setDateValue(project.startDate().isValid() ? project.startDate() : today);
    } else {
        field->setPopoverTitle(QMLocalized("Edit Due Date"));
        field->setMaxDate(QDateTime());
        field->setMinDate(project.startDate().isValid() ? project.startDate() : QDateTime());
        field->setDateValue(project.dueDate().isValid() ? project.dueDate() : today);
    }
}

void ProjectDates::applyChosen(QMProject &project, int kind, const QDateTime &chosen)
{
    // An invalid choice leaves the copy's date as it was.
    if (!chosen.isValid())
        return;
    if (kind == TaskDateField::StartDate)
        project.setStartDate(QMDate::getStartOfDay(chosen));
    else
        project.setDueDate(QMDate::getEndOfDay(chosen));
}
