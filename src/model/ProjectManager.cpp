#include "model/ProjectManager.h"

#include "model/Functional.h"
#include "model/QMDate.h"
#include "model/QMProject.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/DBWorker.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"

namespace
{
void alert(const char *title, const char *message)
{
    Functional::messageAlertWithTitle(QMLocalized(title), QMLocalized(message));
}
} // namespace

std::pair<QDateTime, QDateTime> ProjectManager::findMaxAndMinDates(const std::vector<EntityTask *> &tasks)
{
    QDateTime earliest, latest;
    for (const EntityTask *t : tasks) {
        if (!t || t->status() == TaskStatus::Done)
            continue;
        const QDateTime start = t->startDate(), due = t->dueDate();
        const QDateTime first = start.isValid() ? start : due;
        const QDateTime last = due.isValid() ? due : start;
        if (first.isValid() && (!earliest.isValid() || first < earliest))
            earliest = first;
        if (last.isValid() && (!latest.isValid() || last > latest))
            latest = last;
    }
    return {earliest, latest};
}

bool ProjectManager::saveProjectTemp(QMProject &project)
{
    // A copy of a project deleted meanwhile writes nothing: its record
    // ignores every write, and telling the screens it changed would be false.
    if (project.project() && project.project()->isDeleted())
        return false;
    const QDateTime start = project.startDate(), due = project.dueDate();
    if (start.isValid() && due.isValid() && due < start) {
        alert("Invalid Due Date", "Due Date can't be less than Start Date!");
        return false;
    }

    // Every save keeps the project's open tasks within its dates: a new
    // project with tasks attached, a copy of a stored one, and a new copy
    // saved a second time after creating its record (skipping that save
    // would store a project whose tasks lie outside it).
    const auto [earliest, latest] = findMaxAndMinDates(project.task().value_or(std::vector<EntityTask *>()));
    const QDateTime dueDay = due.isValid() ? QMDate::getEndOfDay(due) : QDateTime();
    switch (Functional::dateValidationsMainStartDate(start, dueDay, earliest, latest)) {
    case DateRangeStartBeforeMainStart:
        alert("Invalid Start Date", "Start Date can't be more than minimum Start Date of Tasks!");
        return false;
    case DateRangeStartAfterMainDue:
        alert("Invalid Due Date", "Due Date can't be less than minimum Start Date of Tasks!");
        return false;
    case DateRangeDueBeforeMainStart:
        alert("Invalid Start Date", "Start Date can't be more than maximum Due Date of Tasks!");
        return false;
    case DateRangeDueAfterMainDue:
        alert("Invalid Due Date", "Due Date can't be less than maximum Due Date of Tasks!");
        return false;
    default:
        break;
    }

    if (project.title().isEmpty())
        project.setTitle(QStringLiteral("NewProject"));
    const bool creating = !project.project();
    project.save();
    if (!project.project())
        return false;
    if (const StoreError error = DBWorker::saveContext(); !error.changesKept()) {
        if (creating) {
            // The record made by this call goes again and the copy keeps its
            // fields unbound: a later "Don't Save" leaves nothing behind, and
            // the next good save creates the project anew.
            EntityProject *record = project.project();
            project.setProject(nullptr);
            if (ObjectStore *store = DBWorker::store())
                store->deleteRecord(record);
        } else {
            project.setProjectValues();
        }
        Log::line(QStringLiteral("Can't Save Project! %@ %@"),
                  QStringLiteral("StoreError %1").arg(int(error.code)), error.message);
        return false;
    }
    if (project.isNewProject()) {
        project.setProjectValues();
        NotificationCenter::defaultCenter().post(QStringLiteral("CoreDataAddNewProject"));
    } else {
        NotificationCenter::defaultCenter().post(QStringLiteral("ProjectChange"));
    }
    return true;
}
