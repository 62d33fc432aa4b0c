/*
 * Describes a place with a title, two decimal coordinates and the set of tasks linked to it.
 * Values are read and written through Record's slot calls.
 */
#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <optional>

class EntityTask;

// A named place shared by tasks.
class EntityLocation : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::Location;
    struct Attr {
        enum : int {
            title,
            latitude,
            longitude,
        };
    };
    struct Rel {
        enum : int {
            task,
        };
    };

    QString title() const { return text(Attr::title); }
    void setTitle(const QString &v) { setText(Attr::title, v); }
    double latitude() const { return decimal(Attr::latitude); }
    // Latitude and longitude are written by separate calls with no range check here, so a move to
    // another place needs both setters.
    void setLatitude(double v) { setDecimal(Attr::latitude, v); }
    double longitude() const { return decimal(Attr::longitude); }
    void setLongitude(double v) { setDecimal(Attr::longitude, v); }
    // The to-many side; a task itself has a single location.
    RecordSet<EntityTask> task() const { return RecordSet<EntityTask>(toMany(Rel::task)); }
    void addTaskObject(EntityTask *v);
    void removeTaskObject(EntityTask *v);
};
