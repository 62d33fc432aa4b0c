// Records with texts of a mebibyte, in an offscreen window at 10k tasks:
// Home with a task due today whose title and details are 1 MiB, shown and
// painted; the task panel of that task made until painted, beside an
// ordinary task's, then its Edit until painted and a character typed
// into its details; the People list with a contact whose first name is
// 1 MiB and the Notes list with a note whose details are 1 MiB, each
// reloaded to its first painted rows beside the same list without the long
// record; that contact's panel and its Edit, a company panel whose name
// and details are 1 MiB and its Edit, and that note's panel, its Edit and
// a character typed into its details, each beside an ordinary record's.
// The texts are words without line breaks, the worst case for wrapping.
// Each figure includes what its action posted.
//   bench_long_texts [tasks...]

#include "../tests/support/TestScreenHost.h"
#include "BenchSupport.h"
#include "ScreenBench.h"
#include "SeedStore.h"

#include "companies/CompanyDetailViewController.h"
#include "contacts/ContactViewController.h"
#include "contacts/DetailContactViewController.h"
#include "contacts/RecordListModel.h"
#include "notes_search/notes/DetailNonteViewController.h"
#include "notes_search/notes/NoteViewController.h"
#include "notes_search/notes/WindowAddNewNote.h"
#include "platform/Clock.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/main_window/DetailPanelStack.h"
#include "store/DBWorker.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreStacks.h"
#include "task_editor/TaskDetailViewController.h"
#include "uikit/views/TableViewExtended.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <array>
#include <cstdio>

using bench::goalLine;

