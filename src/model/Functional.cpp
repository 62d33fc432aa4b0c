/*
 * Turns task values into localized titles and back, looks up category colours, opens map searches,
 * shows messages and checks dates. Titles are compared in their translated form, so a text is
 * recognised only while the language it was made in is in use. The functions share constant tables
 * but keep nothing between calls. The date check reports just the first conflict it meets, and
 * ProjectManager chooses its message by that number.
 */
#include "model/Functional.h"

#include "platform/Alert.h"
#include "platform/Delayed.h"
#include "platform/Localization.h"
#include "platform/Workspace.h"
#include "store/DBWorker.h"
#include "store/EntityLocation.h"
#include "store/TaskValues.h"

#include <cmath>

namespace
{

// The position in each of these three tables is the stored number of the value, so a reordered
// entry would give existing records a different title.
const char *const kStatusKeys[] = {"Open", "In Progress", "Pending", "Done"};
const char *const kPriorityKeys[] = {"High", "Medium", "Low", "No Priority"};
const char *const kTypeKeys[] = {"ToDo", "Appointment", "Email/Call"};

// Maps search address; the place name travels as the value of "q".
const char kMapsSearchAddress[] = "https://maps.google.com/";

struct ColorRow {
    int index, r, g, b;
};
const ColorRow kCategoryColors[] = {
    {6, 218, 68, 83},    {7, 218, 74, 220},  {8, 26, 188, 156},  {9, 59, 175, 218},   {10, 110, 220, 188},
    {11, 241, 106, 107}, {12, 46, 204, 113}, {13, 52, 152, 219}, {14, 155, 89, 182},  {15, 52, 73, 94},
    {16, 241, 196, 15},  {17, 230, 126, 34}, {18, 231, 76, 60},  {19, 149, 165, 166}, {20, 243, 156, 18},
};

// The interface face "-Regular" at 14 px.
QFont regular14()
{
    // The size is in pixels, not points, so it doesn't follow the screen's logical DPI.
    QFont font(QStringLiteral("Inter Display"));
    font.setPixelSize(14);
    return font;
}

// The value whose title is text; the first value of its kind for none.
template <class Value>
Value firstMatch(const QString &text, std::initializer_list<std::pair<const char *, Value>> order)
{
    for (const auto &[key, value] : order)
        if (text == QMLocalized(key))
            return value;
    // Value{} has the number 0, so a caller can't tell an unknown text from the title of that
    // value.
    return Value{};
}

} // namespace

void Functional::performDelayed(double delay, std::function<void()> block, QObject *owner)
{
    if (!block)
        return;
    // Cut down to whole milliseconds: 0.25 s gives 250000000 ns and so 250 ms. A negative delay
    // becomes 0.
    const qint64 nanoseconds = qint64(delay * 1000000000.0);
    Delayed::perform(owner, int(std::max<qint64>(0, nanoseconds / 1000000)), std::move(block));
}

QString Functional::statusStringFromType(TaskStatus status)
{
    // The check must come before the table access: OptionalTaskValue::read() casts any stored
    // integer to the enum, and such a number could lie outside the table.
    return isValidTaskStatus(status) ? QMLocalized(kStatusKeys[storedNumber(status)]) : QString();
}

TaskStatus Functional::statusTypeFromString(const QString &text)
{
    return firstMatch<TaskStatus>(text, {{"Open", TaskStatus::Open},
                                         {"In Progress", TaskStatus::InProgress},
                                         {"Pending", TaskStatus::Pending},
                                         {"Done", TaskStatus::Done}});
}

QString Functional::priorityStringFromType(TaskPriority priority)
{
    return isValidTaskPriority(priority) ? QMLocalized(kPriorityKeys[storedNumber(priority)]) : QString();
}

TaskPriority Functional::priorityTypeFromNumber(TaskPriority priority)
{
    return isValidTaskPriority(priority) ? priority : TaskPriority::None;
}

TaskPriority Functional::priorityTypeFromString(const QString &text)
{
    // The order of the pairs has no effect here, as the titles differ. An unknown text gives the
    // value numbered 0, not None as priorityTypeFromNumber() does for an unknown number.
    return firstMatch<TaskPriority>(text, {{"High", TaskPriority::High},
                                           {"Low", TaskPriority::Low},
                                           {"Medium", TaskPriority::Medium},
                                           {"No Priority", TaskPriority::None}});
}

QString Functional::typeStringFromType(std::optional<TaskType> type)
{
    // The optional is tested first, because reading an empty one is undefined.
    if (!type || !isValidTaskType(*type))
        return QString();
    return QMLocalized(kTypeKeys[storedNumber(*type)]);
}

TaskType Functional::taskTypeFromString(const QString &text)
{
    return firstMatch<TaskType>(text, {{"ToDo", TaskType::ToDo},
                                       {"Appointment", TaskType::Appointment},
                                       {"Email/Call", TaskType::EmailCall}});
}

