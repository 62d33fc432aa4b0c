/*
 * Describes a tag as a title and a set of tasks. A task holds a set of tags in turn, so the link
 * is many-to-many.
 */
#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <optional>

class EntityTask;

// A tag of tasks (carried through, never created by the app).
class EntityTags : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::Tags;
    struct Attr {
        enum : int {
            title,
        };
    };
    struct Rel {
        enum : int {
            task,
        };
    };

    QString title() const { return text(Attr::title); }
    void setTitle(const QString &v) { setText(Attr::title, v); }
    RecordSet<EntityTask> task() const { return RecordSet<EntityTask>(toMany(Rel::task)); }
    // Defined in the .cpp, where EntityTask is a complete class and its pointer can convert to
    // Record.
    void addTaskObject(EntityTask *v);
    void removeTaskObject(EntityTask *v);
};
