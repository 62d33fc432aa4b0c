#pragma once

#include "platform/objectstore/RecordSet.h"
#include "store/StoreEntity.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class EntityProject;
class EntityTask;

// A category of tasks and projects; `index` below 6 marks the built-in ones.
class EntityCategory : public Record
{
public:
    static constexpr int EntityIndex = StoreEntity::Category;
    struct Attr {
        enum : int {
            title,
            index,
            defaultCategory,
            colorR,
            colorG,
            colorB,
            colorA,
            creationDate,
        };
    };
    struct Rel {
        enum : int {
            task,
            project,
        };
    };

    QString title() const { return text(Attr::title); }
    void setTitle(const QString &v) { setText(Attr::title, v); }
    int index() const { return int(integer(Attr::index)); }
    void setIndex(int v) { setInteger(Attr::index, v); }
    bool defaultCategory() const { return boolean(Attr::defaultCategory); }
    void setDefaultCategory(bool v) { setBoolean(Attr::defaultCategory, v); }
    double colorR() const { return decimal(Attr::colorR); }
    void setColorR(double v) { setDecimal(Attr::colorR, v); }
    double colorG() const { return decimal(Attr::colorG); }
    void setColorG(double v) { setDecimal(Attr::colorG, v); }
    double colorB() const { return decimal(Attr::colorB); }
    void setColorB(double v) { setDecimal(Attr::colorB, v); }
    double colorA() const { return decimal(Attr::colorA); }
    void setColorA(double v) { setDecimal(Attr::colorA, v); }
    QDateTime creationDate() const { return date(Attr::creationDate); }
    void setCreationDate(const QDateTime &v) { setDate(Attr::creationDate, v); }
    RecordSet<EntityTask> task() const { return RecordSet<EntityTask>(toMany(Rel::task)); }
    void addTaskObject(EntityTask *v);
    void removeTaskObject(EntityTask *v);
    RecordSet<EntityProject> project() const { return RecordSet<EntityProject>(toMany(Rel::project)); }
    void addProjectObject(EntityProject *v);
    void removeProjectObject(EntityProject *v);

    // The first category titled exactly `title`, or nullptr.
    static EntityCategory *title(const QString &title);
    // The default category, or nullptr.
    static EntityCategory *getCustom();
    // Makes this the one default category and saves the store.
    void setCustom();
    // The open tasks of this category in the due-date order of the lists.
    std::vector<EntityTask *> tasksSorts() const;
};
