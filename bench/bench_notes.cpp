// The notes screens at 100k tasks (10,000 notes, 10,000 contacts), in an
// offscreen window: the Notes list reloaded to its first painted rows; a
// note panel made and painted; Edit until painted; the contact pop-up from
// the press until its list of every contact is painted; the new-note window
// opened until painted; then long notes: a note whose title and details are
// each 100,000 characters without a break shown in the panel until painted,
// and a keystroke at the end of an 8,000-character note until painted. Each
// figure includes what the action posted.
//   bench_notes [tasks...]

#include "../tests/support/TestScreenHost.h"
#include "BenchSupport.h"
#include "ScreenBench.h"
#include "SeedStore.h"

#include "contacts/RecordListModel.h"
#include "notes_search/notes/DetailNonteViewController.h"
#include "notes_search/notes/NoteContactButton.h"
#include "notes_search/notes/NoteViewController.h"
#include "notes_search/notes/WindowAddNewNote.h"
#include "platform/Clock.h"
#include "shell/main_window/DetailPanelStack.h"
#include "store/DBWorker.h"
#include "store/EntityNote.h"
#include "store/FileManager.h"
#include "store/StoreStacks.h"
#include "uikit/controls/PopUpMenuList.h"
#include "uikit/views/TableViewExtended.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <cstdio>

using bench::line;