std::optional<CategoryColor> Functional::getCategoryColorByIndex(int index)
{
    // Rows are found by their index field, not by position. Dividing by 255.0 keeps the fraction:
    // for index 6, red 218 becomes about 0.855.
    for (const ColorRow &row : kCategoryColors)
        if (row.index == index)
            return CategoryColor{row.r / 255.0, row.g / 255.0, row.b / 255.0, 1.0, row.index};
    return std::nullopt;
}

QString Functional::getUnicalCategoryTitleWithArray(const QStringList &titles, const QString &newTitle)
{
    // The comparison is exact and minds case: with "Work" in the list, "Work" gets the space and
    // "work" stays as it is.
    return titles.contains(newTitle) ? newTitle + QLatin1Char(' ') : newTitle;
}

QUrl Functional::mapsLookupUrl(const QString &title)
{
    // For example, "Bar & Grill" ends up as q=Bar%20%26%20Grill.
    QUrl url(QString::fromLatin1(kMapsSearchAddress));
    // Every reserved character is encoded, so "&", "=", "+" or "#" in the name
    // never starts a new field: the name stays one value of "q".
    url.setQuery(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(title)),
                 QUrl::StrictMode);
    return url;
}

void Functional::openLocationWithTitle(const QString &title)
{
    if (title.isEmpty())
        return;
    Workspace::openUrl(mapsLookupUrl(title));
}

void Functional::openLocationWithEntityLocation(const EntityLocation *location)
{
    if (location)
        openLocationWithTitle(location->title());
}

bool Functional::testOrPhotosNameUsed(const QString &photoName)
{
    // An empty name means no photo and is answered without asking the store.
    return !photoName.isEmpty() && !DBWorker::allContactWithImageName(photoName).empty();
}

TextAttributes Functional::buttonSaveAttribute()
{
    return TextAttributes{regular14(), QColor::fromRgb(130, 133, 140), false};
}

TextAttributes Functional::popupHeaderAttribute()
{
    return TextAttributes{regular14(), QColor::fromRgb(175, 181, 192), false};
}

TextAttributes Functional::popupAttribute()
{
    return TextAttributes{regular14(), QColor::fromRgb(79, 85, 96), true};
}

void Functional::messageAlertWithTitle(const QString &title, const QString &message)
{
    AlertRequest request;
    request.title = title;
    request.message = message;
    request.buttons = QStringList{QMLocalized("OK")};
    Alert::run(request);
}

QDateTime Functional::dateWithZeroSeconds(const QDateTime &date)
{
    // An unset date stays unset instead of turning into a real one.
    if (!date.isValid())
        return date;
    // The epoch lies on a whole minute, so flooring its milliseconds is the
    // same as flooring the seconds since any other whole-minute reference.
    const qint64 ms = date.toMSecsSinceEpoch();
    const qint64 minute = 60000;
    // Integer division cuts towards zero, which would round times before 1970 up, so negatives are
    // rounded away from zero: -1 becomes -60000, and -60000 stays. For positives, 90000 becomes
    // 60000.
    const qint64 floored = (ms >= 0 ? ms / minute : -((-ms + minute - 1) / minute)) * minute;
    // The result is in local time whatever zone the input carried.
    return QDateTime::fromMSecsSinceEpoch(floored).toLocalTime();
}

// Equal dates fit, and an invalid date sets no limit. The start is checked before the due date:
// with a main pair of 1 to 10 June and an additional pair of 12 to 15 June, the answer is
// DateRangeStartAfterMainDue and the due date is never looked at.
int Functional::dateValidationsMainStartDate(const QDateTime &mainStart, const QDateTime &mainDue,
                                             const QDateTime &additionalStart, const QDateTime &additionalDue)
{
    const bool hasStart = mainStart.isValid();
    const bool hasDue = mainDue.isValid();
    if (!hasStart && !hasDue)
        return DateRangeFits;
    if (additionalStart.isValid()) {
        if (hasStart && mainStart > additionalStart)
            return DateRangeStartBeforeMainStart;
        if (hasDue && mainDue < additionalStart)
            return DateRangeStartAfterMainDue;
    }
    if (!additionalDue.isValid())
        return DateRangeFits;
    if (hasStart && hasDue) {
        if (mainDue < additionalDue)
            return DateRangeDueAfterMainDue;
        if (mainStart > additionalDue)
            return DateRangeDueBeforeMainStart;
        return DateRangeFits;
    }
    if (hasStart)
        return mainStart > additionalDue ? DateRangeDueBeforeMainStart : DateRangeFits;
    // Only the main due date can be set here, since the case with neither date returned at the
    // top.
    return mainDue < additionalDue ? DateRangeDueAfterMainDue : DateRangeFits;
}
