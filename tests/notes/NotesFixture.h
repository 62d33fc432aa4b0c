/*
 * Gives the note tests a bare widget that hosts a list screen with its panel stack, a minimal
 * contact panel, and a base class that builds contacts and notes straight in the store. SetUp
 * fixes the clock and collects the names of two note notifications in posted, and TearDown closes
 * visible windows before the store goes. The record helpers do not save, so a test has to save
 * before it relies on the file.
 */
#pragma once

#include "store/StoreFixture.h"

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "support/ScriptedAlerts.h"
#include "uikit/chrome/NewRecordWindow.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <memory>

// The list area of a window without the rest of it: panels opened from the
// screens shown in it go into its stack.
class NotesHost : public QWidget, public ScreenHost
{
public:
    NotesHost()
    {
        resize(1000, 700);
        stack = std::make_unique<DetailPanelStack>(this);
    }
    DetailPanelStack *panelStack() override { return stack.get(); }
    void addToolBar(QWidget *) override {}
    void newTask(bool, const QVariantList &) override {}
    void removeAllDetailFromTasks(const std::vector<EntityTask *> &tasks) override
    {
        stack->removeAllDetailFromTasks(tasks);
    }
    // Members are destroyed before the QWidget base, so the stack goes while the widget it was
    // given still exists.
    std::unique_ptr<DetailPanelStack> stack;
};

// A panel standing in for the contact panel.
class FakeContactPanel : public DetailPanel
{
public:
    explicit FakeContactPanel(EntityContacts *c) : m_contact(c) {}
    Kind kind() const override { return Kind::ContactPanel; }
    Record *shownRecord() const override { return m_contact; }

private:
    EntityContacts *m_contact;
};

// A fresh store, the clock fixed on Tuesday 5 March 2019, 10:00, scripted
// alerts and a log of the notes' notifications.
class NotesFixture : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        Clock::setFixed(now());
        // Panels reach their place without an animation, so a test can check them right after a
        // click.
        DetailPanelStack::setSlideDuration(0);
        // The callbacks write to posted through this, so they are tied to an object that TearDown
        // destroys while the fixture is still alive.
        observer = std::make_unique<QObject>();
        for (const char *name : {"CoreDataAddNewNote", "CoreDataChangeNote"})
            NotificationCenter::defaultCenter().observe(QString::fromLatin1(name), observer.get(),
                                                        [this](const Notification &n) { posted << n.name; });
        // A fatal failure here makes GoogleTest skip the test body.
        ASSERT_NE(store(), nullptr);
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                NewRecordWindow::closeSettled(w); // the test is over
        QApplication::processEvents();
        observer.reset();
        Clock::reset();
        StoreFixture::TearDown();
    }

    static QDateTime at(int y, int mo, int d, int h = 0, int mi = 0)
    {
        return QDateTime(QDate(y, mo, d), QTime(h, mi));
    }
    static QDateTime now() { return at(2019, 3, 5, 10, 0); }

    EntityContacts *contact(const QString &first, const QString &last = {})
    {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(first);
        c->setLastName(last);
        return c;
    }
    EntityNote *note(const QString &title, EntityContacts *about = nullptr, const QString &detail = {},
                     const QDateTime &made = now())
    {
        auto *n = store()->create<EntityNote>();
        n->setTitle(title);
        n->setDetail(detail);
        // The default for made is worked out at each call and gives 10:00 on the fixed day, so
        // notes made without a date share one creation time.
        n->setCreationDate(made);
        n->setContact(about);
        return n;
    }
    size_t noteCount() { return store()->records(EntityNote::EntityIndex).size(); }
    // The notes as the store file holds them, read after a restart.
    QStringList storedTitles()
    {
        // Record pointers taken before the restart must not be used after it, so the tests call
        // this as their last step.
        restart();
        QStringList titles;
        for (EntityNote *n : store()->all<EntityNote>())
            titles << n->title();
        // Sorted, so a comparison does not depend on the order in which the store lists the notes.
        titles.sort();
        return titles;
    }

    std::unique_ptr<QObject> observer;
    QStringList posted;
    ScriptedAlerts alerts;
};
