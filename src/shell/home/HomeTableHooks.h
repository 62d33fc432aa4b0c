#pragma once

#include "platform/UpwardSlot.h"

#include <QDateTime>
#include <QPoint>
#include <QString>
#include <functional>

class DetailPanel;
class DetailPanelStack;
class EntityProject;
class EntityTask;
class QWidget;

// What the dashboard takes from the screens built above the shell: the task
// context menu, the shared task selection, the day calendar and the system
// calendars' titles (its panels come from PanelFactories). Each subsystem
// sets its hook when it starts; an unset hook leaves that part out (no menu
// pops up, the day calendar's place stays empty).
class HomeTableHooks
{
public:
    // The current display title of the system calendar with this identifier
    // text; empty when no such calendar exists.
    static inline UpwardSlot<QString(const QString &calendarID)> calendarTitle{
        "HomeTableHooks::calendarTitle"};

    // Pops up the task context menu (category, status, priority) for the
    // task at a global position over `cell`. The menu saves the change itself
    // and then calls didEdit with the delay before the table re-queries
    // (0.0 s for a category or priority, 1.0 s for a status).
    using DidEditTask = std::function<void(EntityTask *task, double delaySeconds)>;
    static inline UpwardSlot<void(EntityTask *task, QWidget *cell, const QPoint &globalPos,
                                  DidEditTask didEdit)>
        taskMenu{"HomeTableHooks::taskMenu"};

    // The process-wide selection of tasks: a selected row adds its task,
    // a deselected one removes it.
    static inline UpwardSlot<void(EntityTask *task)> addSelectedTask{"HomeTableHooks::addSelectedTask"};
    static inline UpwardSlot<void(EntityTask *task)> removeSelectedTask{"HomeTableHooks::removeSelectedTask"};

    // Today's day calendar, made inside `host` and filling it; it calls
    // itemSelected when one of its items is selected. Returns its view.
    static inline UpwardSlot<QWidget *(const QDateTime &date, QWidget *host,
                                       std::function<void()> itemSelected)>
        dayCalendar{"HomeTableHooks::dayCalendar"};

    // The panel stack the tables open their panels in; unset: the main
    // window's.
    static inline UpwardSlot<DetailPanelStack *()> detailStack{"HomeTableHooks::detailStack"};

    static void reset()
    {
        calendarTitle = nullptr;
        taskMenu = nullptr;
        addSelectedTask = nullptr;
        removeSelectedTask = nullptr;
        dayCalendar = nullptr;
        detailStack = nullptr;
    }
};
