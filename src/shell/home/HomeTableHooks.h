#pragma once

#include "platform/UpwardSlot.h"

#include <QDateTime>
#include <functional>

class QWidget;

// What the dashboard takes from the screens built above the shell: the day
// calendar. Its panels come from PanelFactories and open in its ScreenHost's
// stack; the task menu and the shared task selection belong to the
// task-table library it builds on. An unset hook leaves the day calendar's
// place empty.
class HomeTableHooks
{
public:
    // Today's day calendar, made inside `host` and filling it; it calls
    // itemSelected when one of its items is selected. Returns its view.
    static inline UpwardSlot<QWidget *(const QDateTime &date, QWidget *host,
                                       std::function<void()> itemSelected)>
        dayCalendar{"HomeTableHooks::dayCalendar"};

    static void reset()
    {
        dayCalendar = nullptr;
    }
};
