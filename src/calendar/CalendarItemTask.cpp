/*
 * Takes a light snapshot of a task, either straight from its record or from an editable QMTask,
 * and turns it back into a QMTask on request. Both dates are held twice, as a QDateTime and as UTC
 * milliseconds, and the constructors and setters fill the two forms together, so a reader may use
 * either. A date set here changes only the snapshot until editableCopy carries it into the task it
 * returns.
 */
#include "calendar/CalendarItemTask.h"

#include "model/QMTask.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"

namespace
{
using A = EntityTask::Attr;

template <class Value> std::optional<Value> optionalValue(const EntityTask *task, int attr)
{
    // A null attribute stays none instead of turning into the enum value for 0.
    const auto v = task->optionalInteger(attr);
    return v ? std::optional<Value>(static_cast<Value>(int(*v))) : std::nullopt;
}

std::optional<double> optionalDecimal(const EntityTask *task, int attr)
{
    // Null is asked first, so an unset colour part stays distinct from a stored 0.
    return task->isNull(attr) ? std::nullopt : std::optional<double>(task->decimal(attr));
}

std::optional<qint64> msecsOf(const QDateTime &date)
{
    return date.isValid() ? std::optional<qint64>(date.toMSecsSinceEpoch()) : std::nullopt;
}

QDateTime dateOf(std::optional<qint64> msecs)
{
    return msecs ? QDateTime::fromMSecsSinceEpoch(*msecs) : QDateTime();
}
} // namespace

CalendarItemTask::CalendarItemTask(EntityTask *task) : m_task(task)
{
    if (!task)
        return;
    m_title = task->title();
    m_type = optionalValue<TaskType>(task, A::type);
    m_status = optionalValue<TaskStatus>(task, A::status);
    m_startMSecs = task->dateMSecs(A::startDate);
    m_dueMSecs = task->dateMSecs(A::dueDate);
    // Derived from the milliseconds just read, so the two forms name the same instant.
    m_startDate = dateOf(m_startMSecs);
    m_dueDate = dateOf(m_dueMSecs);
    m_repeat = task->repeat();
    m_typeCalendarID = task->typeCalendarID();
    m_allowsContentModifications = task->optionalBoolean(A::allowsContentModifications);
    m_colorCalendarR = optionalDecimal(task, A::colorCalendarR);
    m_colorCalendarG = optionalDecimal(task, A::colorCalendarG);
    m_colorCalendarB = optionalDecimal(task, A::colorCalendarB);
    m_colorCalendarA = optionalDecimal(task, A::colorCalendarA);
    m_category = task->category();
}

// The QMTask is kept behind a shared pointer to const: copies of the item share one task, and
// editableCopy can start from fields the snapshot does not hold.
CalendarItemTask::CalendarItemTask(const QMTask &task)
    : m_task(task.task()), m_title(task.title()), m_type(task.type()), m_status(task.status()),
      m_startDate(task.startDate()), m_dueDate(task.dueDate()), m_startMSecs(msecsOf(task.startDate())),
      m_dueMSecs(msecsOf(task.dueDate())), m_repeat(task.repeat()), m_typeCalendarID(task.typeCalendarID()),
      m_allowsContentModifications(task.allowsContentModifications()),
      m_colorCalendarR(task.colorCalendarR()), m_colorCalendarG(task.colorCalendarG()),
      m_colorCalendarB(task.colorCalendarB()), m_colorCalendarA(task.colorCalendarA()),
      m_category(task.category()), m_source(std::make_shared<const QMTask>(task))
{
}

bool CalendarItemTask::isToDo() const
{
    // A task without a type counts as a to-do, so an empty item answers true here and false to the
    // other two kinds.
    return m_type.value_or(TaskType::ToDo) == TaskType::ToDo;
}

bool CalendarItemTask::isAppointment() const
{
    return m_type.value_or(TaskType::ToDo) == TaskType::Appointment;
}

bool CalendarItemTask::isEmailCall() const
{
    return m_type.value_or(TaskType::ToDo) == TaskType::EmailCall;
}

void CalendarItemTask::setStartDate(const QDateTime &date)
{
    m_startDate = date;
    m_startMSecs = msecsOf(date);
}

void CalendarItemTask::setDueDate(const QDateTime &date)
{
    m_dueDate = date;
    m_dueMSecs = msecsOf(date);
}

QMTask CalendarItemTask::editableCopy() const
{
    QMTask copy = m_source ? *m_source : QMTask(m_task);
    // Only what the item changed: a copy's own dates stay as they are.
    if (copy.startDate() != m_startDate || copy.startDate().isValid() != m_startDate.isValid())
        copy.setStartDate(m_startDate);
    // Validity is compared besides the instant, so a date that was cleared or newly set on the
    // item also counts as a change.
    if (copy.dueDate() != m_dueDate || copy.dueDate().isValid() != m_dueDate.isValid())
        copy.setDueDate(m_dueDate);
    return copy;
}
