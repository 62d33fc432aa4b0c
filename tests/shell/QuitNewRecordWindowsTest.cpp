#include "ShellFixture.h"

#include "app/AppWiring.h"
#include "companies/WindowNewCompany.h"
#include "contacts/WindowNewContacts.h"
#include "notes_search/notes/WindowAddNewNote.h"
#include "projects/WindowNewProjects.h"
#include "shell/app/AppDelegate.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "task_editor/WindowNewTask.h"
#include "uikit/chrome/ButtonHome.h"
#include "uikit/chrome/StandartWindowButtonsView.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/controls/ToolBarWindows.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <functional>
#include <memory>

namespace
{
const QString kQuestion = QStringLiteral("Do you want to save the changes you have made?");

// One kind of new-record window: its toolbar command, the field that
// names its record, something entered without a name (which its Save
// refuses), and the names of the records of its kind in the store.
struct WindowKind {
    const char *name;
    ToolBarCommand command;
    std::function<QPlainTextEdit *(QWidget *)> nameField;
    std::function<void(QWidget *)> enterWithoutName;
    std::function<QStringList(ObjectStore *)> stored;
};

template <class T, class F> QStringList namesOf(ObjectStore *store, F name)
{
    QStringList out;
    for (T *r : store->all<T>())
        if (!r->isDeleted())
            out << name(r);
    out.sort();
    return out;
}

std::vector<WindowKind> windowKinds()
{
    return {
        {"task", ToolBarCommand::NewTask,
         [](QWidget *w) { return static_cast<WindowNewTask *>(w)->textFieldTitle(); },
         [](QWidget *w) { static_cast<WindowNewTask *>(w)->textFieldDetails()->setPlainText("details"); },
         [](ObjectStore *s) { return namesOf<EntityTask>(s, [](EntityTask *t) { return t->title(); }); }},
        {"project", ToolBarCommand::NewProject,
         [](QWidget *w) { return static_cast<WindowNewProjects *>(w)->textFieldTitle(); },
         [](QWidget *w) { static_cast<WindowNewProjects *>(w)->textFieldDetails()->setPlainText("details"); },
         [](ObjectStore *s) {
             return namesOf<EntityProject>(s, [](EntityProject *p) { return p->title(); });
         }},
        {"contact", ToolBarCommand::NewContact,
         [](QWidget *w) { return static_cast<WindowNewContacts *>(w)->textFieldFirstName(); },
         [](QWidget *w) {
             auto *window = static_cast<WindowNewContacts *>(w);
             window->datePickerClickButtonDone(window->datePickerBirthday(), QDateTime(),
                                               QDateTime(QDate(1990, 5, 17), QTime(0, 0)), 0);
         },
         [](ObjectStore *s) {
             return namesOf<EntityContacts>(s, [](EntityContacts *c) { return c->firstName(); });
         }},
        {"company", ToolBarCommand::NewCompany,
         [](QWidget *w) { return static_cast<WindowNewCompany *>(w)->textFieldName(); },
         [](QWidget *w) { static_cast<WindowNewCompany *>(w)->textFieldDetails()->setPlainText("details"); },
         [](ObjectStore *s) {
             return namesOf<EntityCompany>(s, [](EntityCompany *c) { return c->title(); });
         }},
        {"note", ToolBarCommand::NewNote,
         [](QWidget *w) { return static_cast<WindowAddNewNote *>(w)->textFieldTitle(); },
         [](QWidget *w) { static_cast<WindowAddNewNote *>(w)->textFieldDetail()->setPlainText("details"); },
         [](ObjectStore *s) { return namesOf<EntityNote>(s, [](EntityNote *n) { return n->title(); }); }},
    };
}
// The close question of a window holding input, answered.
struct Answer {
    const char *name;
    bool named; // the name typed (else only something its Save refuses)
    const char *answer;
    bool ends; // the quit or the main window's close goes on
    bool stored;
};
const Answer kAnswers[] = {
    {"saved", true, "Save", true, true},
    {"discarded", true, "Don't Save", true, false},
    {"cancelled", true, "Cancel", false, false},
    {"a refused save", false, "Save", false, false},
};
} // namespace

