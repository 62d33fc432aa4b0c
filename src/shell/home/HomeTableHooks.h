#pragma once

#include "platform/UpwardSlot.h"

#include <QDateTime>
#include <functional>

class DetailPanelStack;
class QWidget;

// What the dashboard takes from the screens built above the shell: the day
// calendar and the panel stack (its panels come from PanelFactories; the
// task menu and the shared task selection belong to the task-table library
// it builds on). Each subsystem sets its hook when it starts; an unset hook
// leaves that part out (the day calendar's place stays empty).
class HomeTableHooks
{
public:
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
        dayCalendar = nullptr;
        detailStack = nullptr;
    }
};
