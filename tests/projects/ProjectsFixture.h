/*
 * Puts a common base under the projects tests: set-up on top of the model fixture, makers that
 * create records with known field values in the store, and a tear-down that closes windows before
 * the model goes. The makers call no save themselves, so a test that needs its records saved calls
 * DBWorker::saveContext() after them.
 */
#pragma once

#include "support/TaskValueArg.h"
#include "../model/ModelFixture.h"

#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "tasks/TaskFilterItems.h"
#include "uikit/chrome/NewRecordWindow.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/popover/Popover.h"
#include "uikit/style/QMColor.h"

#include <QApplication>
#include <QTest>

// The model fixture (fresh user store, fixed clock on 2 May 2024 10:00) with
// record makers for the projects screens and the pick lists' loaders.
class ProjectsFixture : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        TaskFilterItems::registerPickListLoaders();
    }
    void TearDown() override
    {
        // Windows a test left open are closed while the store still exists, and the events run
        // next so that what the closing queued is done before the model is torn down.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                NewRecordWindow::closeSettled(w); // the test is over
        QApplication::processEvents();
        ModelFixture::TearDown();
    }

    EntityCategory *category(const QString &title, int index, bool isDefault = false)
    {
        auto *c = store()->create<EntityCategory>();
        c->setTitle(title);
        c->setIndex(index);
        c->setColorR(0.5);
        c->setColorG(0.25);
        c->setColorB(0.125);
        c->setColorA(1);
        c->setDefaultCategory(isDefault);
        return c;
    }
    EntityContacts *contact(const QString &first, const QString &last)
    {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(first);
        c->setLastName(last);
        return c;
    }
    // Dates left out are invalid QDateTimes, meaning no date. The creation date is fixed at 1 May
    // 2024 9:00, 25 hours before the fixture's clock.
    EntityProject *project(const QString &title, const QDateTime &start = {}, const QDateTime &due = {},
                           TaskStatusArg status = 0)
    {
        auto *p = store()->create<EntityProject>();
        p->setTitle(title);
        p->setStartDate(start);
        p->setDueDate(due);
        p->setStatus(status);
        p->setPriority(TaskPriority::None);
        p->setCreationDate(at(2024, 5, 1, 9));
        return p;
    }
    size_t projectCount() { return store()->records(EntityProject::EntityIndex).size(); }
    static void settle() { QTest::qWait(10); }
};
