#include "calendar_sync/CalendarFileUndo.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/CalendarWriteRecord.h"
#include "calendar_sync/InboundSyncRun.h"
#include "calendar_sync/PutBackJournal.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/StepPacer.h"
#include "platform/calendar/EventStore.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <deque>

namespace calendar_file_undo
{
// The files one step changed, in the order of their commits.
struct FilesStep : StoreUndoLog::Outside {
    std::vector<EventFileChange> files;
};

QString valueText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.metaType().id() == QMetaType::QDateTime)
        return QStringLiteral("t") + QString::number(v.toDateTime().toMSecsSinceEpoch());
    return QStringLiteral("v") + v.toString();
}

// Whether the open store kept the replay (its save came before the crash):
// asked of a record of the earlier version only, whose replay was saved
// apart from it. (A plan the store keeps was committed with its replay.)
bool storeAgrees(const QVariantMap &after)
{
    ObjectStore *s = DBWorker::store();
    if (!s)
        return false;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        const QString id = it.key().section(QLatin1Char('|'), 0, -2);
        const QString what = it.key().section(QLatin1Char('|'), -1);
        Record *r = s->recordForIdentifier(id);
        const bool gone = !r || r->isDeleted();
        if (what == QLatin1String("deleted")) {
            if (gone != it.value().toBool())
                return false;
        } else if (gone || valueText(r->value(what.toInt())) != it.value().toString()) {
            return false;
        }
    }
    return true;
}

bool calendarReachable()
{
    return !DBWorker::isSample() && DBWorker::store() && CalendarEvent::hasAccesToCalendar() &&
           !CalendarEvent::getAllAccessCalendars().isEmpty();
}

QString doneWord(bool toBefore)
{
    return toBefore ? QMLocalized("Undo") : QMLocalized("Redo");
}

void tell(const QString &message, const QString &detail)
{
    Log::line(QStringLiteral("calendar: %@ %@"), message, detail);
    if (CalendarFileUndo::told)
        CalendarFileUndo::told(message, detail);
}

enum class Attempt { Done, Waiting, Refused, Writing };

// The steps whose last Undo was refused (their files left as they were).
// mark: they are now; else whether all of the steps are, those let go of.
bool refusedUndo(const std::vector<std::shared_ptr<const StoreUndoLog::Outside>> &steps, bool mark)
{
    static std::vector<std::weak_ptr<const StoreUndoLog::Outside>> refused;
    std::erase_if(refused, [](const auto &w) { return w.expired(); });
    const auto isRefused = [](const std::shared_ptr<const StoreUndoLog::Outside> &o) {
        return std::any_of(refused.begin(), refused.end(), [&o](const auto &w) { return w.lock() == o; });
    };
    if (mark) {
        for (const auto &o : steps)
            if (!isRefused(o))
                refused.push_back(o);
        return true;
    }
    const bool all = !steps.empty() && std::all_of(steps.begin(), steps.end(), isRefused);
    std::erase_if(refused, [&steps](const auto &w) {
        const auto o = w.lock();
        return std::find(steps.begin(), steps.end(), o) != steps.end();
    });
    return all;
}

// A put-back that no longer fits another program's writes: nothing
// is written, and the user is told.
void refuse(const QString &id, bool toBefore, const QString &conflict)
{
    PutBackJournal::remove(id);
    tell(QMLocalized("%1 could not change the calendar: %2.").arg(doneWord(toBefore), conflict),
         QMLocalized("The calendar keeps what the other program wrote; the next sync brings the tasks "
                     "in line with it."));
}

