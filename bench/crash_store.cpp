// Crash test: a child process saves in a loop and is killed with SIGKILL at a
// random moment; the store must then open, pass PRAGMA integrity_check and
// hold every save the child had reported as successful.
//
// Then the same with the app's search rows: a child imports contacts into
// companies in parts as a large import does (their rows held back), or
// writes a new store file after its file was cut to 0 bytes, and is killed
// at a random moment; the next launch (the app's store stack, with its
// repair of the search rows waited for) must hold every contact the child
// had reported saved, and every record exactly the search rows its texts
// give: none missing, none stale.
//   crash_store [rounds]               (default 20, each kind)
//   crash_store --child <path>         (the saving child)
//   crash_store --import-child <dir>   (the importing child; dir: its data home)
//   crash_store --new-file-child <dir> (the child writing new store files)

#include "../tests/support/SearchRowsInFile.h"
#include "notes_search/SearchIndex.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/DBWorker.h"
#include "store/DidSaveHandling.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityTask.h"
#include "store/SearchRowsRepair.h"
#include "store/StoreHooks.h"
#include "store/StoreSchema.h"
#include "store/StoreStacks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <random>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

namespace
{
int child(const QString &path)
{
    ObjectStore store(StoreSchema::schema());
    if (StoreError err = store.open(path); err.failed()) {
        std::fprintf(stderr, "child: %s\n", qPrintable(err.message));
        return 2;
    }
    EntityNote *counter =
        store.all<EntityNote>().empty() ? store.create<EntityNote>() : store.all<EntityNote>()[0];
    int next = counter->detail().toInt();
    for (;;) {
        ++next;
        auto *t = store.create<EntityTask>();
        t->setTitle(QString::number(next));
        t->setDetails(QString(200, QLatin1Char('x')));
        counter->setDetail(QString::number(next));
        // Rewrite a few older tasks so saves touch existing pages too.
        const auto &all = store.records(EntityTask::EntityIndex);
        if (all.size() > 3)
            static_cast<EntityTask *>(all[size_t(next) % all.size()])
                ->setPriority(taskPriorityFromNumber(next % 4));
        if (StoreError err = store.save(); err.failed()) {
            std::fprintf(stderr, "child: %s\n", qPrintable(err.message));
            return 3;
        }
        std::printf("%d\n", next); // acknowledged: this save returned success
        std::fflush(stdout);
    }
}

// --- the search rows' kill rounds

// The app's store stack over the data home `dir`, with the search index.
ObjectStore *appStore(const QString &dir)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir));
    StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
    StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    return StoreStacks::userStore();
}

// Contacts into ten companies, five parts at a time under one hold of
// their rows, each part saved; prints the contacts saved so far.
int importChild(const QString &dir)
{
    ObjectStore *store = appStore(dir);
    if (!store)
        return 2;
    int next = int(store->all<EntityContacts>().size());
    std::vector<EntityCompany *> companies;
    for (int i = 0; i < 10; ++i) {
        const QString title = QStringLiteral("Company %1").arg(i);
        EntityCompany *c = EntityCompany::name(title);
        if (!c) {
            c = store->create<EntityCompany>();
            c->setTitle(title);
        }
        companies.push_back(c);
    }
    for (;;) {
        DidSaveHandling::UpdatesHeld held(store);
        for (int part = 0; part < 5; ++part) {
            for (int i = 0; i < 40; ++i, ++next) {
                auto *c = store->create<EntityContacts>();
                c->setFirstName(QStringLiteral("Given%1").arg(next));
                c->setLastName(QStringLiteral("Family%1").arg(next));
                c->setCompany(companies[size_t(next) % companies.size()]);
            }
            if (StoreError err = DBWorker::saveContext(); err.failed()) {
                std::fprintf(stderr, "import child: %s\n", qPrintable(err.message));
                return 3;
            }
            std::printf("%d\n", next); // acknowledged: these contacts are saved
            std::fflush(stdout);
        }
    }
}