namespace
{
// Length of the long texts in UTF-16 code units, 1048576. The texts are plain ASCII, so this is
// also their size in bytes as UTF-8, while the QString itself takes twice that in memory.
constexpr qsizetype kMiB = 1024 * 1024;

// Words of varied length up to size characters, one paragraph.
QString longText(char16_t first)
{
    // The leading space keeps the last word of one round apart from the first word of the next, so
    // the text can wrap at each word. One round is 62 characters.
    const QString words = QStringLiteral(" lorem ipsum dolor sit amet consectetur adipiscing elit sed do");
    QString text{QChar(first)};
    // The loop overshoots and the cut below brings the text to the exact length: from the one
    // leading letter, 16912 rounds give 1048545, still short, and one more gives 1048607, of which
    // the last 31 are dropped. The final word may therefore be cut in the middle.
    while (text.size() < kMiB)
        text += words;
    text.truncate(kMiB);
    return text;
}

// A record panel made and painted, and its Edit until painted (median of
// three).
template <class Make> std::pair<double, double> panelAndEdit(Make make)
{
    // make must return a new panel on each call, because this function deletes the panel at the
    // end of its run. The pair holds the median for showing first and the median for Edit second,
    // and callers unpack it in that order.
    std::vector<double> shown, edits;
    for (int run = 0; run < 3; ++run) {
        // The clock starts before make(), so the panel's construction counts as part of showing
        // it.
        double t0 = bench::clockMs();
        RecordPanel *panel = make();
        panel->setGeometry(0, 0, 660, 740);
        panel->show();
        // repaint() paints at once, where update() would leave the painting to a later event.
        // settle() stays inside the timed stretch so that work posted by showing the panel is
        // charged to it.
        panel->repaint();
        bench::settle();
        shown.push_back(bench::clockMs() - t0);
        // Started again once the panel has settled, so the Edit figure holds nothing of the
        // panel's creation.
        t0 = bench::clockMs();
        panel->clickButtonEdit();
        panel->repaint();
        bench::settle();
        edits.push_back(bench::clockMs() - t0);
        // Editing is cancelled before the panel goes, with the clock already read, so neither this
        // nor the delete is in a figure.
        panel->cancelEditing();
        delete panel;
    }
    return {bench::median(shown), bench::median(edits)};
}

// Works for both the People and the Notes list, which need only offer reloadData() and table().
// The rows are painted on the table's viewport, not on the table itself, so that is the widget to
// repaint. Takes the median of five reloads.
template <class List> double reloaded(List *list)
{
    return bench::medianMs(5, [&] {
        list->reloadData();
        list->table()->viewport()->repaint();
        bench::settle();
    });
}
} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the folder is removed after the application object and
    // everything else in main is gone.
    QTemporaryDir dir;
    bench::useFreshFolders(dir);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    const std::vector<int> sizes = bench::sizes(argc, argv, {10000});
    // Tasks below get their due date from Clock::now(), so with the clock held they fall on the
    // day Home takes for today, whatever the real date is.
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    // Without a slide, no animation time can get into the figures.
    DetailPanelStack::setSlideDuration(0);

    for (int n : sizes) {
        // The previous size's store is closed before a new file is seeded at the same path, and
        // the folder must exist before the seeding. The store is opened after that, so it reads
        // the new records.
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store)
            qFatal("cannot open the seeded store");
        // The cast is for %lld: the type behind qsizetype differs between platforms.
        std::printf("\n%d tasks, texts of %lld characters\n", n, static_cast<long long>(kMiB));

        // --- Home
        double homeBefore = 0;
        {
            // The figure without the long task has to be taken before that task is created. The
            // inner scope ends this Home first, so it does not react to the save or run beside the
            // Home measured later.
            HomeTabViewController home;
            home.resize(1060, 748);
            homeBefore = bench::medianMs(5, [&] {
                // Hiding first makes each show() a real change of visibility; on a widget already
                // visible it would do nothing. The layout and painting that follow are posted, and
                // processEvents() runs them within the timed call.
                home.hide();
                home.show();
                QApplication::processEvents();
            });
        }
        // This task stays in the store and is used again for the panel and typing figures further
        // down.
        auto *task = store->create<EntityTask>();
        task->setTitle(longText(u'T'));
        task->setDetails(longText(u'D'));
        task->setDueDate(Clock::now());
        if (DBWorker::saveContext().failed())
            qFatal("save failed");
        // Work posted by the save is run here, outside any timing, so it does not slow the first
        // measured call. The later saves are followed by the same step.
        QApplication::processEvents();
        {
            HomeTabViewController home;
            home.resize(1060, 748);
            const double shown = bench::medianMs(5, [&] {
                home.hide();
                home.show();
                QApplication::processEvents(); // laid out and painted
            });
            // The goal of 10 ms is for the long task alone; the time without it is printed for
            // comparison and does not change the verdict.
            goalLine("Home: 1 MiB title due today, shown and painted", shown, 10,
                     QStringLiteral("(without it %1 ms)").arg(homeBefore, 0, 'f', 3));
        }

        // area is the parent given to the panels and lists below. It is declared before stack, and
        // locals are destroyed in reverse order, so stack goes while area still exists.
        TestScreenHost area;
        area.resize(1200, 800);
        area.show();
        DetailPanelStack stack(&area);
        area.stack = &stack;

        // --- the task panel, beside a task of ordinary texts
        const auto panelShown = [&](EntityTask *shown, bool grab) {
            // Each run builds and deletes its own panel, so none profits from the texts an earlier
            // panel had already laid out.
            std::vector<double> opens;
            for (int run = 0; run < 3; ++run) {
                const double t0 = bench::clockMs();
                auto *panel = new TaskDetailViewController(shown, &area);
                panel->setGeometry(0, 0, 660, 740);
                panel->show();
                panel->repaint();
                bench::settle();
                opens.push_back(bench::clockMs() - t0);
                // The picture is taken after the clock was read, in the first run alone, and goes
                // to the path held in the environment variable.
                if (grab && run == 0 && qEnvironmentVariableIsSet("QM_BENCH_GRAB"))
                    panel->grab().save(qEnvironmentVariable("QM_BENCH_GRAB"));
                delete panel;
            }
            return bench::median(opens);
        };
        // Due at the same moment as the long task, so the two panels differ by their texts and not
        // by their dates.
        auto *ordinary = store->create<EntityTask>();
        ordinary->setTitle(QStringLiteral("Call the dentist"));
        ordinary->setDetails(QStringLiteral("About the appointment on Friday."));
        ordinary->setDueDate(Clock::now());
        if (DBWorker::saveContext().failed())
            qFatal("save failed");
        QApplication::processEvents();
        // The ordinary task goes first, so whatever the process sets up once for its first task
        // panel is paid here and not in the long task's figure.
        const double ordinaryPanel = panelShown(ordinary, false);
        goalLine("Task panel: 1 MiB title and details, painted", panelShown(task, true), 100,
                 QStringLiteral("(an ordinary task %1 ms)").arg(ordinaryPanel, 0, 'f', 3));

        // Edit of that panel until painted (the fields take the whole
        // texts), then a character typed into the details, each beside the
        // ordinary task's.
        const auto editAndType = [&](EntityTask *shown) {
            // Returns the medians for Edit and for one typed character, in that order. A new panel
            // per run means the x typed in one run is not in the fields of the next.
            std::vector<double> edits, types;
            for (int run = 0; run < 3; ++run) {
                auto *panel = new TaskDetailViewController(shown, &area);
                panel->setGeometry(0, 0, 660, 740);
                panel->show();
                panel->repaint();
                bench::settle();
                // The panel is already painted and settled here, so this times the change to
                // editing alone.
                double t0 = bench::clockMs();
                panel->clickButtonEdit();
                panel->repaint();
                bench::settle();
                edits.push_back(bench::clockMs() - t0);
                QPlainTextEdit *details = panel->textFieldDetails();
                // Focus is given before the clock starts, so the cost of moving it is not counted
                // as typing.
                details->setFocus();
                t0 = bench::clockMs();
                // The editor inserts the event's text, "x", at its cursor. sendEvent() delivers
                // the press directly and returns once it is handled, so no wait in the event queue
                // is measured.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                QApplication::sendEvent(details, &press);
                panel->repaint();
                bench::settle();
                types.push_back(bench::clockMs() - t0);
                panel->cancelEditing();
                delete panel;
            }
            return std::pair{bench::median(edits), bench::median(types)};
        };
        const auto [ordinaryEdit, ordinaryType] = editAndType(ordinary);
        const auto [longEdit, longType] = editAndType(task);
        goalLine("Task panel: Edit with 1 MiB title and details, painted", longEdit, 100,
                 QStringLiteral("(an ordinary task %1 ms)").arg(ordinaryEdit, 0, 'f', 3));
        goalLine("Task panel: a character typed into the 1 MiB details, painted", longType, 16,
                 QStringLiteral("(an ordinary task %1 ms)").arg(ordinaryType, 0, 'f', 3));

        // --- People
        {
            auto *list = new ContactViewController(nullptr, &area);
            list->resize(1100, 760);
            list->show();
            QApplication::processEvents();
            // Taken before the long contact exists. The same list is reloaded again after the
            // save, so the two figures differ by that one record.
            const double before = reloaded(list);
            auto *contact = store->create<EntityContacts>();
            contact->setFirstName(longText(u'A'));
            if (DBWorker::saveContext().failed())
                qFatal("save failed");
            QApplication::processEvents();
            const double after = reloaded(list);
            // The goal is relative, since a reload has its own cost at this many records: if it
            // takes 4 ms without the long name, the goal with it is 20 ms.
            goalLine("People: 1 MiB first name, reload to painted rows", after, before + 16,
                     QStringLiteral("(without it %1 ms, %2 rows)")
                         .arg(before, 0, 'f', 3)
                         .arg(list->model()->rowCount()));
            // Its panel and the panel's Edit, beside an ordinary contact's.
            const auto contactPanel = [&](EntityContacts *shown) {
                // The new panel is handed over to panelAndEdit, which deletes it after each run.
                return panelAndEdit(
                    [&] { return new DetailContactViewController(shown, PanelPlacement::Embedded, &area); });
            };
            // Created after the second reload, so that figure has just one record more than the
            // first. Within this block ordinary, ordinaryPanel and ordinaryEdit hide the task's
            // variables of the same names.
            auto *ordinary = store->create<EntityContacts>();
            ordinary->setFirstName(QStringLiteral("Anna"));
            ordinary->setLastName(QStringLiteral("Berg"));
            if (DBWorker::saveContext().failed())
                qFatal("save failed");
            QApplication::processEvents();
            const auto [ordinaryPanel, ordinaryEdit] = contactPanel(ordinary);
            const auto [longPanel, longEdit] = contactPanel(contact);
            goalLine("People: its panel made and painted", longPanel, 100,
                     QStringLiteral("(an ordinary contact %1 ms)").arg(ordinaryPanel, 0, 'f', 3));
            goalLine("People: its panel's Edit, painted", longEdit, 100,
                     QStringLiteral("(an ordinary contact %1 ms)").arg(ordinaryEdit, 0, 'f', 3));
            // The list stays alive while the contact panels are timed and is gone before the
            // company panels are.
            list->clearController();
            delete list;
        }

        // --- a company whose name and details are 1 MiB: its panel and Edit
        {
            const auto companyPanel = [&](EntityCompany *shown) {
                return panelAndEdit(
                    [&] { return new CompanyDetailViewController(shown, PanelPlacement::Embedded, &area); });
            };
            // No list is timed around these two records, so both can be created first and saved
            // together.
            auto *ordinary = store->create<EntityCompany>();
            ordinary->setTitle(QStringLiteral("Acme"));
            ordinary->setDetails(QStringLiteral("Since 1990."));
            auto *company = store->create<EntityCompany>();
            company->setTitle(longText(u'C'));
            company->setDetails(longText(u'I'));
            if (DBWorker::saveContext().failed())
                qFatal("save failed");
            QApplication::processEvents();
            const auto [ordinaryPanel, ordinaryEdit] = companyPanel(ordinary);
            const auto [longPanel, longEdit] = companyPanel(company);
            goalLine("Company panel: 1 MiB name and details, painted", longPanel, 100,
                     QStringLiteral("(an ordinary company %1 ms)").arg(ordinaryPanel, 0, 'f', 3));
            goalLine("Company panel: its Edit, painted", longEdit, 100,
                     QStringLiteral("(an ordinary company %1 ms)").arg(ordinaryEdit, 0, 'f', 3));
        }

        // --- Notes
        {
            auto *list = new NoteViewController(&area);
            list->resize(1100, 760);
            list->show();
            QApplication::processEvents();
            // As with People, the time without the long note must be taken before the note is
            // created.
            const double before = reloaded(list);
            auto *note = store->create<EntityNote>();
            note->setTitle(QStringLiteral("A long note"));
            note->setDetail(longText(u'N'));
            note->setCreationDate(Clock::now());
            if (DBWorker::saveContext().failed())
                qFatal("save failed");
            QApplication::processEvents();
            const double after = reloaded(list);
            goalLine("Notes: 1 MiB details, reload to painted rows", after, before + 16,
                     QStringLiteral("(without it %1 ms, %2 rows)")
                         .arg(before, 0, 'f', 3)
                         .arg(list->model()->rowCount()));
            // Made after the second reload for the same reason as the ordinary contact, and hides
            // the task of that name within this block.
            auto *ordinary = store->create<EntityNote>();
            ordinary->setTitle(QStringLiteral("Meeting notes"));
            ordinary->setDetail(QStringLiteral("Agenda, minutes and who does what by Friday."));
            ordinary->setCreationDate(Clock::now());
            if (DBWorker::saveContext().failed())
                qFatal("save failed");
            QApplication::processEvents();
            // The panel made and painted, its Edit until painted, then a
            // character typed at the end of the details until painted
            // (medians of three).
            const auto noteTimes = [&](EntityNote *shown) {
                // Times three stages on one panel, where panelAndEdit stops after Edit: typing
                // needs the details field while that panel is still being edited.
                std::vector<double> panels, edits, types;
                for (int run = 0; run < 3; ++run) {
                    double t0 = bench::clockMs();
                    auto *panel = new DetailNonteViewController(shown, PanelPlacement::Embedded, &area);
                    panel->setGeometry(0, 0, 660, 740);
                    panel->show();
                    panel->repaint();
                    bench::settle();
                    panels.push_back(bench::clockMs() - t0);
                    // Compared by address, so the picture shows the long note's panel. Its
                    // variable is separate from the task panel's, and one run can save both
                    // pictures to different paths.
                    if (run == 0 && shown == note && qEnvironmentVariableIsSet("QM_BENCH_GRAB_NOTE"))
                        panel->grab().save(qEnvironmentVariable("QM_BENCH_GRAB_NOTE"));
                    t0 = bench::clockMs();
                    panel->clickButtonEdit();
                    panel->repaint();
                    bench::settle();
                    edits.push_back(bench::clockMs() - t0);
                    QPlainTextEdit *details = panel->textFieldDetail();
                    details->setFocus();
                    // Puts the character at the end of the one long paragraph. The move is made
                    // before the clock starts, so its cost stays out of the typing figure.
                    details->moveCursor(QTextCursor::End);
                    t0 = bench::clockMs();
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                    QApplication::sendEvent(details, &press);
                    panel->repaint();
                    bench::settle();
                    types.push_back(bench::clockMs() - t0);
                    panel->cancelEditing();
                    delete panel;
                }
                // The order is panel, Edit, typing, which the indices 0, 1 and 2 below rely on.
                return std::array{bench::median(panels), bench::median(edits), bench::median(types)};
            };
            const auto usual = noteTimes(ordinary);
            const auto long1 = noteTimes(note);
            const auto beside = [](double ms) {
                return QStringLiteral("(an ordinary note %1 ms)").arg(ms, 0, 'f', 3);
            };
            goalLine("Notes: its panel made and painted", long1[0], 100, beside(usual[0]));
            goalLine("Notes: its panel's Edit, painted", long1[1], 100, beside(usual[1]));
            goalLine("Notes: a character typed into the 1 MiB details, painted", long1[2], 16,
                     beside(usual[2]));
            delete list;
        }
    }
    // The widgets of the last size have left scope with the loop body, so the store is closed with
    // none of them still showing its records, and before the temporary folder is removed.
    StoreStacks::closeAll();
    return 0;
}