// A quit with the windows that create a record open: the ones holding
// what the user entered ask the close button's question first.
class QuitNewRecordWindowsTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        AppWiring::installStoreHooks();
        WindowNewTask::install();
        WindowNewProjects::install();
        WindowNewContacts::install();
        WindowNewCompany::install();
        WindowAddNewNote::install();
        relaunch();
    }
    void TearDown() override
    {
        closeWindows();
        delegate.reset();
        ToolBarWindows::clear();
        ShellFixture::TearDown();
    }
    // A fresh run: a decided quit ends the delegate's.
    void relaunch()
    {
        closeWindows();
        delegate.reset();
        delegate = std::make_unique<AppDelegate>();
        ASSERT_TRUE(delegate->launch());
    }
    // A window of the kind as its toolbar button opens it.
    QWidget *open(const WindowKind &kind)
    {
        QWidget *window = ToolBarWindows::make(kind.command);
        windows.emplace_back(window);
        window->show();
        return window;
    }
    void closeWindows()
    {
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
        windows.clear();
    }
    // The quit asked for: whether it was decided, and whether the delegate
    // says so.
    bool quit()
    {
        QSignalSpy spy(delegate.get(), &AppDelegate::quitRequested);
        const bool quits = delegate->requestQuit();
        EXPECT_EQ(spy.count(), quits ? 1 : 0);
        EXPECT_EQ(delegate->quitState(),
                  quits ? AppDelegate::QuitState::Quitting : AppDelegate::QuitState::Running);
        // Closed windows go with the events of the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return quits;
    }

    // What the case enters in the window: `typed` as its name, or only
    // something its Save refuses.
    void enter(const WindowKind &kind, QWidget *window, const Answer &c, const QString &typed)
    {
        if (c.named)
            kind.nameField(window)->setPlainText(typed);
        else
            kind.enterWithoutName(window);
        EXPECT_TRUE(dynamic_cast<PendingInput *>(window)->holdsInput());
    }
    // The close question was the one alert since `shown`.
    void expectAsked(qsizetype shown)
    {
        ASSERT_EQ(alerts.shown().size(), shown + 1);
        const AlertRequest &asked = alerts.shown()[shown];
        EXPECT_EQ(asked.title, kQuestion);
        EXPECT_EQ(asked.buttons, (QStringList{"Save", "Cancel", "Don't Save"}));
    }
    // The kind's records: those before, and the typed one when it was
    // saved; nothing left unsaved.
    void expectStored(const WindowKind &kind, QStringList before, const QString &typed, bool stored)
    {
        if (stored)
            before << typed;
        before.sort();
        EXPECT_EQ(kind.stored(store()), before);
        EXPECT_FALSE(store()->hasChanges());
    }

    std::unique_ptr<AppDelegate> delegate;
    std::vector<QPointer<QWidget>> windows;
};

TEST_F(QuitNewRecordWindowsTest, AWindowHoldingInputAsksItsCloseQuestionAtQuit)
{
    for (const WindowKind &kind : windowKinds()) {
        for (const Answer &c : kAnswers) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            relaunch();
            const QStringList before = kind.stored(store());
            QPointer<QWidget> window = open(kind);
            ASSERT_TRUE(window);
            const QString typed = QStringLiteral("Unsaved window %1").arg(QLatin1String(kind.name));
            enter(kind, window, c, typed);

            const qsizetype shown = alerts.shown().size();
            alerts.answer(QString::fromLatin1(c.answer));
            EXPECT_EQ(quit(), c.ends);
            expectAsked(shown);
            expectStored(kind, before, typed, c.stored);
            // A window the quit did not end stays with what was entered; a
            // refused Save shows its usual response, the name to fill in.
            EXPECT_EQ(bool(window), !c.ends);
            if (!window)
                continue;
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(kind.nameField(window)->toPlainText(), c.named ? typed : QString());
            if (!c.named) {
                EXPECT_EQ(window->focusWidget(), kind.nameField(window));
            }
        }
    }
}

