/*
 * Gives card panel tests a shown widget to put panels on and a store with records to fill them.
 * SetUp() shows the host, builds the stack on it and creates the item types; a test then makes its
 * records and hands a panel to place(). TearDown() closes stray windows first, then drops the
 * stack, and ends the model fixture last, so panels never outlive the store they read. The record
 * makers leave saving to the caller.
 */
#pragma once

#include "../model/ModelFixture.h"

#include "cards/CardPanel.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/PanelFactories.h"
#include "store/EntityAddressType.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhone.h"
#include "store/EntityPhoneType.h"
#include "store/EntityURLType.h"
#include "store/IcloudManager.h"
#include "support/ScriptedAlerts.h"
#include "support/TestScreenHost.h"
#include "uikit/chrome/NewRecordWindow.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

// The model fixture (fresh store, fixed clock) with the typed-item types,
// record makers and a detail stack on a bare widget for the card panels.
class CardPanelFixture : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        // With no slide time, a panel is in its final place at once and tests need not wait for
        // it.
        DetailPanelStack::setSlideDuration(0);
        RecordPanel::setBackSlideDuration(0);
        area.resize(1000, 800);
        area.show();
        QApplication::setActiveWindow(&area);
        stack = std::make_unique<DetailPanelStack>(&area);
        area.stack = stack.get();
        // One counter runs through all the types: phones take 0 to 2, then home takes 3, 4 and 5
        // for email, URL and address, and work takes 6 to 8. Within each kind the order still
        // rises, home before work.
        int index = 0;
        for (const char *t : {"home", "work", "mobile"}) {
            auto *type = store()->create<EntityPhoneType>();
            type->setTitle(QString::fromLatin1(t));
            type->setIndex(index++);
            phoneTypes.push_back(type);
        }
        for (const char *t : {"home", "work"}) {
            auto *e = store()->create<EntityEmailType>();
            e->setTitle(QString::fromLatin1(t));
            e->setIndex(index++);
            auto *u = store()->create<EntityURLType>();
            u->setTitle(QString::fromLatin1(t));
            u->setIndex(index++);
            auto *a = store()->create<EntityAddressType>();
            a->setTitle(QString::fromLatin1(t));
            a->setIndex(index++);
        }
    }
    void TearDown() override
    {
        // Windows a test left open are closed while the stack and the store still exist.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &area && w->isVisible())
                NewRecordWindow::closeSettled(w); // the test is over
        stack.reset();
        PanelFactories::reset();
        // Handles events queued by the closing above before the model fixture goes.
        QApplication::processEvents();
        ModelFixture::TearDown();
    }

    EntityContacts *contact(const QString &first, const QString &last)
    {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(first);
        c->setLastName(last);
        return c;
    }
    EntityCompany *company(const QString &title)
    {
        auto *c = store()->create<EntityCompany>();
        c->setTitle(title);
        return c;
    }
    EntityContactCategory *category(const QString &title)
    {
        auto *c = store()->create<EntityContactCategory>();
        c->setTitle(title);
        // These fractions are exact in binary, so they can be compared without a tolerance.
        c->setColorR(0.5);
        c->setColorG(0.25);
        c->setColorB(0.125);
        c->setColorA(1);
        return c;
    }
    // type is a position in phoneTypes and must lie between 0 and 2: home, work, mobile.
    EntityPhone *phone(EntityContacts *owner, const QString &number, int type = 0)
    {
        auto *p = store()->create<EntityPhone>();
        p->setNumber(number);
        p->setType(phoneTypes[size_t(type)]);
        owner->addPhoneObject(p);
        return p;
    }
    // A picture file in the images folder, named as given.
    QString photoFile(const QString &name, const QColor &color)
    {
        QImage picture(6, 6, QImage::Format_ARGB32);
        picture.fill(color);
        const auto stored = IcloudManager::saveImageWithData(CardPhoto::bytesOf(picture), name);
        EXPECT_TRUE(stored.has_value());
        // A failed write fails the test and yields an empty name.
        return stored.value_or(QString());
    }
    static QImage picture(const QColor &color)
    {
        QImage p(6, 6, QImage::Format_ARGB32);
        p.fill(color);
        return p;
    }
    static bool imageExists(const QString &name)
    {
        return QFileInfo::exists(IcloudManager::imageUrl() + QLatin1Char('/') + name);
    }
    // Shows a panel: an embedded one in the area, a pushed one on the stack.
    void place(CardPanel *panel, PanelPlacement placement)
    {
        if (placement == PanelPlacement::Embedded) {
            panel->setParent(&area);
            panel->setGeometry(0, 0, 600, 780);
            panel->show();
        } else {
            stack->showDetail(panel, &asking);
        }
        QApplication::processEvents();
    }
    // Runs the event loop for 10 ms, so short timers get their turn as well.
    static void settle() { QTest::qWait(10); }

    // Declared first because asking and stack are built on it; members are destroyed in reverse,
    // so it also goes after them.
    TestScreenHost area;
    ShellController asking{&area};
    std::unique_ptr<DetailPanelStack> stack;
    std::vector<EntityPhoneType *> phoneTypes;
    ScriptedAlerts alerts;
};