// The put-back of thousands of files, read, planned and written apart from
// the window (in its event they held it for seconds), what was written
// taken in a slice at a time: its record stays until the last file is
// written, so a crash part way is finished or rolled back at the next
// launch as any put-back cut short.
class WritingInSteps : public QObject
{
public:
    static WritingInSteps &shared()
    {
        static WritingInSteps writing;
        return writing;
    }
    QString id() const { return m_id; }
    // The store kept the replay: the put-back is over with its last file.
    // (Not written to the record: thousands of files' texts to write again
    // for one flag; a crash meanwhile finds the store agreeing all the same.)
    void noteSaved() { m_saved = true; }
    // Its files read and planned on a thread of their own (where one is
    // missing, looked for under another name on this one), then written
    // from the first step after that, once the store has saved the replay.
    // (The entry's changes are moved in: its record keeps its own.)
    void plan(PutBackJournal::Entry &&entry, EventStore::FileReader read);
    // One planned already (by a store that reads on its own thread only).
    void start(const QString &id, std::vector<EventFileWrite> files);
    // The writer has more to take in.
    void progressed()
    {
        if (!m_id.isEmpty())
            m_pacer.next();
    }
    // The rest written now (a quit, a put-back that follows it): waits for
    // the writer.
    void finishNow()
    {
        while (!m_id.isEmpty() || resumeNext())
            step(QDeadlineTimer(QDeadlineTimer::Forever));
    }
    // The one being written only: those stopped for later stay so.
    void finishCurrent()
    {
        while (!m_id.isEmpty())
            step(QDeadlineTimer(QDeadlineTimer::Forever));
    }
    // A change's own files stopped to make way for another write: written
    // after it (makeWayForWrite).
    void stopForLater()
    {
        const QString id = m_id;
        if (const auto rest = stopWriting(false); rest && !rest->empty())
            m_later.push_back({id, *rest});
        QTimer::singleShot(0, QCoreApplication::instance(), [] { shared().resumeNext(); });
    }
    bool hasLater() const { return !m_later.empty(); }
    // Being written, or stopped to be written later.
    bool isWritingOf(const QString &id) const
    {
        return id == m_id ||
               std::any_of(m_later.begin(), m_later.end(), [&id](const auto &l) { return l.first == id; });
    }
    // The next one stopped for later, once nothing is written: begun again
    // unless its plan is gone meanwhile (an Undo took its place).
    bool resumeNext()
    {
        while (m_id.isEmpty() && !m_later.empty()) {
            auto [id, files] = std::move(m_later.front());
            m_later.pop_front();
            const auto all = PutBackJournal::sharedEntries();
            if (std::any_of(all.begin(), all.end(),
                            [&id](const auto &e) { return e->id == id && e->write; })) {
                start(id, std::move(files));
                return true;
            }
        }
        return false;
    }
    // The files being written stopped where they are (the file under way
    // finished): those not written, as planned; nothing when they cannot be
    // stopped so. One still being planned has written nothing: stopped
    // when `planned` allows (a put-back, planned again by who stops it).
    std::optional<std::vector<EventFileWrite>> stopWriting(bool planned);

private:
    WritingInSteps() : m_pacer([this] { step(QDeadlineTimer(InboundSyncRun::sliceMs(), Qt::PreciseTimer)); })
    {
        // Named for traces and benchmarks: its events are the put-back's.
        m_pacer.setObjectName(QStringLiteral("putBackStep"));
        // What Undo put back is whole before the app is gone.
        if (QCoreApplication *app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, [this] { finishNow(); });
    }
    void step(QDeadlineTimer deadline);
    // The planning's answer, once in: false while it goes on (or was
    // refused: over), else the files to write are m_files (error: none).
    bool takePlan(QDeadlineTimer deadline, EventStore &events, QString *error);

    // Shared with the thread that reads and plans.
    struct Planning {
        std::vector<EventFileChange> changes;
        bool toBefore = true;
        EventStore::FileReader read;
        std::vector<EventStore::PutBackFile> files;
        bool looked = false; // the missing ones looked for: plan
        // Its answer: a file missing (look for it), unreadable, or the plan.
        bool missing = false;
        PutBackPlan plan;
        QSemaphore done;
    };
    void startPlanning();

    StepPacer m_pacer;
    QString m_id;
    std::shared_ptr<Planning> m_planning;
    std::vector<EventFileWrite> m_files;   // not yet begun
    std::vector<EventFileWrite> m_writing; // begun, in the writer's hands
    std::deque<std::pair<QString, std::vector<EventFileWrite>>> m_later;
    QString m_retried; // a change's files written again after a stop
    bool m_saved = false;
    const EventStore *m_store = nullptr;
};

