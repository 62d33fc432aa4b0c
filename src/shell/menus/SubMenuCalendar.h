#pragma once

#include "platform/UpwardSlot.h"

#include "shell/menus/MenuValidation.h"
#include "shell/menus/ValidatedMenu.h"

#include <QDateTime>
#include <QPointer>
#include <functional>

class CalendarMenuTarget;

// View > Calendar: each item first shows the calendar (selecting its
// sidebar row when it is not selected), then drives the calendar screen.
// Week, Month and Next act 0.1 s after the row is selected.
class SubMenuCalendar : public ValidatedMenu
{
    Q_OBJECT
public:
    explicit SubMenuCalendar(QWidget *parent = nullptr);

    void localization();
    bool validateMenuItem(QAction *item) const override;
    MenuCommand commandOf(QAction *item) const;

    void menuClick(MenuCommand command);
    // The Go To Date sheet on the main window; brought to the front when open.
    void menuClickGoToDate();

    // Selects the "Calendar" row unless it is selected already.
    static void showCalendar();
    // The calendar screen on show, or nullptr.
    static CalendarMenuTarget *calendarViewController();

    QAction *itemToday = nullptr;
    QAction *itemGoToDate = nullptr;
    QAction *itemDay = nullptr;
    QAction *itemWeek = nullptr;
    QAction *itemMonth = nullptr;
    QAction *itemNext = nullptr;
    QAction *itemPrevious = nullptr;
    QWidget *goToDateWindowController() const { return m_goToDate; }

    // Makes the Go To Date sheet on parent, whose Show button calls action
    // with the picked date; set by the calendar screens.
    static inline UpwardSlot<QWidget *(QWidget *parent, std::function<void(const QDateTime &)> action)>
        goToDateSheetFactory{"SubMenuCalendar::goToDateSheetFactory"};
    // The delay before Week, Month and Next act (100 ms; tests shorten it).
    static inline int delayMs = 100;

private:
    QPointer<QWidget> m_goToDate;
};