// Alt+F4 or the window manager's Close (a close event from the window
// system, as QWidget::close() sends) asks the close button's question of a
// window holding input: Cancel and a refused Save keep it with its input.
TEST_F(QuitNewRecordWindowsTest, ACloseFromTheWindowSystemAsksTheCloseQuestion)
{
    for (const WindowKind &kind : windowKinds()) {
        for (const Answer &c : kAnswers) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            relaunch();
            const QStringList before = kind.stored(store());
            QPointer<QWidget> window = open(kind);
            ASSERT_TRUE(window);
            const QString typed = QStringLiteral("Closed window %1").arg(QLatin1String(kind.name));
            enter(kind, window, c, typed);

            const qsizetype shown = alerts.shown().size();
            alerts.answer(QString::fromLatin1(c.answer));
            EXPECT_EQ(window->close(), c.ends);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            expectAsked(shown);
            expectStored(kind, before, typed, c.stored);
            EXPECT_EQ(bool(window), !c.ends);
            if (!window)
                continue;
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(kind.nameField(window)->toPlainText(), c.named ? typed : QString());
        }
        // Untouched, it closes without a word.
        QPointer<QWidget> untouched = open(kind);
        const qsizetype shown = alerts.shown().size();
        EXPECT_TRUE(untouched->close());
        EXPECT_EQ(alerts.shown().size(), shown);
    }
}

TEST_F(QuitNewRecordWindowsTest, UntouchedWindowsCloseWithoutAQuestion)
{
    for (const WindowKind &kind : windowKinds()) {
        SCOPED_TRACE(kind.name);
        relaunch();
        const QStringList before = kind.stored(store());
        QPointer<QWidget> window = open(kind);
        // Shown and laid out, nothing entered.
        QCoreApplication::processEvents();
        EXPECT_FALSE(dynamic_cast<PendingInput *>(window.data())->holdsInput());
        EXPECT_TRUE(quit());
        EXPECT_TRUE(alerts.shown().isEmpty());
        EXPECT_EQ(kind.stored(store()), before);
    }
}

TEST_F(QuitNewRecordWindowsTest, EveryWindowHoldingInputIsAskedAndACancelStopsTheRest)
{
    // An untouched window among them asks nothing; the first Cancel leaves
    // the later windows unasked.
    const std::vector<WindowKind> kinds = windowKinds();
    QPointer<QWidget> untouched = open(kinds[0]);
    QPointer<QWidget> note = open(kinds[4]);
    QPointer<QWidget> company = open(kinds[3]);
    kinds[4].nameField(note)->setPlainText(QStringLiteral("A note"));
    kinds[3].nameField(company)->setPlainText(QStringLiteral("A company"));

    alerts.answer(QStringLiteral("Don't Save"));
    alerts.answer(QStringLiteral("Cancel"));
    EXPECT_FALSE(quit());
    EXPECT_EQ(alerts.shown().size(), 2);
    EXPECT_FALSE(note);
    ASSERT_TRUE(company);
    EXPECT_TRUE(untouched && untouched->isVisible());

    // Asked again at the next quit, the company is saved and the quit goes on.
    alerts.answer(QStringLiteral("Save"));
    EXPECT_TRUE(quit());
    EXPECT_EQ(alerts.shown().size(), 3);
    EXPECT_TRUE(kinds[3].stored(store()).contains(QStringLiteral("A company")));
    EXPECT_FALSE(kinds[4].stored(store()).contains(QStringLiteral("A note")));
}

TEST_F(QuitNewRecordWindowsTest, ASaveWhileTheStoreFileIsGoneWritesTheRecordToANewFile)
{
    // The store file removed under the app: the window's Save at the quit
    // writes its record, and everything else, to a new store file at once
    // (told), closes, and the quit goes on.
    for (const WindowKind &kind : windowKinds()) {
        SCOPED_TRACE(kind.name);
        relaunch();
        QPointer<QWidget> window = open(kind);
        const QString typed = QStringLiteral("Kept %1").arg(QLatin1String(kind.name));
        kind.nameField(window)->setPlainText(typed);
        const QString path = store()->path();
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));

        const qsizetype shown = alerts.shown().size();
        alerts.answer(QStringLiteral("Save"));
        alerts.answer(QStringLiteral("OK"));
        EXPECT_TRUE(quit());
        ASSERT_EQ(alerts.shown().size(), shown + 2);
        EXPECT_EQ(alerts.shown()[shown + 1].title, QStringLiteral("A new store file was written"));
        EXPECT_FALSE(window);
        delegate.reset();
        StoreStacks::closeAll();
        ASSERT_NE(store(), nullptr);
        EXPECT_TRUE(kind.stored(store()).contains(typed));
    }
    EXPECT_EQ(alerts.pending(), 0);
}

// The main window closed (its close button, or the "Start page" button,
// which closes it) with the windows that create a record open: each one
// holding input asks as at a quit; a Cancel keeps the main window open.
class MainWindowCloseNewRecordWindowsTest : public QuitNewRecordWindowsTest
{
protected:
    void TearDown() override
    {
        AppDelegate::startWindowFactory = nullptr;
        delete welcome.data();
        QuitNewRecordWindowsTest::TearDown();
    }