// A put-back over leaves the store at once, not with some later save: left
// there, a crash would have the next launch write it again over what
// another program wrote since, and tell that as a conflict of the step's.
void commitOver()
{
    [[maybe_unused]] const StoreError saved = DBWorker::saveContextSoon();
}

// Once the store has saved the replay (it saves right after its
// followers): a put-back written is over, one that waits is the store's.
// A crash before that rolls the files back at the next launch.
void seeThroughAfterSave(const QString &id)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [id] {
        for (const auto &held : PutBackJournal::sharedEntries()) {
            if (held->id != id)
                continue;
            PutBackJournal::Entry entry = *held;
            // One still being written is over once its last file is.
            if (!entry.waiting && id == WritingInSteps::shared().id()) {
                WritingInSteps::shared().noteSaved();
            } else if (!entry.waiting) {
                PutBackJournal::remove(id);
                commitOver();
            } else if (!entry.saved) {
                entry.saved = true;
                PutBackJournal::put(entry);
            }
        }
    });
}

// A put-back written, or stopped by a write that failed (error): over, or
// waiting to be done again, told once.
Attempt settle(PutBackJournal::Entry entry, const QString &error)
{
    if (!error.isEmpty()) {
        entry.waiting = true;
        PutBackJournal::put(entry);
        Log::line(QStringLiteral("calendar: the files of the step wait to be put back: %@"), error);
        CalendarWritePending::tellFailure(error);
        if (!entry.saved)
            seeThroughAfterSave(entry.id);
        return Attempt::Waiting;
    }
    CalendarWritePending::noteSuccess();
    if (entry.saved) {
        PutBackJournal::remove(entry.id);
        commitOver();
    } else {
        seeThroughAfterSave(entry.id);
    }
    return Attempt::Done;
}

void WritingInSteps::plan(PutBackJournal::Entry &&entry, EventStore::FileReader read)
{
    m_id = entry.id;
    m_planning = std::make_shared<Planning>();
    m_planning->changes = std::move(entry.changes);
    m_planning->toBefore = entry.toBefore;
    m_planning->read = std::move(read);
    m_files.clear();
    m_saved = false;
    m_store = CalendarEvent::eventStore().get();
    startPlanning();
}

void WritingInSteps::start(const QString &id, std::vector<EventFileWrite> files)
{
    m_id = id;
    m_planning.reset();
    m_files = std::move(files);
    m_saved = false;
    m_store = CalendarEvent::eventStore().get();
    m_pacer.next();
}

void WritingInSteps::startPlanning()
{
    // One thread: a put-back is planned after the one before it.
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool; // outlives every put-back
        p->setMaxThreadCount(1);
        return p;
    }();
    pool->start([planning = m_planning] {
        Planning &p = *planning;
        if (!p.looked && EventStore::readPutBackFiles(p.changes, p.read, &p.files, &p.plan.unreadable))
            p.missing = EventStore::needsLookingFor(p.changes, p.files);
        if (p.plan.unreadable.isEmpty() && !p.missing)
            p.plan = EventStore::putBackOver(p.changes, p.toBefore, p.files);
        p.done.release();
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] { shared().progressed(); }, Qt::QueuedConnection);
    });
}

bool WritingInSteps::takePlan(QDeadlineTimer deadline, EventStore &events, QString *error)
{
    Planning &p = *m_planning;
    if (deadline.isForever())
        p.done.acquire();
    else if (!p.done.tryAcquire())
        return false; // progressed() comes once it is in
    if (p.missing && p.plan.unreadable.isEmpty()) {
        p.missing = false;
        p.looked = true;
        if (events.lookElsewhere(p.changes, &p.files, &p.plan.unreadable)) {
            startPlanning();
            return false;
        }
    }
    const std::shared_ptr<Planning> planning = std::exchange(m_planning, nullptr);
    if (!planning->plan.conflict.isEmpty()) {
        m_pacer.stop();
        const QString id = std::exchange(m_id, QString());
        if (!m_later.empty())
            QTimer::singleShot(0, QCoreApplication::instance(), [] { shared().resumeNext(); });
        refuse(id, planning->toBefore, planning->plan.conflict);
        // Those that waited behind it follow it.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { CalendarFileUndo::finishWaiting(); });
        return false;
    }
    *error = planning->plan.unreadable;
    m_files = planning->plan.files;
    return true;
}

