/*
 * Gives table tests short helpers that create categories and to-do tasks in the fixture's store
 * and save them.
 */
#pragma once

#include "../model/ModelFixture.h"

#include "store/EntityCategory.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "tasks/table/TaskTableRow.h"

// The model fixture (fresh store, Thursday 2 May 2024 10:00, fake calendar)
// with helpers for task-table rows.
class TaskTableFixture : public ModelFixture
{
protected:
    EntityCategory *category(const QString &title, int index, double r = 0.5, double g = 0.2, double b = 0.1)
    {
        auto *c = store()->create<EntityCategory>();
        c->setTitle(title);
        c->setIndex(index);
        c->setColorR(r);
        c->setColorG(g);
        c->setColorB(b);
        c->setColorA(1);
        return c;
    }
    EntityTask *todo(const QString &title, const QDateTime &due = QDateTime())
    {
        return storedTask(title, 0, QDateTime(), due);
    }
    // ASSERT_TRUE leaves only this helper: a failed save marks the test as failed, but the calling
    // test runs on.
    void saveStore() { ASSERT_TRUE(DBWorker::saveContext().ok()); }
};
