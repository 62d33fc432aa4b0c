#pragma once

#include "store/EntityNotValue.h"
#include "store/EntitySeperator.h"
#include "store/TaskValues.h"

#include <QDateTime>
#include <variant>
#include <vector>

class EntityTask;
class EntityCategory;
class EntityProject;
class EntityContacts;

// One element of a grouped or sectioned task list: a task row, a group
// header (category, project, delegate, priority, day at 00:00:00, or
// the "without" header) or the separator after a group.
using TaskListItem = std::variant<EntitySeperator, EntityTask *, EntityCategory *, EntityProject *,
                                  EntityContacts *, TaskPriority, QDateTime, EntityNotValue>;
using TaskList = std::vector<TaskListItem>;