void WritingInSteps::step(QDeadlineTimer deadline)
{
    if (m_id.isEmpty())
        return;
    const auto events = CalendarEvent::eventStore();
    QString error;
    EventStore::FilesStep outcome = EventStore::FilesStep::Failed;
    if (events.get() == m_store && m_planning) {
        if (!takePlan(deadline, *events, &error))
            return;
        if (m_files.empty() && error.isEmpty())
            outcome = EventStore::FilesStep::Done;
    }
    if (!error.isEmpty() || outcome == EventStore::FilesStep::Done) {
        // Nothing to write, or nothing can be read: over, or waiting.
    } else if (events.get() == m_store && !m_files.empty()) {
        // The writer goes on apart from the window; the first file it
        // renames comes after the store has kept the replay and its plan,
        // on the disk.
        // (Asked to finish now, it waits for the sync, and goes on after
        // one that failed: the next save tells that.)
        if (ObjectStore *s = DBWorker::store();
            s && !s->logSynced(deadline.isForever()) && !deadline.isForever()) {
            m_pacer.nextIn(1);
            return;
        }
        m_writing = std::exchange(m_files, {});
        if (events->beginWriteFiles(m_writing, &error, [] { shared().progressed(); }))
            outcome = events->writeFilesStep(deadline, &error);
    } else if (events.get() == m_store) {
        outcome = events->writeFilesStep(deadline, &error);
    } else {
        error = QStringLiteral("The calendar was read afresh while its files were being put back.");
    }
    // The store calls progressed() once there is more.
    if (outcome == EventStore::FilesStep::More)
        return;
    m_pacer.stop();
    m_files.clear();
    m_writing.clear();
    m_planning.reset();
    const QString id = std::exchange(m_id, QString());
    if (!m_later.empty())
        QTimer::singleShot(0, QCoreApplication::instance(), [] { shared().resumeNext(); });
    const auto all = PutBackJournal::sharedEntries();
    const auto entry = std::find_if(all.begin(), all.end(), [&id](const auto &e) { return e->id == id; });
    if (entry == all.end())
        return;
    // A put-back that failed part way is done again from the files as they
    // are then (those written are left out). Those that waited behind it
    // follow it (after a failure, with the next retry).
    // Edits made meanwhile waited behind it: written next.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { CalendarWritePending::retry(); });
    PutBackJournal::Entry ended = **entry;
    ended.saved = ended.saved || m_saved;
    // A change's own files stopped part way (a file another program
    // changed since, a failed write) are planned again at once over the
    // files as they are, made again where another program wrote, and the rest
    // written; only a second stop is told, and waits.
    const bool retried = std::exchange(m_retried, QString()) == id;
    if (ended.write && !error.isEmpty() && !retried) {
        m_retried = id;
        ended.waiting = true;
        PutBackJournal::put(ended);
        Log::line(QStringLiteral("calendar: a change's files stopped part way (%@); planned again"), error);
        CalendarWriteRecord::writeWaiting(ended);
        return;
    }
    if (settle(std::move(ended), error) == Attempt::Done && !PutBackJournal::entries().empty())
        QTimer::singleShot(0, QCoreApplication::instance(), [] { CalendarFileUndo::finishWaiting(); });
}

