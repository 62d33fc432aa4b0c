#pragma once

#include <QDateTime>
#include <utility>
#include <vector>

class EntityTask;
class QMProject;

// Validated save of projects. No state.
class ProjectManager
{
public:
    // YES when the project was written and the store saved (or held by a
    // store whose file went, StoreError::changesKept); NO after a refused
    // check or a failed store save.
    [[nodiscard]] static bool saveProjectTemp(QMProject &project);
    // The earliest and the latest date of the tasks that are not done; an
    // invalid date where no task offers one.
    static std::pair<QDateTime, QDateTime> findMaxAndMinDates(const std::vector<EntityTask *> &tasks);
};
