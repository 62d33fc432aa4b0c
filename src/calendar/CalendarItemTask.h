#pragma once

#include "store/TaskValues.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class EntityCategory;
class EntityTask;
class QMTask;

// What a calendar item shows of its task: the record, title, kind, state,
// dates and what its colour and editing rule are read from. Grids lay out
// and paint hundreds of items per change; a full editable task copy per
// item (every field, every date turned into local time) cost more than the
// layout. A grid that saves makes the editable copy then (`editableCopy`).
// The getters are named and answer like QMTask's.
class CalendarItemTask
{
public:
    CalendarItemTask() = default;
    // Read from the record (none: an empty task).
    explicit CalendarItemTask(EntityTask *task);
    // Taken from an editable copy, which `editableCopy` then starts from.
    CalendarItemTask(const QMTask &task); // NOLINT: stands in for the copy

    EntityTask *task() const { return m_task; }
    QString title() const { return m_title; }
    std::optional<TaskType> type() const { return m_type; }
    std::optional<TaskStatus> status() const { return m_status; }
    bool isToDo() const;
    bool isAppointment() const;
    bool isEmailCall() const;
    QDateTime startDate() const { return m_startDate; }
    QDateTime dueDate() const { return m_dueDate; }
    // The same instants in UTC milliseconds (none when the date is unset).
    std::optional<qint64> startMSecs() const { return m_startMSecs; }
    std::optional<qint64> dueMSecs() const { return m_dueMSecs; }
    void setStartDate(const QDateTime &date);
    void setDueDate(const QDateTime &date);
    QString repeat() const { return m_repeat; }
    QString typeCalendarID() const { return m_typeCalendarID; }
    std::optional<bool> allowsContentModifications() const { return m_allowsContentModifications; }
    std::optional<double> colorCalendarR() const { return m_colorCalendarR; }
    std::optional<double> colorCalendarG() const { return m_colorCalendarG; }
    std::optional<double> colorCalendarB() const { return m_colorCalendarB; }
    std::optional<double> colorCalendarA() const { return m_colorCalendarA; }
    EntityCategory *category() const { return m_category; }

    // The task to save: the copy this was taken from, or else the record's
    // fields, with this item's dates.
    QMTask editableCopy() const;

private:
    EntityTask *m_task = nullptr;
    QString m_title;
    std::optional<TaskType> m_type;
    std::optional<TaskStatus> m_status;
    QDateTime m_startDate;
    QDateTime m_dueDate;
    std::optional<qint64> m_startMSecs;
    std::optional<qint64> m_dueMSecs;
    QString m_repeat;
    QString m_typeCalendarID;
    std::optional<bool> m_allowsContentModifications;
    std::optional<double> m_colorCalendarR;
    std::optional<double> m_colorCalendarG;
    std::optional<double> m_colorCalendarB;
    std::optional<double> m_colorCalendarA;
    EntityCategory *m_category = nullptr;
    std::shared_ptr<const QMTask> m_source;
};
