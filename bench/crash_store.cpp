// Crash test: a child process saves in a loop and is killed with SIGKILL at a
// random moment; the store must then open, pass PRAGMA integrity_check and
// hold every save the child had reported as successful.
//   crash_store [rounds]          (default 20)
//   crash_store --child <path>    (the saving child)

#include "platform/objectstore/ObjectStore.h"
#include "store/EntityNote.h"
#include "store/EntityTask.h"
#include "store/StoreSchema.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <random>
#include <signal.h>
#include <sqlite3.h>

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
            static_cast<EntityTask *>(all[size_t(next) % all.size()])->setPriority(taskPriorityFromNumber(next % 4));
        if (StoreError err = store.save(); err.failed()) {
            std::fprintf(stderr, "child: %s\n", qPrintable(err.message));
            return 3;
        }
        std::printf("%d\n", next); // acknowledged: this save returned success
        std::fflush(stdout);
    }
}

bool integrityOk(const QString &path)
{
    sqlite3 *db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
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
    std::printf("crash test passed\n");
    return 0;
}