std::optional<std::vector<EventFileWrite>> WritingInSteps::stopWriting(bool planned)
{
    if (m_id.isEmpty() || (m_planning && !planned))
        return std::nullopt;
    std::vector<EventFileWrite> rest;
    if (m_planning) {
        m_planning.reset(); // its thread's answer is let go of
    } else if (!m_files.empty()) {
        rest = std::exchange(m_files, {}); // none begun yet
    } else {
        const auto events = CalendarEvent::eventStore();
        if (events.get() != m_store)
            return std::nullopt;
        const std::optional<size_t> seen = events->stopWriteFiles();
        if (!seen)
            return std::nullopt;
        rest.assign(m_writing.begin() + qsizetype(std::min(*seen, m_writing.size())), m_writing.end());
    }
    m_pacer.stop();
    m_writing.clear();
    if (m_retried == m_id)
        m_retried.clear();
    m_id.clear();
    // Edits made meanwhile waited behind it: written next.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { CalendarWritePending::retry(); });
    return rest;
}

// Plans the put-back over the files as they are now and writes it, the
// record of it written first. storeSaved: the store keeps the replay
// already (a put-back that waited), so nothing is left to see through.
Attempt attempt(PutBackJournal::Entry entry, bool storeSaved)
{
    const auto events = CalendarEvent::eventStore();
    // Thousands of files, or long ones, are read and planned apart from the
    // window: the record holds the changes alone until then (a crash
    // before any file is written finds nothing to roll back; one after is
    // finished from the changes).
    qsizetype bytes = 0;
    for (const EventFileChange &c : entry.changes)
        bytes += (c.before ? c.before->size() : 0) + (c.after ? c.after->size() : 0);
    if (entry.changes.size() > CalendarFileUndo::AtOnce || bytes > CalendarFileUndo::PlanApartBytes) {
        if (EventStore::FileReader read = events->fileReader()) {
            entry.planned.clear();
            entry.waiting = false;
            // Committed with the replay: the store keeps both or neither.
            const bool saved = std::exchange(entry.saved, true) || storeSaved;
            QString why;
            // Its first file is written on a later turn, once the store's
            // log is on the disk: the Undo's event does not wait for it.
            if (!saved && !PutBackJournal::put(entry, PutBackJournal::Commit::Soon, &why)) {
                entry.saved = false;
                CalendarWritePending::noteToldElsewhere();
                return settle(std::move(entry), QMLocalized("the change could not be saved: %1").arg(why));
            }
            if (saved)
                PutBackJournal::put(entry);
            const bool seeThrough = !entry.saved;
            const QString id = entry.id;
            WritingInSteps::shared().plan(std::move(entry), std::move(read));
            if (seeThrough)
                seeThroughAfterSave(id);
            return Attempt::Writing;
        }
    }
    const PutBackPlan plan = events->planPutBack(entry.changes, entry.toBefore);
    if (!plan.conflict.isEmpty()) {
        refuse(entry.id, entry.toBefore, plan.conflict);
        return Attempt::Refused;
    }
    QString error = plan.unreadable;
    if (error.isEmpty()) {
        entry.planned = plan.files;
        entry.waiting = false;
        entry.saved = entry.saved || storeSaved;
        // Several files are never written without their record. A few are
        // written at once; more apart from the window, from the loop's next
        // round on (WritingInSteps).
        const bool apart = plan.files.size() > CalendarFileUndo::AtOnce;
        EventStore::FilesStep outcome = EventStore::FilesStep::Done;
        // Several files: committed with the replay (the store keeps both or
        // neither) before the first is written.
        const bool now = plan.files.size() > 1 && !entry.saved;
        if (now)
            entry.saved = true;
        QString why;
        if (!PutBackJournal::put(
                entry, now ? PutBackJournal::Commit::Now : PutBackJournal::Commit::WithChange, &why)) {
            entry.saved = false;
            error = QMLocalized("the change could not be saved: %1").arg(why);
            CalendarWritePending::noteToldElsewhere();
        } else if (apart)
            outcome = EventStore::FilesStep::More;
        else if (!plan.files.empty() && !events->beginWriteFiles(plan.files, &error, nullptr))
            outcome = EventStore::FilesStep::Failed;
        else if (!plan.files.empty())
            outcome = events->writeFilesStep(QDeadlineTimer(QDeadlineTimer::Forever), &error);
        if (outcome == EventStore::FilesStep::More) {
            WritingInSteps::shared().start(entry.id, plan.files);
            if (!entry.saved)
                seeThroughAfterSave(entry.id);
            return Attempt::Writing;
        }
        if (outcome == EventStore::FilesStep::Failed && error.isEmpty())
            error = QStringLiteral("The calendar's files could not be written.");
    }
    entry.saved = entry.saved || storeSaved;
    return settle(std::move(entry), error);
}

