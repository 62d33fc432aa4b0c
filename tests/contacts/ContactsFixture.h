/*
 * Gives each test a shown host widget with a panel stack, and short makers of records and photo
 * files. The host keeps a plain pointer to the stack while the fixture owns both, so the host is
 * built first and the stack is dropped first. Both live between the parent's SetUp and TearDown.
 * The record makers fill fields but do not save; that is left to save().
 */
#pragma once

#include "../model/ModelFixture.h"

#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/DetailPanelStack.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityPhone.h"
#include "store/IcloudManager.h"
#include "support/TestScreenHost.h"
#include "uikit/chrome/NewRecordWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

// A stand-in for a record's panel: it names the contact or company it shows.
class StubPanel : public DetailPanel
{
public:
    // Stores the pointer without taking ownership; null is allowed where a test needs a panel but
    // no record.
    explicit StubPanel(Record *record, QWidget *parent = nullptr) : DetailPanel(parent), record(record) {}
    Record *shownRecord() const override { return record; }
    Record *record;
};

// The model fixture with a shown list area, its panel stack (no slide) and
// makers of contacts, companies and photo files.
class ContactsFixture : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        DetailPanelStack::setSlideDuration(0);
        listArea = std::make_unique<TestScreenHost>();
        listArea->resize(1100, 700);
        listArea->show();
        stack = std::make_unique<DetailPanelStack>(listArea.get());
        listArea->stack = stack.get();
    }
    void TearDown() override
    {
        stack.reset();
        listArea.reset();
        // The list of windows is returned by value, so closing some of them inside the loop does
        // not disturb it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                NewRecordWindow::closeSettled(w); // the test is over
        QApplication::processEvents();
        ModelFixture::TearDown();
    }

    EntityContacts *contact(const QString &first, const QString &last = QString())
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
    EntityContactCategory *jobTitle(const QString &title, double r, double g, double b)
    {
        auto *c = store()->create<EntityContactCategory>();
        c->setTitle(title);
        c->setColorR(r);
        c->setColorG(g);
        c->setColorB(b);
        c->setColorA(1);
        return c;
    }
    EntityPhone *phone(EntityContacts *owner, const QString &number)
    {
        auto *p = store()->create<EntityPhone>();
        p->setNumber(number);
        owner->addPhoneObject(p);
        return p;
    }
    // A photo file in the images folder; its stored name.
    QString photoFile(const QString &name, const QByteArray &bytes = QByteArray("picture"))
    {
        // A failed write marks the test as failed but does not stop it: the caller then goes on
        // with an empty name.
        const std::optional<QString> stored = IcloudManager::saveImageWithData(bytes, name);
        EXPECT_TRUE(stored.has_value());
        return stored.value_or(QString());
    }
    static bool photoExists(const QString &name)
    {
        return QFile::exists(QDir(IcloudManager::imageUrl()).filePath(name));
    }
    // The assertion returns from this helper alone, so after a failed save the calling test still
    // runs on.
    void save() { ASSERT_TRUE(DBWorker::saveContext().ok()); }
    size_t count(int entityIndex) { return store()->records(entityIndex).size(); }
    static void settle() { QTest::qWait(10); }

    std::unique_ptr<TestScreenHost> listArea;
    std::unique_ptr<DetailPanelStack> stack;
};