    struct Way {
        const char *name;
        std::function<void(MainWindowController *)> close;
        bool welcomes; // the welcome window shows when the main window closes
    };
    static std::vector<Way> ways()
    {
        return {
            {"close button",
             [](MainWindowController *w) { w->standartWindowButtonsView()->closeButton()->click(); }, false},
            {"Start page", [](MainWindowController *w) { w->startPageButton()->click(); }, true},
        };
    }
    void relaunchWithWelcome()
    {
        relaunch();
        delete welcome.data();
        AppDelegate::startWindowFactory = [this] { return welcome = new QWidget; };
    }

    QPointer<QWidget> welcome;
};

TEST_F(MainWindowCloseNewRecordWindowsTest, AWindowHoldingInputAsksItsCloseQuestion)
{
    for (const Way &way : ways()) {
        for (const WindowKind &kind : windowKinds()) {
            for (const Answer &c : kAnswers) {
                SCOPED_TRACE(std::string(way.name) + ", " + kind.name + ", " + c.name);
                relaunchWithWelcome();
                MainWindowController *main = delegate->mainWindow();
                const QStringList before = kind.stored(store());
                QPointer<QWidget> window = open(kind);
                const QString typed = QStringLiteral("Typed in %1").arg(QLatin1String(kind.name));
                enter(kind, window, c, typed);

                const qsizetype shown = alerts.shown().size();
                alerts.answer(QString::fromLatin1(c.answer));
                way.close(main);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                expectAsked(shown);
                EXPECT_EQ(main->isVisible(), !c.ends);
                EXPECT_EQ(welcome && welcome->isVisible(), c.ends && way.welcomes);
                expectStored(kind, before, typed, c.stored);
                // A window the close did not end stays with what was entered.
                EXPECT_EQ(window && window->isVisible(), !c.ends);
                if (window && !c.ends)
                    EXPECT_EQ(kind.nameField(window)->toPlainText(), c.named ? typed : QString());
            }
        }
    }
    EXPECT_EQ(alerts.pending(), 0);
}

TEST_F(MainWindowCloseNewRecordWindowsTest, UntouchedWindowsCloseWithItWithoutAQuestion)
{
    for (const Way &way : ways()) {
        SCOPED_TRACE(way.name);
        relaunchWithWelcome();
        std::vector<QPointer<QWidget>> opened;
        for (const WindowKind &kind : windowKinds())
            opened.emplace_back(open(kind));
        QCoreApplication::processEvents();
        way.close(delegate->mainWindow());
        EXPECT_FALSE(delegate->mainWindow()->isVisible());
        for (const QPointer<QWidget> &w : opened)
            EXPECT_FALSE(w && w->isVisible());
    }
    EXPECT_TRUE(alerts.shown().isEmpty());
}

TEST_F(MainWindowCloseNewRecordWindowsTest, ACancelLeavesTheLaterWindowsUnaskedAndOpen)
{
    const std::vector<WindowKind> kinds = windowKinds();
    MainWindowController *main = delegate->mainWindow();
    QPointer<QWidget> project = open(kinds[1]);
    QPointer<QWidget> contact = open(kinds[2]);
    QPointer<QWidget> untouched = open(kinds[0]);
    kinds[1].nameField(project)->setPlainText(QStringLiteral("A project"));
    kinds[2].nameField(contact)->setPlainText(QStringLiteral("Anna"));

    alerts.answer(QStringLiteral("Cancel"));
    main->close();
    EXPECT_EQ(alerts.shown().size(), 1);
    EXPECT_TRUE(main->isVisible());
    for (const QPointer<QWidget> &w : {project, contact, untouched})
        EXPECT_TRUE(w && w->isVisible());

    alerts.answer(QStringLiteral("Save"));
    alerts.answer(QStringLiteral("Don't Save"));
    main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(alerts.shown().size(), 3);
    EXPECT_FALSE(main->isVisible());
    for (const QPointer<QWidget> &w : {project, contact, untouched})
        EXPECT_FALSE(w && w->isVisible());
    EXPECT_TRUE(kinds[1].stored(store()).contains(QStringLiteral("A project")));
    EXPECT_FALSE(kinds[2].stored(store()).contains(QStringLiteral("Anna")));
}