// Puts back what a put-back cut short by a crash had written: the store
// never kept its replay.
void rollBack(const PutBackJournal::Entry &entry)
{
    const auto events = CalendarEvent::eventStore();
    // Cut short before it was planned (thousands of files, planned apart):
    // what it wrote is taken back the other way.
    if (entry.planned.empty()) {
        QString error;
        if (!events->putFilesBack(entry.changes, !entry.toBefore, &error))
            Log::line(QStringLiteral("calendar: a put-back cut short could not be rolled back: %@"), error);
        return;
    }
    std::vector<EventFileWrite> back;
    for (const EventFileWrite &w : entry.planned) {
        std::optional<QByteArray> now;
        QString error;
        if (!events->readFileText(w.calendar, w.fileName, &now, &error)) {
            Log::line(QStringLiteral("calendar: %@ could not be read to roll it back: %@"), w.fileName,
                      error);
            continue;
        }
        if (now == w.text && w.text != w.expect)
            back.push_back({w.calendar, w.fileName, w.text, w.expect});
        else if (now != w.expect)
            Log::line(QStringLiteral("calendar: %@ changed since the put-back began; left as it is"),
                      w.fileName);
    }
    QString error;
    if (!back.empty() && !events->writeFiles(back, &error))
        Log::line(QStringLiteral("calendar: a put-back cut short could not be rolled back: %@"), error);
}

} // namespace calendar_file_undo

using namespace calendar_file_undo;

CalendarFileUndo::Keeping::~Keeping()
{
    std::vector<EventFileChange> files = m_changes.take();
    StoreUndoLog *log = StoreUndoLog::of(m_store);
    if (files.empty() || !log || !log->isRecording())
        return;
    auto step = std::make_shared<FilesStep>();
    step->files = std::move(files);
    log->recordOutside(std::move(step));
}