// Cuts the store file to 0 bytes in place and writes a new store file, over
// and over; prints the contacts held each time the new file is written.
int newFileChild(const QString &dir)
{
    ObjectStore *store = appStore(dir);
    if (!store)
        return 2;
    if (store->all<EntityContacts>().empty()) {
        auto *acme = store->create<EntityCompany>();
        acme->setTitle(QStringLiteral("Acme"));
        for (int i = 0; i < 2000; ++i) {
            auto *c = store->create<EntityContacts>();
            c->setFirstName(QStringLiteral("Given%1").arg(i));
            c->setLastName(QStringLiteral("Family%1").arg(i));
            c->setCompany(acme);
        }
        if (DBWorker::saveContext().failed())
            return 3;
    }
    std::printf("%d\n", int(store->all<EntityContacts>().size()));
    std::fflush(stdout);
    for (;;) {
        ::truncate(QFile::encodeName(store->path()).constData(), 0);
        DBWorker::checkStoreFile();
        if (StoreError err = DBWorker::writeNewStoreFile(); err.failed()) {
            std::fprintf(stderr, "new file child: %s\n", qPrintable(err.message));
            return 3;
        }
        std::printf("%d\n", int(store->all<EntityContacts>().size()));
        std::fflush(stdout);
        // A while on the new file: a kill lands there too, not only mid-write.
        QThread::msleep(50 + std::rand() % 150);
    }
}

// The text as an SQL string literal.
QByteArray sqlQuoted(const QString &text)
{
    return "'" + text.toUtf8().replace("'", "''") + "'";
}

// One launch after a kill: the store opened as the app does, its repair
// waited for; "" or what is wrong. `contacts` is the count acknowledged.
QString checkLaunch(const QString &dir, int contacts, bool *setAside)
{
    StoreStacks::closeAll();
    ObjectStore *store = appStore(dir);
    if (!store)
        return QStringLiteral("the store did not open");
    *setAside = !store->setAsideAtOpen().isEmpty();
    QElapsedTimer waited;
    waited.start();
    while (SearchRowsRepair::running(store) && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (SearchRowsRepair::running(store))
        return QStringLiteral("the repair did not end");
    if (*setAside)
        return {}; // told, everything moved aside unchanged: a new store
    if (int(store->all<EntityContacts>().size()) < contacts)
        return QStringLiteral("%1 contacts acknowledged, %2 stored")
            .arg(contacts)
            .arg(store->all<EntityContacts>().size());
    if (!SearchRowsRepair::owed(store).isEmpty())
        return QStringLiteral("rows still owed");
    // The rows as a rebuild from the records gives them, in a copy.
    const QString path = store->path();
    const QString copy = dir + QStringLiteral("/reference.sqlite");
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(copy + suffix);
    store->logSynced(true);
    // One consistent snapshot: the file and its log copied one after the
    // other can fall on either side of a checkpoint.
    {
        sqlite3 *db = nullptr;
        const QByteArray into = "VACUUM INTO " + sqlQuoted(copy);
        const bool copied = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                                            nullptr) == SQLITE_OK &&
                            sqlite3_exec(db, into.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        if (!copied)
            return QStringLiteral("the reference copy could not be made: %1").arg(why);
    }
    {
        ObjectStore reference(StoreSchema::schema());
        if (const StoreError err = reference.open(copy); err.failed())
            return QStringLiteral("the reference copy did not open: %1").arg(err.message);
        StoreSchema::rebuildSearchRows(reference);
        if (reference.save().failed())
            return QStringLiteral("the reference copy could not be saved");
    }
    const QMap<QString, QStringList> rows = searchRowsInFile(path);
    const QMap<QString, QStringList> expected = searchRowsInFile(copy);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (rows.value(it.key()) != it.value())
            return QStringLiteral("the rows of %1 are [%2], not [%3]")
                .arg(it.key(), rows.value(it.key()).join(QStringLiteral(", ")),
                     it.value().join(QStringLiteral(", ")));
    if (rows.size() != expected.size())
        return QStringLiteral("%1 records have rows, %2 should").arg(rows.size()).arg(expected.size());
    return {};
}

// Kill rounds of one child kind over one data home; false on a failure.
bool searchRowRounds(const char *kind, const char *childFlag, int rounds, std::mt19937 &rng)
{
    QTemporaryDir home;
    int acked = 0, asides = 0;
    for (int round = 1; round <= rounds; ++round) {
        StoreStacks::closeAll();
        QProcess proc;
        proc.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(childFlag), home.path()});
        if (!proc.waitForStarted())
            qFatal("cannot start the child");
        QThread::msleep(200 + rng() % 1500);
        ::kill(pid_t(proc.processId()), SIGKILL);
        proc.waitForFinished();
        int lastAcked = 0;
        for (const QByteArray &l : proc.readAllStandardOutput().split('\n'))
            if (!l.isEmpty())
                lastAcked = std::max(lastAcked, l.toInt());
        if (const QByteArray err = proc.readAllStandardError(); !err.isEmpty())
            std::fprintf(stderr, "%s", err.constData());
        acked = std::max(acked, lastAcked);
        bool setAside = false;
        const QString wrong = checkLaunch(home.path(), acked, &setAside);
        if (!wrong.isEmpty()) {
            std::printf("%s round %d: FAILED: %s\n", kind, round, qPrintable(wrong));
            return false;
        }
        if (setAside) {
            // Killed between the cut and the new file: the launch said so
            // and began anew; the next rounds count from there.
            ++asides;
            acked = 0;
        }
        std::printf("%s round %d: ok (%d contacts acknowledged%s)\n", kind, round, acked,
                    setAside ? ", the unusable file set aside and told" : "");
        std::fflush(stdout);
    }
    StoreStacks::closeAll();
    std::printf("%s: %d rounds, %d set aside\n", kind, rounds, asides);
    return true;
}

