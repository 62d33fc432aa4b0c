#pragma once

#include "store/TaskValues.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class EntityLocation;
class QObject;

// One row of the colour table that new categories take their colour from.
struct CategoryColor {
    double r = 0, g = 0, b = 0, a = 1.0;
    int index = 0;
    QColor color() const { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
};

// Font, colour and line-break mode for the titles of buttons and pop-ups.
struct TextAttributes {
    QFont font;
    QColor color;
    bool truncateTail = false;
};

// Result of checking a contained pair of dates against a containing pair.
enum DateRangeCheck {
    DateRangeFits = 0,
    DateRangeStartBeforeMainStart = 1,
    DateRangeStartAfterMainDue = 2,
    DateRangeDueBeforeMainStart = 3,
    DateRangeDueAfterMainDue = 4,
};

// General helpers used by every screen. No state.
class Functional
{
public:
    // Runs block once on the main thread after delay seconds; returns at once.
    // With an owner, the block is dropped if the owner is gone by then.
    static void performDelayed(double delay, std::function<void()> block, QObject *owner = nullptr);

    // The pop-ups' titles of the values; empty for a number no value names.
    static QString statusStringFromType(TaskStatus status);
    static TaskStatus statusTypeFromString(const QString &text);
    static QString priorityStringFromType(TaskPriority priority);
    // A stored priority as shown: one no value names shows as none.
    static TaskPriority priorityTypeFromNumber(TaskPriority priority);
    static TaskPriority priorityTypeFromString(const QString &text);
    static QString typeStringFromType(std::optional<TaskType> type);
    static TaskType taskTypeFromString(const QString &text);

    // The entry for 6..20, none otherwise.
    static std::optional<CategoryColor> getCategoryColorByIndex(int index);
    // The title, with one space appended when the list already holds it.
    static QString getUnicalCategoryTitleWithArray(const QStringList &titles, const QString &newTitle);

    // Index of item in list, 0 when absent.
    template <class T, class List> static int indexItem(const T &item, const List &list)
    {
        const auto it = std::find(list.begin(), list.end(), item);
        return it == list.end() ? 0 : int(std::distance(list.begin(), it));
    }

    // The maps look-up address of a place name; the name is one query value.
    static QUrl mapsLookupUrl(const QString &title);
    // Opens the maps look-up of a place name; nothing for an empty name.
    static void openLocationWithTitle(const QString &title);
    // The maps look-up of a location's title (never its coordinates).
    static void openLocationWithEntityLocation(const EntityLocation *location);

    // YES when at least one contact uses this photo file (photo files are
    // shared by contacts whose images have the same bytes).
    static bool testOrPhotosNameUsed(const QString &photoName);

    static TextAttributes buttonSaveAttribute();
    static TextAttributes popupHeaderAttribute();
    static TextAttributes popupAttribute();

    // A modal alert with one "OK" button; returns when it is closed.
    static void messageAlertWithTitle(const QString &title, const QString &message);

    // The date cut down to the whole minute (never rounds up).
    static QDateTime dateWithZeroSeconds(const QDateTime &date);

    // 0 when the additional pair fits into the main pair, else 1..4 (see DateRangeCheck).
    static int dateValidationsMainStartDate(const QDateTime &mainStart, const QDateTime &mainDue,
                                            const QDateTime &additionalStart, const QDateTime &additionalDue);
};