QSet<QString> CalendarFileUndo::putBack(const StoreUndoLog::Replay &replay)
{
    // The steps as they were made: each file's text before the first and
    // after the last.
    std::vector<const FilesStep *> inOrder;
    std::vector<std::shared_ptr<const StoreUndoLog::Outside>> steps;
    auto take = [&inOrder, &steps](const std::shared_ptr<const StoreUndoLog::Outside> &o) {
        if (const auto *step = dynamic_cast<const FilesStep *>(o.get())) {
            inOrder.push_back(step);
            steps.push_back(o);
        }
    };
    if (replay.undone)
        std::for_each(replay.outside.rbegin(), replay.outside.rend(), take);
    else
        std::for_each(replay.outside.begin(), replay.outside.end(), take);
    // One step (a delete of thousands) is merged as it is, not copied first.
    std::vector<EventFileChange> files;
    if (inOrder.size() == 1) {
        files = EventFileChanges::merged(inOrder.front()->files);
    } else {
        std::vector<EventFileChange> all;
        for (const FilesStep *step : inOrder)
            all.insert(all.end(), step->files.begin(), step->files.end());
        files = EventFileChanges::merged(all);
    }
    if (files.empty())
        return {};
    QSet<QString> uids;
    uids.reserve(qsizetype(files.size()));
    for (const EventFileChange &c : files)
        for (const QString &uid : c.uids)
            uids.insert(uid);

    // Redo of steps whose Undo was refused: their files never went back,
    // they hold what the steps left and what other programs wrote since.
    // Nothing is written over them; a file another program removed stays
    // removed, and the user is told.
    if (!replay.undone && refusedUndo(steps, false)) {
        QStringList removed;
        const auto events = CalendarEvent::eventStore();
        for (const EventFileChange &c : files) {
            std::optional<QByteArray> now;
            QString error;
            if (c.after && events->readFileText(c.calendar, c.fileName, &now, &error) && !now) {
                const QString title = CalendarWriteRecord::titleIn(c.after);
                removed << (title.isEmpty() ? c.fileName : title);
            }
        }
        if (!removed.isEmpty())
            tell(QMLocalized("Another program had removed “%1” from the calendar; Redo leaves it removed.")
                     .arg(removed.join(QStringLiteral("”, “"))),
                 QMLocalized("The next sync brings the tasks in line with the calendar."));
        return uids;
    }

    // Each file's change by its place (thousands of files: no search of
    // them all per file), made when a write under way or waiting asks.
    QHash<std::pair<QString, QString>, size_t> byPlace;
    const auto sharedWith = [&files, &byPlace](const auto &w) {
        if (byPlace.isEmpty()) {
            byPlace.reserve(qsizetype(files.size()));
            for (size_t i = 0; i < files.size(); ++i)
                byPlace.insert({files[i].calendar, files[i].fileName}, i);
        }
        const auto at = byPlace.constFind({w.calendar, w.fileName});
        return at == byPlace.constEnd() ? files.end() : files.begin() + qsizetype(*at);
    };
    // One being written in steps is finished first: the two never
    // interleave in a file. But one of these very files, still being
    // written (a delete of thousands taken back at once, its Redo taken
    // back), is stopped where it is: the rest of its files are as the step
    // found them, and this put-back is planned over the files as they are.
    std::optional<std::pair<QString, std::vector<EventFileWrite>>> stopped;
    bool stoppedPutBack = false;
    if (const QString writing = WritingInSteps::shared().id(); !writing.isEmpty()) {
        const auto all = PutBackJournal::sharedEntries();
        const auto entry =
            std::find_if(all.begin(), all.end(), [&writing](const auto &e) { return e->id == writing; });
        const auto covered = [&](const auto &list) {
            return std::all_of(list.begin(), list.end(),
                               [&](const auto &w) { return sharedWith(w) != files.end(); });
        };
        // A change's own files: taken back by Undo alone (what it did not
        // write is left out of the put-back below).
        const bool change =
            entry != all.end() && (*entry)->write && replay.undone && covered((*entry)->planned);
        stoppedPutBack = entry != all.end() && !(*entry)->write && covered((*entry)->changes);
        if (change || stoppedPutBack)
            if (auto rest = WritingInSteps::shared().stopWriting(stoppedPutBack))
                stopped.emplace(writing, std::move(*rest));
        stoppedPutBack = stoppedPutBack && stopped;
    }
    WritingInSteps::shared().finishCurrent();
    // A put-back stopped part way is this one's to finish.
    if (stoppedPutBack)
        PutBackJournal::remove(stopped->first);

    // A change of these files that still waits to be written belongs to
    // the steps put back: the put-back takes its place. A file it did not
    // write yet is as the step found it: Undo leaves it so (nothing of
    // another program's is seen in it).
    const auto events = CalendarEvent::eventStore();
    for (const auto &held : PutBackJournal::sharedEntries()) {
        const PutBackJournal::Entry &waiting = *held;
        if (!waiting.write)
            continue;
        // The one stopped: what it did not write needs no reading.
        QSet<std::pair<QString, QString>> unwritten;
        if (stopped && stopped->first == waiting.id)
            for (const EventFileWrite &w : stopped->second)
                unwritten.insert({w.calendar, w.fileName});
        bool shared = false;
        for (const EventFileWrite &w : waiting.planned) {
            const auto c = sharedWith(w);
            if (c == files.end())
                continue;
            shared = true;
            if (!replay.undone || w.expect == w.text)
                continue;
            if (stopped && stopped->first == waiting.id) {
                if (unwritten.contains({w.calendar, w.fileName}))
                    c->after = w.expect;
                continue;
            }
            std::optional<QByteArray> now;
            QString error;
            if (events->readFileText(w.calendar, w.fileName, &now, &error) && now == w.expect)
                c->after = now;
        }
        if (shared)
            PutBackJournal::remove(waiting.id);
    }

    PutBackJournal::Entry entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.run = PutBackJournal::thisRun();
    entry.toBefore = replay.undone;
    entry.changes = std::move(files);
    // An earlier put-back still waiting goes first; while it waits, this one
    // waits behind it (they may share files).
    if (!finishWaiting() || PutBackJournal::isUnrecorded()) {
        entry.waiting = true;
        PutBackJournal::put(entry);
        seeThroughAfterSave(entry.id);
        return uids;
    }
    const bool undone = entry.toBefore;
    if (attempt(std::move(entry), false) == Attempt::Refused && undone)
        refusedUndo(steps, true);
    return uids;
}