bool integrityOk(const QString &path)
{
    sqlite3 *db = nullptr;
    bool ok = false;
    // Read-write, as the store's next open reads it: a child killed during
    // its first open leaves a 0-byte file beside a log a reader alone
    // cannot take up.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            ok = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) == "ok";
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ok;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && QByteArray(argv[1]) == "--import-child")
        return importChild(QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && QByteArray(argv[1]) == "--new-file-child")
        return newFileChild(QString::fromLocal8Bit(argv[2]));
    const int rounds = argc >= 2 ? atoi(argv[1]) : 20;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/crash.sqlite");
    std::mt19937 rng(std::random_device{}());
    int lastAcked = 0;
    for (int round = 1; round <= rounds; ++round) {
        QProcess proc;
        proc.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), path});
        if (!proc.waitForStarted())
            qFatal("cannot start the child");
        QThread::msleep(50 + rng() % 400);
        ::kill(pid_t(proc.processId()), SIGKILL);
        proc.waitForFinished();
        const QList<QByteArray> lines = proc.readAllStandardOutput().split('\n');
        for (const QByteArray &l : lines)
            if (!l.isEmpty())
                lastAcked = std::max(lastAcked, l.toInt());
        const QByteArray err = proc.readAllStandardError();
        if (!err.isEmpty())
            std::fprintf(stderr, "%s", err.constData());

        if (!QFileInfo::exists(path) && lastAcked == 0) {
            // Killed before it made the store (a loaded machine starts it slowly).
            std::printf("round %d: ok (killed before the store was made)\n", round);
            continue;
        }
        if (!integrityOk(path)) {
            std::printf("round %d: FAILED integrity_check\n", round);
            return 1;
        }
        ObjectStore store(StoreSchema::schema());
        if (StoreError e = store.open(path); e.failed()) {
            std::printf("round %d: FAILED to open: %s\n", round, qPrintable(e.message));
            return 1;
        }
        QSet<int> titles;
        for (EntityTask *t : store.all<EntityTask>())
            titles.insert(t->title().toInt());
        for (int n = 1; n <= lastAcked; ++n)
            if (!titles.contains(n)) {
                std::printf("round %d: FAILED: acknowledged save %d is missing\n", round, n);
                return 1;
            }
        const int counter =
            store.all<EntityNote>().empty() ? 0 : store.all<EntityNote>()[0]->detail().toInt();
        if (counter < lastAcked) {
            std::printf("round %d: FAILED: counter %d behind acknowledged %d\n", round, counter, lastAcked);
            return 1;
        }
        std::printf("round %d: ok (%d saves acknowledged so far, %lld tasks stored)\n", round, lastAcked,
                    qint64(titles.size()));
        std::fflush(stdout);
    }
    if (!searchRowRounds("import", "--import-child", rounds, rng) ||
        !searchRowRounds("new store file", "--new-file-child", rounds, rng))
        return 1;
    std::printf("crash test passed\n");
    return 0;
}
