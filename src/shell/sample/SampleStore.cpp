/*
 * Puts a fresh sample database and its photos in place and moves the sample's dates close to
 * today. The date steps change the records that DBWorker hands out, so the restored sample has to
 * be the store it serves by then. localiseSampleTimes belongs before makeCorectSmpleDates, because
 * the shift counts local calendar days and the save happens at the end of the latter.
 */
#include "shell/sample/SampleStore.h"

#include "model/QMDate.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/PrivateFiles.h"
#include "store/DBWorker.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/IcloudManager.h"
#include "store/StoreStacks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The generated resource lives in a static library: pull it in (outside any
// namespace, as the resource's initialiser is a global function).
static int initSampleStoreResource()
{
    Q_INIT_RESOURCE(sample_store);
    return 1;
}

namespace
{
void initResources()
{
    // A static local is initialised once, however often this is called, so each method that reads
    // the resource can call it first.
    static const int done = initSampleStoreResource();
    Q_UNUSED(done);
}

void logCopyFailure(const QString &why)
{
    Log::line(QStringLiteral("Failed to create writable database file with message '%@'."), why);
}
} // namespace

QString SampleStore::bundledStorePath()
{
    initResources();
    return resourceFolder + QStringLiteral("/Model11.sqlite");
}

QStringList SampleStore::bundledPhotoNames()
{
    initResources();
    return QDir(resourceFolder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

bool SampleStore::restoreDatabase()
{
    const QString source = bundledStorePath();
    if (!QFileInfo::exists(source)) {
        logCopyFailure(QStringLiteral("The sample store is missing from the application."));
        return false;
    }
    // An open store replaces its own file. Swapping the file beneath a live SQLite connection
    // could leave the connection working on mismatched data.
    if (ObjectStore *open = StoreStacks::openSampleStore()) {
        if (StoreError err = open->replaceStoreFile(source); err.failed()) {
            logCopyFailure(err.message);
            return false;
        }
        return true;
    }
    // Not open yet: put the fresh copy in place first, so a damaged file
    // left from an earlier run is never opened.
    const QString target = StoreStacks::sampleStorePath();
    QDir().mkpath(QFileInfo(target).path());
    // The empty suffix is the database itself. The other two belong to the old database and must
    // go with it, or SQLite could apply an old log to the new copy.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(target + suffix);
    // QFile::copy does not overwrite, so a target that could not be removed above is a failure as
    // well.
    if (QFileInfo::exists(target) || !QFile::copy(source, target)) {
        logCopyFailure(
            QStringLiteral("The file “%1” could not be replaced.").arg(QDir::toNativeSeparators(target)));
        return false;
    }
    // The user's alone, whatever the umask (the bundled copy reads as read-only).
    QFile::setPermissions(target, PrivateFiles::kFileMode);
    // The copied file alone is not success: sampleStore must also return a store.
    return StoreStacks::sampleStore() != nullptr;
}

bool SampleStore::imageExist(const QString &name)
{
    // When the folder cannot be listed the photo counts as missing. copySampleImages then tries to
    // copy it, and QFile::copy still refuses to replace an existing file.
    const auto files = IcloudManager::listImageURL();
    if (!files)
        return false;
    for (const QString &path : *files)
        if (QFileInfo(path).fileName() == name)
            return true;
    return false;
}

void SampleStore::copySampleImages()
{
    const QString folder = IcloudManager::imageUrl();
    QDir().mkpath(folder);
    for (const QString &name : bundledPhotoNames()) {
        if (imageExist(name))
            continue;
        const QString target = folder + QLatin1Char('/') + name;
        QFile source(resourceFolder + QLatin1Char('/') + name);
        // A photo that fails is logged and skipped, so the remaining ones are still copied.
        if (!source.copy(target)) {
            Log::line(QStringLiteral("%@"), source.errorString());
            continue;
        }
        QFile::setPermissions(target, PrivateFiles::kFileMode);
    }
}

// With a reference on 1 March and now on 10 March the distance is 9, so the shift is 8 and the
// reference lands on 9 March, yesterday. A reference of yesterday, today or later gives 0, so
// dates never move backwards.
int SampleStore::dateShift(const QDateTime &reference, const QDateTime &now)
{
    const QDate from = reference.toLocalTime().date();
    const QDate today = QMDate::getStartOfDay(now).date();
    return int(std::max<qint64>(0, from.daysTo(today) - 1));
}

QDateTime SampleStore::shifted(const QDateTime &date, int days)
{
    // In local time, so 09:30 stays 09:30 when a daylight-saving change lies
    // between the old and the new day.
    return date.toLocalTime().addDays(days);
}

QDateTime SampleStore::localised(const QDateTime &utcWallClock)
{
    if (!utcWallClock.isValid())
        return utcWallClock;
    const QDateTime utc = utcWallClock.toUTC();
    // The UTC clock reading is relabelled as local time, which changes the instant: at UTC+2,
    // 09:30 UTC becomes 09:30 local, which is 07:30 UTC. A second pass would move it again, to
    // 07:30 local, so this must run once per fresh copy.
    return QDateTime(utc.date(), utc.time(), Qt::LocalTime);
}

void SampleStore::localiseSampleTimes()
{
    using TA = EntityTask::Attr;
    using PA = EntityProject::Attr;
    for (EntityTask *task : DBWorker::allTasks()) {
        for (int attr : {int(TA::startDate), int(TA::dueDate), int(TA::alert), int(TA::secondAlert),
                         int(TA::endRepeat), int(TA::expirationDate)}) {
            if (const QDateTime d = task->date(attr); d.isValid())
                task->setDate(attr, localised(d));
        }
    }
    for (EntityProject *project : DBWorker::allProjects()) {
        for (int attr : {int(PA::startDate), int(PA::dueDate), int(PA::expirationDate)}) {
            if (const QDateTime d = project->date(attr); d.isValid())
                project->setDate(attr, localised(d));
        }
    }
}

void SampleStore::makeCorectSmpleDates()
{
    QDateTime reference;
    // Takes the first task that has a start date, so the reference is the earliest start only as
    // far as getSampleNotDoneTask returns the tasks in that order.
    for (EntityTask *task : DBWorker::getSampleNotDoneTask()) {
        if (task->startDate().isValid()) {
            reference = task->startDate();
            break;
        }
    }
    // Without an open task that has a start date there is nothing to measure from, so no date
    // moves and the save below is not reached.
    if (!reference.isValid())
        return;
    // One shift is worked out before any record changes and used for tasks and projects alike,
    // which keeps the days between them as they were.
    const int shift = dateShift(reference, Clock::now());
    if (shift >= 1) {
        for (EntityTask *task : DBWorker::allTasks()) {
            if (const QDateTime d = task->startDate(); d.isValid())
                task->setStartDate(shifted(d, shift));
            if (const QDateTime d = task->dueDate(); d.isValid())
                task->setDueDate(shifted(d, shift));
        }
        for (EntityProject *project : DBWorker::allProjects()) {
            if (const QDateTime d = project->startDate(); d.isValid())
                project->setStartDate(shifted(d, shift));
            if (const QDateTime d = project->dueDate(); d.isValid())
                project->setDueDate(shifted(d, shift));
        }
    }
    // The save also runs when the shift is 0, so times changed earlier by localiseSampleTimes are
    // stored too.
    DBWorker::saveContextAndGoOn();
}
