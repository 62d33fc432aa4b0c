#pragma once

#include "../model/ModelFixture.h"

#include "cards/CardSections.h"
#include "cards/ItemListEmailPhoneUrl.h"
#include "cards/PictureTaker.h"
#include "notes_search/SearchIndex.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/EntityAddressType.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhoneType.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityURLType.h"
#include "store/IcloudManager.h"
#include "uikit/chrome/NewRecordWindow.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/controls/ToolBarWindows.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

// Answers every picture request with a scripted answer and picture.
class FakePictureTaker : public PictureTaker
{
public:
    void begin(QWidget *, Done done) override
    {
        ++asked;
        done(answer, picture);
    }
    int asked = 0;
    int answer = kAnswerOK;
    QImage picture;
};

// The model fixture for the new-record card windows: the type records of
// the four sections (two of each, by index), the search index written on
// every save as the app does, a fake picture taker and a log of the
// windows' notifications.
class NewCardFixture : public ModelFixture
{
public:
    void SetUp() override
    {
        ModelFixture::SetUp();
        StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
        StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
        seedTypes();
        for (const char *name : {"CoreDataAddNewContact", "CoreDataAddNewCompany"})
            NotificationCenter::defaultCenter().observe(QString::fromLatin1(name), observer.get(),
                                                        [this](const Notification &n) { posted.push_back(n); });
        PictureTaker::setShared(&taker);
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                NewRecordWindow::closeSettled(w); // the test is over
        QApplication::processEvents();
        PictureTaker::setShared(nullptr);
        ModelFixture::TearDown();
    }

    void seedTypes()
    {
        const QStringList titles{"home", "work"};
        for (int i = 0; i < 2; ++i) {
            auto *p = store()->create<EntityPhoneType>();
            p->setTitle(titles[i]);
            p->setIndex(i);
            auto *e = store()->create<EntityEmailType>();
            e->setTitle(titles[i]);
            e->setIndex(i);
            auto *u = store()->create<EntityURLType>();
            u->setTitle(titles[i]);
            u->setIndex(i);
            auto *a = store()->create<EntityAddressType>();
            a->setTitle(titles[i]);
            a->setIndex(i);
        }
    }

    template <class T> std::vector<T *> live()
    {
        std::vector<T *> out;
        for (T *r : store()->all<T>())
            if (!r->isDeleted())
                out.push_back(r);
        return out;
    }
    // The search rows naming the record.
    QStringList searchStrings(Record *record)
    {
        QStringList out;
        for (Record *row :
             store()->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId, record->identifier()))
            out << static_cast<EntitySearchIndex *>(row)->string();
        out.sort();
        return out;
    }
    static QImage picture(const QColor &color)
    {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(color);
        return image;
    }
    static QStringList imageFiles()
    {
        return QDir(IcloudManager::imageUrl()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
    static void settle() { QTest::qWait(10); }

    // The visible windows of that class.
    template <class Window> static std::vector<Window *> shownWindows()
    {
        std::vector<Window *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<Window *>(w); window && window->isVisible())
                out.push_back(window);
        return out;
    }

    // A toolbar button's second request raises its visible window, with
    // what was typed into it, instead of opening another; install registers
    // the window's maker.
    template <class Window>
    static void expectTheButtonRaisesItsWindow(void (*install)(), void (ToolBarButton::*request)(),
                                               QPlainTextEdit *(Window::*field)() const, const char *typed)
    {
        ToolBarWindows::clear();
        install();
        ToolBarButton button;
        (button.*request)();
        const std::vector<Window *> opened = shownWindows<Window>();
        ASSERT_FALSE(opened.empty());
        QPointer<Window> first = opened.back();
        QTest::keyClicks((first->*field)(), QString::fromUtf8(typed));
        (button.*request)();
        EXPECT_EQ(shownWindows<Window>().size(), 1u);
        EXPECT_EQ((first->*field)()->toPlainText(), QString::fromUtf8(typed));
        NewRecordWindow::closeSettled(first);
        QApplication::processEvents();
        ToolBarWindows::clear();
    }

    FakePictureTaker taker;
};

// The fixture of one card window's tests: open() makes a new window and
// shows it; the last one goes at the end.
template <class Window> class NewCardWindowFixture : public NewCardFixture
{
public:
    void TearDown() override
    {
        delete window.data();
        NewCardFixture::TearDown();
    }
    Window *open()
    {
        delete window.data();
        window = new Window;
        window->show();
        QApplication::processEvents();
        return window;
    }
    ItemListEmailPhoneUrl *item(CardSections::Section s, int row)
    {
        return window->sections().itemRows(s)[size_t(row)].get();
    }

    QPointer<Window> window;
};