namespace
{
// Runs what the action posted (layouts, updates) and paints the widget.
void settle(QWidget *w)
{
    QApplication::processEvents();
    w->repaint();
    QApplication::processEvents();
}

// A note of 100,000-character title and details, neither with a break,
// shown in a new panel until painted.
void longNoteShown(QWidget *parent)
{
    QString text;
    text.reserve(100000);
    for (int i = 0; text.size() < 100000; ++i)
        text += QChar(u'a' + i % 26);
    auto *note = StoreStacks::managedObjectContext()->create<EntityNote>();
    note->setTitle(text);
    note->setDetail(text);
    note->setCreationDate(Clock::now());
    (void)DBWorker::saveContext();
    QApplication::processEvents(); // what the save posted (the list's reload) is not timed
    std::vector<double> times;
    for (int run = 0; run < 3; ++run) {
        const double t0 = bench::clockMs();
        auto *panel = new DetailNonteViewController(note, PanelPlacement::Embedded, parent);
        panel->setGeometry(0, 0, 660, 740);
        panel->show();
        settle(panel);
        times.push_back(bench::clockMs() - t0);
        // QM_BENCH_GRAB=file.png keeps a picture of the panel shown.
        if (run == 0 && qEnvironmentVariableIsSet("QM_BENCH_GRAB"))
            panel->grab().save(qEnvironmentVariable("QM_BENCH_GRAB"));
        delete panel;
    }
    const double shown = bench::median(times);
    line("Long note: 100,000-char title and details shown", shown,
         QStringLiteral("goal <= 100 %1").arg(QLatin1String(bench::verdict(shown, 100))));
    StoreStacks::managedObjectContext()->deleteRecord(note);
    (void)DBWorker::saveContext();
}

// A keystroke at the end of an 8,000-character note being edited, until
// painted: the details of prose in one paragraph.
void typingAtTheEndOfALongNote(QWidget *parent)
{
    const QString words = QStringLiteral("the quick brown fox jumps over a lazy dog and then some more ");
    QString text;
    while (text.size() < 8000)
        text += words;
    text.truncate(8000);
    auto *note = StoreStacks::managedObjectContext()->create<EntityNote>();
    note->setTitle(QStringLiteral("Long details"));
    note->setDetail(text);
    note->setCreationDate(Clock::now());
    (void)DBWorker::saveContext();
    QApplication::processEvents();
    auto *panel = new DetailNonteViewController(note, PanelPlacement::Embedded, parent);
    panel->setGeometry(0, 0, 660, 740);
    panel->show();
    panel->clickButtonEdit();
    QPlainTextEdit *field = panel->textFieldDetail();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    settle(panel);
    std::vector<double> times;
    for (int i = 0; i < 40; ++i) {
        const QString typed = QString(QChar(u'a' + i % 26));
        const double t0 = bench::clockMs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, typed);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, typed);
        QApplication::sendEvent(field, &release);
        // What the keystroke posted, its repaint of the changed lines included.
        QApplication::processEvents();
        QApplication::processEvents();
        times.push_back(bench::clockMs() - t0);
    }
    if (field->toPlainText().size() != 8040)
        qFatal("the keystrokes did not reach the note's details");
    const double keystroke = bench::median(times);
    line("Long note: keystroke at the end of 8,000 chars", keystroke,
         QStringLiteral("goal <= 16 %1").arg(QLatin1String(bench::verdict(keystroke, 16))));
    delete panel;
    StoreStacks::managedObjectContext()->deleteRecord(note);
    (void)DBWorker::saveContext();
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    bench::useFreshFolders(dir);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    const std::vector<int> sizes = bench::sizes(argc, argv, {100000});
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    DetailPanelStack::setSlideDuration(0);

    for (int n : sizes) {
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        if (!StoreStacks::managedObjectContext())
            qFatal("cannot open the seeded store");
        std::printf("\n%d tasks (%zu notes, %zu contacts)\n", n, DBWorker::allNote().size(),
                    DBWorker::allDelegateds().size());

        line("Contacts sorted by full name", bench::medianMs(5, [] { (void)DBWorker::allDelegateds(); }));
        TestScreenHost area;
        area.resize(1200, 800);
        area.show();
        DetailPanelStack stack(&area);
        area.stack = &stack;
        auto *list = new NoteViewController(&area);
        list->resize(1100, 760);
        list->show();
        QApplication::processEvents();
        const double reload = bench::medianMs(5, [&] {
            list->reloadData();
            list->table()->viewport()->repaint();
            bench::settle();
        });
        line("List: reload to first painted rows", reload,
             QStringLiteral("(%1 rows)").arg(list->model()->rowCount()));

        // A note with a contact, so its line and the pop-up's choice show.
        EntityNote *note = nullptr;
        for (EntityNote *candidate : DBWorker::allNote())
            if (!note && candidate->contact())
                note = candidate;
        if (!note)
            note = DBWorker::allNote().front();
        DetailNonteViewController *panel = nullptr;
        const double opened = bench::medianMs(5, [&] {
            delete panel;
            panel = new DetailNonteViewController(note, PanelPlacement::Embedded, list->rightView());
            panel->setGeometry(0, 0, 660, 740);
            panel->show();
            panel->repaint();
            bench::settle();
        });
        line("Panel: made and painted", opened);
        // Edit on a fresh panel each time (a note panel has no Cancel).
        std::vector<double> edits;
        for (int run = 0; run < 5; ++run) {
            delete panel;
            panel = new DetailNonteViewController(note, PanelPlacement::Embedded, list->rightView());
            panel->setGeometry(0, 0, 660, 740);
            panel->show();
            QApplication::processEvents();
            const double t0 = bench::clockMs();
            panel->clickButtonEdit();
            panel->repaint();
            bench::settle();
            edits.push_back(bench::clockMs() - t0);
        }
        const double edit = bench::median(edits);
        line("Panel: Edit until painted", edit);
        // The contact pop-up, from the press until its list is painted: the
        // contacts are read when it opens, so each run starts from a panel
        // that has not read them.
        std::vector<double> opens;
        NoteContactButton *button = panel->popupButtonContact();
        for (int run = 0; run < 5; ++run) {
            panel->clickButtonEdit(); // back to preview: nothing was edited
            panel->clickButtonEdit();
            bench::settle();
            PopUpMenuList *menu = button->buttonMenu();
            if (!menu)
                qFatal("the contact pop-up has no list");
            opens.push_back(bench::untilPainted(menu->view()->viewport(),
                                                [&] { bench::press(button, QPointF(5, button->height() / 2.0)); }));
            if (!menu->isVisible())
                qFatal("the contact pop-up did not open");
            menu->hide();
        }
        bench::goalLine("Panel: contact pop-up, press to painted list", bench::median(opens), 50,
                        QStringLiteral("(%1 items)").arg(panel->arrayContacts().size() + 1));
        delete panel;

        const double window = bench::medianMs(5, [&] {
            auto *w = new WindowAddNewNote;
            w->show();
            w->repaint();
            bench::settle();
            delete w;
        });
        line("New note: open until painted", window);
        longNoteShown(list->rightView());
        typingAtTheEndOfALongNote(list->rightView());
        delete list;
    }
    return 0;
}
