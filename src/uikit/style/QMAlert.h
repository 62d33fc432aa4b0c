#pragma once

#include "platform/Alert.h"

// The questions many screens ask, with fixed texts and button order. All but
// the last return the alert for the caller to run (Alert::run) and read the
// answer: 1000 for the first button, 1001, 1002 for the next.
class QMAlert {
public:
    static AlertRequest alertSelectOneTask();
    static AlertRequest alertSelectOneProject();
    // "Delete" (1000), "Cancel" (1001).
    static AlertRequest alertRemoveItem();
    static AlertRequest alertRemoveItems();
    // "Save" (1000), "Cancel" (1001), "Don't Save" (1002).
    static AlertRequest alertDontSave();
    // Runs its alert at once: the task belongs to a read-only calendar.
    static void alertEditingEventWithCalendarTitle(const QString &calendarTitle, QWidget *parent = nullptr);
};