bool CalendarFileUndo::finishWaiting()
{
    std::vector<PutBackJournal::Entry> all = PutBackJournal::entries();
    if (all.empty())
        return true;
    // Being written in steps: the others wait behind it, and follow it.
    if (!WritingInSteps::shared().id().isEmpty())
        return false;
    if (!calendarReachable())
        return false;
    bool allDone = true;
    for (PutBackJournal::Entry &entry : all) {
        const bool earlierRun = entry.run != PutBackJournal::thisRun();
        if (entry.write) {
            // A change's own files: one of this run being written now is
            // left to its writer; one waiting, or cut short by a crash, is
            // written as planned.
            if (!earlierRun && !entry.waiting)
                continue;
            // One a task's mark waits for is written with that mark, a
            // step at a time.
            if (std::any_of(entry.tasks.begin(), entry.tasks.end(), [&entry](const QString &task) {
                    return CalendarWritePending::waitsFor(task, entry.id);
                }))
                continue;
            if (const auto outcome = CalendarWriteRecord::writeWaiting(entry);
                outcome == CalendarWriteRecord::Outcome::Waiting ||
                outcome == CalendarWriteRecord::Outcome::Writing) {
                allDone = false;
                break;
            }
            continue;
        }
        if (earlierRun && !entry.saved) {
            // Cut short by a crash (or left waiting by one) before the store
            // saved: finished when the store kept the replay, else rolled back.
            if (!storeAgrees(entry.storeAfter)) {
                Log::line(QStringLiteral("calendar: a put-back cut short is rolled back"));
                rollBack(entry);
                PutBackJournal::remove(entry.id);
                continue;
            }
            entry.saved = true;
        }
        entry.run = PutBackJournal::thisRun();
        // One of this run not yet seen through waits for the store's save.
        if (!earlierRun && !entry.waiting)
            continue;
        if (const Attempt a = attempt(entry, true); a == Attempt::Waiting || a == Attempt::Writing) {
            allDone = false;
            break; // the ones after it wait behind it
        }
    }
    return allDone;
}

QSet<QString> CalendarFileUndo::waitingUids()
{
    QSet<QString> out;
    for (const auto &held : PutBackJournal::sharedEntries()) {
        const PutBackJournal::Entry &entry = *held;
        // One written by this run only waits for the store's save (unless
        // its files are still being written).
        if (!entry.waiting && entry.run == PutBackJournal::thisRun() &&
            !WritingInSteps::shared().isWritingOf(entry.id))
            continue;
        for (const EventFileChange &c : entry.changes)
            for (const QString &uid : c.uids)
                out.insert(uid);
    }
    return out;
}

bool CalendarFileUndo::isWriting()
{
    return !WritingInSteps::shared().id().isEmpty() || WritingInSteps::shared().hasLater();
}

void CalendarFileUndo::finishWriting()
{
    WritingInSteps::shared().finishNow();
}

void CalendarFileUndo::makeWayForWrite()
{
    WritingInSteps &writing = WritingInSteps::shared();
    const QString id = writing.id();
    if (id.isEmpty())
        return;
    const auto all = PutBackJournal::sharedEntries();
    if (std::any_of(all.begin(), all.end(), [&id](const auto &e) { return e->id == id && e->write; }))
        writing.stopForLater();
    writing.finishCurrent();
}

void CalendarFileUndo::writeApart(const QString &id, std::vector<EventFileWrite> files)
{
    // Those stopped for later stay behind it.
    WritingInSteps::shared().finishCurrent();
    WritingInSteps::shared().start(id, std::move(files));
}
