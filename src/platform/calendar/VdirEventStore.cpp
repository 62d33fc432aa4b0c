#include "platform/calendar/VdirEventStore.h"
#include "platform/calendar/IcalZones.h"

#include "platform/HeapPolicy.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/EventFileWriter.h"
#include "platform/calendar/IcalEventEditor.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <utility>

namespace
{
constexpr int WindowsKept = 4;
constexpr qint64 SmallFileSize = 64 * 1024;

// Lets go of a file's data on another thread: freeing the events of a file
// of tens of thousands held the window for milliseconds. What others still
// hold stays with them.
template <typename T> void releaseBeside(T &&value)
{
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool; // outlives every store
        p->setMaxThreadCount(1);
        return p;
    }();
    // Moved in, so the pool's task holds the only reference: a copy left
    // here would free it on this thread whenever the task ran first.
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    pool->start([held = std::move(held)]() mutable { held.reset(); });
}

// Whether two parses hold the same UIDs, in order (without lists of them).
bool sameUids(const IcalEventFile *a, const IcalEventFile *b)
{
    const qsizetype count = a ? a->uidCount() : 0;
    if (count != (b ? b->uidCount() : 0))
        return false;
    for (qsizetype i = 0; i < count; ++i)
        if (a->uidAt(i) != b->uidAt(i))
            return false;
    return true;
}

// A source path from the settings: relative, inside the root.
std::optional<QString> cleanSourcePath(const QString &path)
{
    if (QDir::isAbsolutePath(path))
        return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    if (clean == QLatin1String("."))
        return QString();
    if (clean.isEmpty())
        return QString();
    if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
        return std::nullopt;
    return clean;
}

std::optional<QColor> parseColor(const QString &text)
{
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('#')) || (t.size() != 7 && t.size() != 9))
        return std::nullopt;
    bool ok = true;
    const uint value = t.mid(1).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    if (t.size() == 7)
        return QColor((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
    return QColor((value >> 24) & 0xff, (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

// The calendar folders last listed under each root, kept across launches:
// a root that cannot be listed at launch (its permissions, no file
// descriptor left) is never taken for one without calendars.
const QString ListedKey = QStringLiteral("calendarFoldersListed");
const QString FileGone = QStringLiteral("The event's file is gone.");

QVariantList rememberedListing(const QString &root)
{
    return UserDefaults::standard().dictionaryForKey(ListedKey).value(root).toList();
}

void rememberListing(const QString &root, const QVariantList &listing)
{
    UserDefaults &defaults = UserDefaults::standard();
    QVariantMap all = defaults.dictionaryForKey(ListedKey);
    if (all.value(root).toList() == listing)
        return;
    if (listing.isEmpty())
        all.remove(root);
    else
        all.insert(root, listing);
    defaults.setValue(ListedKey, all);
    defaults.synchronize();
}

// The settings file's object last read well under each root (its JSON
// text), kept across launches: a file that cannot be read at launch is
// never taken for one without keys.
const QString SettingsReadKey = QStringLiteral("calendarSettingsRead");

std::optional<SystemCalendarSettings> rememberedSettings(const QString &root)
{
    const QVariant text = UserDefaults::standard().dictionaryForKey(SettingsReadKey).value(root);
    if (!text.isValid())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toString().toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    SystemCalendarSettings settings = SystemCalendarSettings::fromObject(doc.object());
    settings.fileState = doc.object().isEmpty() ? SystemCalendarSettings::FileState::Missing
                                                : SystemCalendarSettings::FileState::Read;
    return settings;
}

void rememberSettings(const QString &root, const QJsonObject &object)
{
    UserDefaults &defaults = UserDefaults::standard();
    QVariantMap all = defaults.dictionaryForKey(SettingsReadKey);
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (all.contains(root) && all.value(root).toString() == text)
        return;
    all.insert(root, text);
    defaults.setValue(SettingsReadKey, all);
    defaults.synchronize();
}

CalendarAuthorization derivedAuthorization(const QString &root, VdirFileSystem *files)
{
    bool missing = false;
    if (!files->stat(root, &missing))
        return missing ? CalendarAuthorization::NotDetermined : CalendarAuthorization::Denied;
    QString error;
    if (!files->list(root, &error))
        return CalendarAuthorization::Denied;
    return CalendarAuthorization::Authorized;
}
// A file's text, none for a file not there; false only when it cannot be read.
bool readIfThere(VdirFileSystem &files, const QString &path, std::optional<QByteArray> *text,
                 QString &message)
{
    bool missing = false;
    text->reset();
    if (files.stat(path, &missing)) {
        VdirFileSystem::FileStat st;
        *text = files.read(path, VdirEventStore::MaxFileSize, &st, &message);
        return text->has_value();
    }
    if (!missing) {
        message = QStringLiteral("Cannot read %1.").arg(path);
        return false;
    }
    return true;
}

// The bytes kept beside a file's parse: free where the parse's own text
// shares them (CR LF line ends, as most writers leave them), else those of
// a file of a few events only; a calendar of thousands in one file is read
// again to plan its removal.
std::optional<QByteArray> keptBytes(const QByteArray &bytes, const IcalEventFile &parsed)
{
    constexpr qsizetype KeptUpTo = 64 * 1024;
    if (bytes.size() <= KeptUpTo || parsed.readText().isSharedWith(bytes))
        return bytes;
    return std::nullopt;
}

} // namespace

VdirEventStore::VdirEventStore(const QString &root, VdirFileSystem *files,
                               std::unique_ptr<VdirFolderWatch> watch)
    : m_root(root), m_files(files), m_watch(std::move(watch))
{
}

// A write in steps and its writer: the files in order, where each goes,
// and what the writer did of them, handed over under the lock.
struct VdirEventStore::FilesWriting {
    // What one file became: written (its stat and tree, or removed), or
    // left as it was since it held its text already.
    struct Written {
        size_t index = 0;
        bool changed = false;
        VdirFileSystem::FileStat stat;
        std::shared_ptr<const IcalEventFile> parsed;
    };
    std::vector<EventFileWrite> files;
    std::vector<QString> paths;
    std::function<void()> progressed;
    QSemaphore done; // released once the writer is done
    // Released once the writer has left its files (before the folders'
    // sync): what stopWriteFiles waits for.
    QSemaphore left;
    QMutex mutex;
    // Under the lock: what the writer wrote, not yet handed over; whether
    // it is done, and how; whether a step waits to be told of more.
    std::vector<Written> written;
    bool ended = false;
    bool ok = true;
    QString error;
    bool awaited = false;
    // The store's own: handed over, not yet taken in; all taken in; how
    // many files, from the first, were taken in.
    std::deque<Written> taking;
    bool over = false;
    size_t seenTo = 0;
    // Asked to stop before its next file (stopWriteFiles).
    std::atomic<bool> stop = false;

    // Tells the store's thread, once, that there is more to follow.
    void tell()
    {
        awaited = false;
        if (QCoreApplication *app = QCoreApplication::instance(); app && progressed)
            QMetaObject::invokeMethod(app, progressed, Qt::QueuedConnection);
    }
};

VdirEventStore::~VdirEventStore()
{
    if (m_lastChunk)
        m_lastChunk->waitUntil(QDeadlineTimer(QDeadlineTimer::Forever));
    for (const auto &writing : {m_filesWriting, m_stoppedWriting}) {
        if (writing) {
            writing->done.acquire();
            writing->done.release();
        }
    }
}

QString VdirEventStore::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/calendars");
}

QColor VdirEventStore::colorForIdentifier(const QString &identifier)
{
    // FNV-1a: the same colour on every run (qHash is seeded per process).
    quint32 hash = 2166136261u;
    for (char c : identifier.toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return QColor::fromHsv(int(hash % 360), 150, 210);
}

SystemCalendarSettings VdirEventStore::currentSettings() const
{
    using State = SystemCalendarSettings::FileState;
    SystemCalendarSettings read = SystemCalendarSettings::read(m_root);
    const QString path = QDir(m_root).filePath(SystemCalendarSettings::fileName());
    // Gone after the calendars were listed by it: most likely being written
    // anew (a file-sync tool, an editor); held as one cut short is.
    const bool gone = read.fileState == State::Missing && m_settingsFileRead && !m_calendars.isEmpty();
    if ((read.fileState == State::Unreadable || gone) && rootIsThere()) {
        if (!m_goodSettings)
            m_goodSettings = rememberedSettings(m_root);
        if (m_settingsHeld == SettingsHeld::No)
            Log::line(
                "calendar: the calendar settings %@ cannot be read (%@): the calendars are kept as they were",
                path, gone ? QStringLiteral("it is gone") : read.readError);
        m_settingsHeld = m_goodSettings ? SettingsHeld::LastGood : SettingsHeld::Unknown;
        return m_goodSettings ? *m_goodSettings : read;
    }
    if (m_settingsHeld != SettingsHeld::No)
        Log::line("calendar: the calendar settings %@ are read again", path);
    m_settingsHeld = SettingsHeld::No;
    m_settingsFileRead = read.fileState == State::Read;
    rememberSettings(m_root, read.object);
    m_goodSettings = std::move(read);
    return *m_goodSettings;
}

QString VdirEventStore::unreadableSettings() const
{
    return m_settingsHeld == SettingsHeld::No ? QString()
                                              : QDir(m_root).filePath(SystemCalendarSettings::fileName());
}

CalendarAuthorization VdirEventStore::authorizationStatus() const
{
    const SystemCalendarSettings settings = currentSettings();
    if (settings.authorization)
        return *settings.authorization;
    const CalendarAuthorization derived = derivedAuthorization(m_root, m_files);
    // A root listed before that cannot be listed now (its permissions, no
    // file descriptor left) keeps its calendars, unreadable for now; so
    // does one never listed whose calendars the app's records name.
    if (derived == CalendarAuthorization::Denied && rootIsThere() &&
        (!m_calendars.isEmpty() || !lastKnownCalendars().isEmpty()))
        return CalendarAuthorization::Authorized;
    return derived;
}

QList<SystemCalendar> VdirEventStore::lastKnownCalendars() const
{
    QList<SystemCalendar> out;
    for (const QVariant &v : rememberedListing(m_root)) {
        const QVariantMap c = v.toMap();
        SystemCalendar calendar;
        calendar.identifier = c.value(QStringLiteral("identifier")).toString();
        calendar.sourceIdentifier = c.value(QStringLiteral("source")).toString();
        calendar.title = c.value(QStringLiteral("title")).toString();
        calendar.color = QColor(c.value(QStringLiteral("color")).toString());
        out << calendar;
    }
    if (out.isEmpty() && m_named)
        out = m_named();
    return out;
}

bool VdirEventStore::rootIsThere() const
{
    bool missing = false;
    return m_files->stat(m_root, &missing).has_value();
}

void VdirEventStore::requestAccess(std::function<void(bool granted)> answer)
{
    const QString root = m_root;
    VdirFileSystem *files = m_files;
    QObject *context = QCoreApplication::instance();
    QMetaObject::invokeMethod(
        context,
        [root, files, answer]() {
            const SystemCalendarSettings settings = SystemCalendarSettings::read(root);
            const CalendarAuthorization status =
                settings.authorization ? *settings.authorization : derivedAuthorization(root, files);
            bool granted = status == CalendarAuthorization::Authorized;
            if (status == CalendarAuthorization::NotDetermined) {
                granted = settings.requestGrants;
                QString error;
                if (granted) {
                    if (!files->makeDirectory(root, &error))
                        Log::line("calendar access: %@", error);
                    if (settings.authorization &&
                        !SystemCalendarSettings::writeKey(root, QStringLiteral("authorization"),
                                                          QStringLiteral("authorized"), &error))
                        Log::line("calendar access: %@", error);
                } else if (!SystemCalendarSettings::writeKey(root, QStringLiteral("authorization"),
                                                             QStringLiteral("denied"), &error)) {
                    Log::line("calendar access: %@", error);
                }
            }
            if (answer)
                answer(granted);
        },
        Qt::QueuedConnection);
}

void VdirEventStore::ensureScanned()
{
    if (!m_scanned)
        refresh();
}

void VdirEventStore::refresh()
{
    m_scanned = true;
    // The notices first: whatever changes from here on is noticed again.
    m_changes = m_watch ? m_watch->take() : VdirFolderWatch::Changes{};
    // A read-ahead took notices of its own: they still count. What it read
    // is taken below file by file where it still holds.
    m_readAheadParses.clear();
    m_readAheadListings.clear();
    m_rewrittenSinceReadAhead.clear();
    if (m_readAhead) {
        // A folder it listed is listed again (it was not vouched for then),
        // or its listing taken while no notice came since.
        for (auto it = m_readAhead->listings.begin(); it != m_readAhead->listings.end(); ++it) {
            if (it.value() && !m_changes.all && !m_changes.folders.contains(it.key()))
                m_readAheadListings.insert(it.key(), std::move(*it.value()));
            m_changes.folders.insert(it.key());
        }
        // A folder being listed is watched since, not known: listed again.
        if (m_readAhead->reading && !m_readAhead->reading->listed.isEmpty())
            m_changes.folders.insert(m_readAhead->reading->listed);
        m_rewrittenSinceReadAhead = m_changes.rewritten;
        const VdirFolderWatch::Changes &held = m_readAhead->held;
        m_changes.all = m_changes.all || held.all;
        m_changes.folders.unite(held.folders);
        m_changes.rewritten.unite(held.rewritten);
        m_readAheadParses = std::move(m_readAhead->parses);
        if (m_readAhead->staging.generation == m_generation)
            m_staged = std::move(m_readAhead->staging);
        m_readAhead.reset();
    }
    m_scannedUnstaged = false;
    // What nobody took (files gone or changed again) goes with it.
    const auto dropReadAhead = qScopeGuard([this] {
        m_readAheadParses.clear();
        m_readAheadListings.clear();
        m_rewrittenSinceReadAhead.clear();
        m_staged.reset();
    });
    readCalendarFolders(true);
}

void VdirEventStore::refreshCalendars()
{
    if (!m_scanned)
        readCalendarFolders(false);
}

void VdirEventStore::readCalendarFolders(bool files)
{
    const QStringList ownAddresses = m_settings.ownAddresses;
    m_settings = currentSettings();
    if (m_settings.ownAddresses != ownAddresses) {
        ++m_generation;
        for (CalendarFolder &f : m_calendars) {
            for (auto &[name, entry] : f.files) {
                entry.windows.clear();
                entry.version = ++m_fileVersions;
            }
        }
    }
    // Windows cleared above: the staged files kept them.
    if (m_staged && m_staged->generation != m_generation)
        m_staged.reset();
    const CalendarAuthorization status =
        m_settings.authorization ? *m_settings.authorization : derivedAuthorization(m_root, m_files);
    // Settings that cannot be read, with no good reading known, name no
    // sources to list: the calendars as last listed stay, as they do for a
    // root that cannot be listed.
    const bool sourcesUnknown = m_settingsHeld == SettingsHeld::Unknown;
    if (status != CalendarAuthorization::Authorized || sourcesUnknown) {
        // Never "no calendars" on the strength of a root that is there but
        // cannot be listed now: the calendars as last listed stay, with
        // read errors (their tasks are kept) and unwritable for now (their
        // edits wait). At launch, they are the ones the last run listed,
        // or else those the app's records name, their files unknown until
        // they can be read.
        if (!m_settings.authorization && m_calendars.isEmpty() && rootIsThere()) {
            m_sources = sourcesOf(m_settings, false);
            for (SystemCalendar &c : lastKnownCalendars()) {
                CalendarFolder f;
                if (c.sourceIdentifier.isEmpty() && !m_sources.isEmpty())
                    c.sourceIdentifier = m_sources.first().identifier;
                if (!c.color.isValid())
                    c.color = colorForIdentifier(c.identifier);
                f.calendar = std::move(c);
                f.path = m_root + QLatin1Char('/') + f.calendar.identifier;
                m_calendars << std::move(f);
            }
        }
        if (!m_settings.authorization && !m_calendars.isEmpty() && rootIsThere()) {
            if (!sourcesUnknown)
                Log::line(
                    "calendar: the calendar folder %@ cannot be listed; its calendars are kept as they were",
                    m_root);
            ++m_generation;
            m_rootUnlisted = true;
            for (CalendarFolder &f : m_calendars) {
                f.listingFailed = true;
                f.calendar.unwritableForNow = !m_settings.readOnly.contains(f.calendar.identifier);
                f.calendar.allowsContentModifications = false;
                updateReadErrors(&f);
            }
            return;
        }
        if (status != CalendarAuthorization::Authorized) {
            ++m_generation;
            m_rootUnlisted = false;
            m_sources.clear();
            m_calendars.clear();
            m_uidIndex.clear();
            return;
        }
        // No calendar known to keep: listed as the file reads.
    }

    m_rootUnlisted = false;
    m_sources = sourcesOf(m_settings, true);
    QStringList sourcePaths;
    for (const CalendarSource &s : std::as_const(m_sources))
        sourcePaths << s.identifier;

    const qsizetype calendarsBefore = m_calendars.size();
    QStringList identifiersBefore;
    for (const CalendarFolder &f : std::as_const(m_calendars))
        identifiersBefore << f.calendar.identifier;
    QList<CalendarFolder> previous = std::move(m_calendars);
    m_calendars.clear();
    auto takePrevious = [&previous](const QString &identifier) -> std::optional<CalendarFolder> {
        for (qsizetype i = 0; i < previous.size(); ++i) {
            if (previous.at(i).calendar.identifier == identifier)
                return previous.takeAt(i);
        }
        return std::nullopt;
    };

    for (const CalendarSource &source : std::as_const(m_sources)) {
        QString error;
        const auto found = foldersOf(source, sourcePaths, &error);
        QStringList identifiers;
        QHash<QString, VdirFileSystem::FileStat> identities;
        if (!found) {
            // An unlistable source keeps its last listing.
            Log::line("calendar: %@", error);
            for (const CalendarFolder &f : std::as_const(previous)) {
                if (f.calendar.sourceIdentifier == source.identifier)
                    identifiers << f.calendar.identifier;
            }
        } else {
            for (const FoundFolder &folder : *found) {
                identifiers << folder.identifier;
                identities.insert(folder.identifier, folder.identity);
            }
        }
        for (const QString &identifier : std::as_const(identifiers)) {
            CalendarFolder f = takePrevious(identifier).value_or(CalendarFolder{});
            f.calendar.identifier = identifier;
            f.calendar.sourceIdentifier = source.identifier;
            f.path = m_root + QLatin1Char('/') + identifier;
            const QString name = identifier.section(QLatin1Char('/'), -1);
            VdirFileSystem::FileStat ignored;
            QString readError;
            const auto title =
                m_files->read(f.path + QStringLiteral("/displayname"), SmallFileSize, &ignored, &readError);
            const QString titleText =
                title ? QString::fromUtf8(*title).section(QLatin1Char('\n'), 0, 0).trimmed() : QString();
            f.calendar.title = titleText.isEmpty() ? name : titleText;
            const auto colorBytes =
                m_files->read(f.path + QStringLiteral("/color"), SmallFileSize, &ignored, &readError);
            const auto color = colorBytes ? parseColor(QString::fromUtf8(*colorBytes)) : std::nullopt;
            f.calendar.color = color.value_or(colorForIdentifier(identifier));
            const bool declaredReadOnly = m_settings.readOnly.contains(identifier);
            f.calendar.unwritableForNow = !declaredReadOnly && !m_files->isWritableDirectory(f.path);
            f.calendar.allowsContentModifications = !declaredReadOnly && !f.calendar.unwritableForNow;
            const auto identity = identities.constFind(identifier);
            f.identity = identity == identities.constEnd()
                             ? std::nullopt
                             : std::optional<VdirFileSystem::FileStat>(*identity);
            if (files)
                scanFolder(&f);
            m_calendars << std::move(f);
        }
    }
    QStringList identifiersAfter;
    QVariantList listing;
    for (const CalendarFolder &f : std::as_const(m_calendars)) {
        identifiersAfter << f.calendar.identifier;
        listing << QVariantMap{{QStringLiteral("identifier"), f.calendar.identifier},
                               {QStringLiteral("source"), f.calendar.sourceIdentifier},
                               {QStringLiteral("title"), f.calendar.title},
                               {QStringLiteral("color"), f.calendar.color.name(QColor::HexRgb)}};
    }
    rememberListing(m_root, listing);
    if (identifiersAfter != identifiersBefore)
        ++m_generation;
    if (m_indexDirty || previous.size() > 0 || calendarsBefore != m_calendars.size()) {
        if (m_staged && m_staged->done && m_staged->index && !m_scannedUnstaged &&
            identifiersAfter == m_staged->calendars) {
            m_uidIndex = std::move(*m_staged->index);
            m_indexDirty = false;
        } else {
            rebuildUidIndex();
        }
    }
}

bool VdirEventStore::refreshInSteps(QDeadlineTimer deadline)
{
    if (!m_readAhead) {
        // What the refresh would list: the folders with notices (or that no
        // watch vouches for), as scanFolder decides. The notices are held
        // for that refresh; nothing the answers give changes until it runs.
        ReadAhead ahead;
        ahead.held = m_watch ? m_watch->take() : VdirFolderWatch::Changes{};
        const SystemCalendarSettings settings = currentSettings();
        const CalendarAuthorization status =
            settings.authorization ? *settings.authorization : derivedAuthorization(m_root, m_files);
        if (status == CalendarAuthorization::Authorized && m_settingsHeld != SettingsHeld::Unknown) {
            const QList<CalendarSource> sources = sourcesOf(settings, false);
            QStringList sourcePaths;
            for (const CalendarSource &source : sources)
                sourcePaths << source.identifier;
            for (const CalendarSource &source : sources) {
                QString error;
                const auto found = foldersOf(source, sourcePaths, &error);
                if (!found)
                    continue; // the refresh tells it
                for (const FoundFolder &found : *found) {
                    ahead.staging.calendars << found.identifier;
                    const QString path = m_root + QLatin1Char('/') + found.identifier;
                    const CalendarFolder *f = folder(found.identifier);
                    const bool vouched = f && m_watch && m_watch->isWatched(path, found.identity) &&
                                         f->listed && !f->listingFailed && !f->listEveryTime &&
                                         !ahead.held.all && !ahead.held.folders.contains(path);
                    if (!vouched)
                        ahead.folders.push_back(found);
                }
            }
        }
        // Nothing listed, nothing to stage.
        ahead.staging.done = ahead.folders.empty();
        m_readAhead = std::move(ahead);
    }
    ReadAhead &ahead = *m_readAhead;
    // A listing starts a step of its own, and the refresh that takes it all
    // in takes one.
    bool worked = false;
    for (;; worked = true) {
        if (worked && deadline.hasExpired())
            return false;
        if (ahead.reading) {
            // The events were read out on the reading thread too: a chunk
            // of files of a thousand events each held the window ~80 ms.
            if (!ahead.reading->waitUntil(deadline))
                return false;
            if (!ahead.reading->listed.isEmpty()) {
                const std::shared_ptr<ReadChunk> chunk = std::exchange(ahead.reading, nullptr);
                takeListedAhead(ahead, *chunk);
                continue;
            }
            // A file at a time, so that a chunk of large files spans steps.
            ReadChunk &chunk = *ahead.reading;
            for (; chunk.taken < chunk.paths.size(); ++chunk.taken, worked = true) {
                if (worked && deadline.hasExpired())
                    return false;
                ahead.parses.insert(chunk.paths[chunk.taken], parseRead(std::move(chunk.reads[chunk.taken])));
            }
            ahead.reading = nullptr;
        } else if (ahead.nextFile < ahead.files.size()) {
            const size_t end = std::min(ahead.files.size(), ahead.nextFile + ReadAheadChunk);
            auto chunk = std::make_shared<ReadChunk>();
            chunk->paths.assign(ahead.files.begin() + qsizetype(ahead.nextFile),
                                ahead.files.begin() + qsizetype(end));
            ahead.nextFile = end;
            ahead.reading = chunk;
            startAhead(chunk);
        } else if (ahead.nextFolder < ahead.folders.size()) {
            if (worked)
                return false;
            // The files a listing finds new or changed (their stat, or a
            // notice of a rewrite) against what the store holds. Watched
            // first, its listing stands for the refresh while no notice
            // comes. Listed on another thread.
            const FoundFolder &found = ahead.folders[ahead.nextFolder];
            const QString path = m_root + QLatin1Char('/') + found.identifier;
            ahead.listingWatched =
                m_watch && (m_watch->isWatched(path, found.identity) || m_watch->watch(path, found.identity));
            auto chunk = std::make_shared<ReadChunk>();
            chunk->listed = path;
            ahead.reading = chunk;
            startAhead(chunk);
        } else if (!ahead.staging.done) {
            if (!stageSome(ahead, deadline))
                return false;
        } else if (!worked) {
            refresh();
            return true;
        } else {
            return false;
        }
    }
}

bool VdirEventStore::stageSome(ReadAhead &ahead, QDeadlineTimer deadline)
{
    Staging &st = ahead.staging;
    if (!st.begun || st.generation != m_generation) {
        // The store changed meanwhile (a write of ours): begun again on it.
        Staging fresh;
        fresh.begun = true;
        fresh.generation = m_generation;
        fresh.calendars = std::move(st.calendars);
        st = std::move(fresh);
    }
    // At least a few files each time, so that the staging moves on.
    constexpr int LookEvery = 32;
    int n = 0;
    const auto due = [&] { return ++n % LookEvery == 0 && deadline.hasExpired(); };
    const qint64 nowNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
    while (st.nextFolder < ahead.folders.size()) {
        const FoundFolder &found = ahead.folders[st.nextFolder];
        const QString path = m_root + QLatin1Char('/') + found.identifier;
        const auto listing = ahead.listings.constFind(path);
        if (listing == ahead.listings.constEnd() || !*listing) {
            // Listed again by the refresh: what it finds is not known here.
            st.indexable = false;
            ++st.nextFolder;
            continue;
        }
        const QList<VdirFileSystem::Entry> &entries = (*listing)->entries;
        const CalendarFolder *live = folder(found.identifier);
        if (!st.current) {
            // Built apart: clang does not default-construct this nested type in place.
            st.current.emplace(StagedFolder{});
            st.nextEntry = 0;
        }
        StagedFolder &staged = *st.current;
        bool usable = true;
        // As scanFolder takes the listing in.
        while (usable && st.nextEntry < entries.size()) {
            const VdirFileSystem::Entry &listed = entries[st.nextEntry++];
            const QString &name = listed.name;
            if (name.startsWith(QLatin1Char('.'))) {
                // A write cut short is removed by the scan.
                usable = !leftByACutWrite(path, listed, nowNs);
                continue;
            }
            if (!name.endsWith(QLatin1String(".ics")))
                continue;
            const auto &stat = listed.stat;
            if (!stat && listed.missing)
                continue;
            const auto known = live ? live->files.find(name) : std::map<QString, FileEntry>::const_iterator{};
            const bool isKnown = live && known != live->files.end();
            FileEntry entry = isKnown ? known->second : FileEntry{};
            if (!isKnown)
                staged.changed = staged.uidsChanged = true;
            const QString filePath = path + QLatin1Char('/') + name;
            if (!stat || stat->isDirectory || stat->isSpecial) {
                entry.unreadable = true;
                entry.heldUids.reset();
            } else if (*stat != entry.stat || ahead.held.rewritten.contains(filePath)) {
                // Its parse read ahead, as takeReadAhead takes it; the scan
                // reads it itself otherwise.
                const auto parse = ahead.parses.constFind(filePath);
                if (parse == ahead.parses.constEnd() || !parse->read || parse->stat != *stat) {
                    usable = false;
                    continue;
                }
                const std::shared_ptr<const IcalEventFile> before = entry.parsed;
                adoptParse(filePath, *parse, &entry, &m_fileVersions, &staged.told);
                ++staged.parses;
                staged.changed = true;
                if (!sameUids(before.get(), entry.parsed.get()))
                    staged.uidsChanged = true;
            }
            staged.files.insert_or_assign(name, std::move(entry));
            if (due())
                return false;
        }
        if (usable) {
            VdirFileSystem::noteSwept(path);
            // Files not listed any more are gone.
            if (live && live->files.size() != staged.files.size())
                staged.changed = staged.uidsChanged = true;
            st.folders.insert(path, std::move(staged));
        } else {
            st.indexable = false;
        }
        st.current.reset();
        ++st.nextFolder;
        if (due())
            return false;
    }
    bool uidsChanged = false;
    for (const StagedFolder &staged : std::as_const(st.folders))
        uidsChanged = uidsChanged || staged.uidsChanged;
    if (st.indexable && uidsChanged) {
        // As rebuildUidIndex makes it, over the staged files and those of
        // the folders as they are.
        if (!st.index) {
            // Room for every UID at once: growing a table of tens of
            // thousands moves them all in one step.
            qsizetype uids = 0;
            for (const QString &identifier : std::as_const(st.calendars)) {
                const auto staged = st.folders.constFind(m_root + QLatin1Char('/') + identifier);
                const CalendarFolder *live = folder(identifier);
                const std::map<QString, FileEntry> *files = staged != st.folders.constEnd() ? &staged->files
                                                            : live                          ? &live->files
                                                                                            : nullptr;
                if (files)
                    for (const auto &[name, entry] : *files)
                        uids += entry.parsed ? entry.parsed->uidCount() : 0;
            }
            st.index.emplace();
            st.index->reserve(uids);
        }
        for (; st.indexFolder < st.calendars.size(); ++st.indexFolder, st.indexNext.clear()) {
            const QString &identifier = st.calendars.at(st.indexFolder);
            const auto staged = st.folders.constFind(m_root + QLatin1Char('/') + identifier);
            const CalendarFolder *live = folder(identifier);
            const std::map<QString, FileEntry> *files = staged != st.folders.constEnd() ? &staged->files
                                                        : live                          ? &live->files
                                                                                        : nullptr;
            if (!files)
                continue; // new and not staged: indexable would be false
            for (auto it = st.indexNext.isEmpty() ? files->begin() : files->lower_bound(st.indexNext);
                 it != files->end(); ++it) {
                if (due()) {
                    st.indexNext = it->first;
                    return false;
                }
                if (!it->second.parsed)
                    continue;
                const IcalEventFile &parsed = *it->second.parsed;
                // At least one UID each time, so that a spent deadline still
                // moves on.
                const qsizetype from = std::exchange(st.indexNextUid, 0);
                for (qsizetype u = from; u < parsed.uidCount(); ++u) {
                    if (u > from && u % 256 == 255 && deadline.hasExpired()) {
                        st.indexNext = it->first;
                        st.indexNextUid = u;
                        return false;
                    }
                    (*st.index)[parsed.uidAt(u)].append({identifier, it->first});
                }
            }
        }
    }
    st.done = true;
    return true;
}

bool VdirEventStore::isReadingAhead() const
{
    return m_readAhead && m_readAhead->reading && m_readAhead->reading->done.available() == 0;
}

void VdirEventStore::startAhead(const std::shared_ptr<ReadChunk> &chunk)
{
    m_lastChunk = chunk;
    // Its own pool: never held up behind other work, and the threads of
    // readAllWith's pool stay free for it.
    static QThreadPool pool;
    pool.setMaxThreadCount(2);
    pool.start([chunk, files = m_files] {
        if (!chunk->listed.isEmpty())
            chunk->entries = files->listWithStats(chunk->listed, &chunk->listingError);
        else
            chunk->reads = readAllWith(files, chunk->paths, true);
        chunk->done.release();
    });
}

void VdirEventStore::takeListedAhead(ReadAhead &ahead, ReadChunk &listing)
{
    const FoundFolder &found = ahead.folders[ahead.nextFolder++];
    const QString &path = listing.listed;
    const CalendarFolder *f = folder(found.identifier);
    const std::optional<QList<VdirFileSystem::Entry>> &entries = listing.entries;
    // A linked file can change through a path outside the folder,
    // unnoticed: such a folder is listed again.
    const bool linked = entries && std::any_of(entries->begin(), entries->end(),
                                               [](const VdirFileSystem::Entry &e) { return e.linked; });
    ahead.listings.insert(path, ahead.listingWatched && entries && !linked
                                    ? std::optional<AheadListing>(AheadListing{found.identity, *entries})
                                    : std::nullopt);
    if (!entries)
        return;
    for (const VdirFileSystem::Entry &listed : *entries) {
        if (listed.name.startsWith(QLatin1Char('.')) || !listed.name.endsWith(QLatin1String(".ics")) ||
            !listed.stat || listed.stat->isDirectory || listed.stat->isSpecial)
            continue;
        const QString filePath = path + QLatin1Char('/') + listed.name;
        if (f) {
            const auto known = f->files.find(listed.name);
            if (known != f->files.end() && known->second.stat == *listed.stat &&
                !ahead.held.rewritten.contains(filePath))
                continue;
        }
        ahead.files.push_back(filePath);
    }
}

bool VdirEventStore::isStaging() const
{
    return m_readAhead && m_readAhead->staging.begun && !m_readAhead->staging.done;
}

bool VdirEventStore::ReadChunk::waitUntil(QDeadlineTimer deadline)
{
    const qint64 left = deadline.isForever() ? -1 : std::max<qint64>(0, deadline.remainingTime());
    if (!done.tryAcquire(1, int(std::min<qint64>(left, std::numeric_limits<int>::max()))))
        return false;
    done.release();
    return true;
}

VdirEventStore::FileRead VdirEventStore::readFile(const QString &path) const
{
    return readFileWith(m_files, path);
}

VdirEventStore::FileRead VdirEventStore::readFileWith(VdirFileSystem *files, const QString &path,
                                                      bool eventsToo)
{
    FileRead r;
    r.bytes = files->read(path, MaxFileSize, &r.stat, &r.error);
    if (!r.bytes)
        return r;
    r.root = IcalEventFile::parseText(*r.bytes, &r.zones);
    // A file of a few events takes a moment on the caller's thread; one of
    // thousands (a whole calendar exported into one file), or any read ahead,
    // is read here.
    constexpr qsizetype ManyEventsFrom = 256 * 1024;
    if (eventsToo || r.bytes->size() >= ManyEventsFrom) {
        r.parsed =
            IcalEventFile::fromParsedText(std::exchange(r.root, nullptr), *r.bytes, &r.parseError, &r.zones);
        r.eventsRead = true;
    }
    return r;
}

VdirEventStore::FileParse VdirEventStore::parseRead(FileRead r)
{
    FileParse p;
    p.error = r.error;
    if (!r.bytes)
        return p;
    p.read = true;
    p.stat = r.stat;
    if (r.eventsRead) {
        p.parsed = std::move(r.parsed);
        p.error = r.parseError;
    } else {
        p.parsed =
            IcalEventFile::fromParsedText(std::exchange(r.root, nullptr), *r.bytes, &p.error, &r.zones);
    }
    if (!p.parsed)
        p.heldUids = heldUidsOf(*r.bytes);
    p.bytes = std::move(*r.bytes);
    return p;
}

bool VdirEventStore::applyParse(const QString &path, FileParse p, FileEntry *entry)
{
    if (!p.read) {
        Log::line("calendar: cannot read %@", p.error);
        entry->unreadable = true;
        entry->heldUids.reset();
        return false;
    }
    ++m_parseCount;
    ++m_generation;
    Told told;
    const bool parsed = adoptParse(path, std::move(p), entry, &m_fileVersions, &told);
    tell(told);
    return parsed;
}

bool VdirEventStore::adoptParse(const QString &path, FileParse p, FileEntry *entry, quint64 *versions,
                                Told *told)
{
    std::vector<size_t> calendars = p.parsed ? IcalEventFile::calendarHashes(p.bytes) : std::vector<size_t>{};
    const bool beginningOnly = !calendars.empty() && calendars.size() < entry->calendars.size() &&
                               std::equal(calendars.begin(), calendars.end(), entry->calendars.begin());
    if (p.parsed && entry->parsed && entry->calendars.size() > 1 && beginningOnly) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 changedMs = p.stat.mtimeNs / 1'000'000;
        if (entry->shrunkStat != p.stat) {
            entry->shrunkStat = p.stat;
            entry->shrunkSinceMs = std::max(now, changedMs);
        }
        if (now - entry->shrunkSinceMs < ShrunkStreamHoldMs) {
            // Its stat stays the last good one's: the next look reads it again.
            told->emplace_back(QStringLiteral("calendar: %@ holds %@ of its %@ calendars (being written, or "
                                              "cut short?): kept as it was for now"),
                               QVariantList{path, qint64(calendars.size()), qint64(entry->calendars.size())});
            entry->unreadable = true;
            entry->heldUids = p.parsed->uids();
            entry->bytes.reset();
            return false;
        }
    }
    entry->shrunkStat.reset();
    entry->stat = p.stat;
    if (!p.parsed) {
        told->emplace_back(QStringLiteral("calendar: cannot read %@: %@"), QVariantList{path, p.error});
        entry->unreadable = true;
        entry->heldUids = std::move(p.heldUids);
        entry->bytes.reset();
        return false;
    }
    entry->calendars = std::move(calendars);
    entry->bytes = keptBytes(p.bytes, *p.parsed);
    if (p.parsed->hasLeftOutEvents())
        told->emplace_back(QStringLiteral("calendar: %@: events left out, they cannot be used: %@"),
                           QVariantList{path, p.parsed->leftOutText()});
    releaseBeside(std::exchange(entry->parsed, std::move(p.parsed)));
    entry->unreadable = false;
    entry->heldUids.reset();
    releaseBeside(std::exchange(entry->windows, {}));
    entry->version = ++*versions;
    return true;
}

void VdirEventStore::tell(const Told &told)
{
    for (const auto &[format, args] : told)
        Log::write(format, args);
}

bool VdirEventStore::parseInto(const QString &path, FileEntry *entry, FileRead *prepared)
{
    return applyParse(path, parseRead(prepared ? std::move(*prepared) : readFile(path)), entry);
}

std::vector<VdirEventStore::FileRead> VdirEventStore::readAll(const std::vector<QString> &paths) const
{
    return readAllWith(m_files, paths);
}

namespace
{
// Runs work on the caller's thread and threads - 1 more of a pool of our
// own: its threads (and their heaps) stay between runs, and no other work
// can hold them up. Returns once every run of work has.
void onFewThreads(size_t threads, const std::function<void()> &work)
{
    static QThreadPool pool;
    pool.setMaxThreadCount(3);
    QSemaphore done;
    for (size_t t = 1; t < threads; ++t)
        pool.start([&] {
            work();
            done.release();
        });
    work();
    if (threads > 1)
        done.acquire(int(threads - 1));
}
} // namespace

std::vector<VdirEventStore::FileRead>
VdirEventStore::readAllWith(VdirFileSystem *files, const std::vector<QString> &paths, bool eventsToo)
{
    // Reading and parsing the text, most of a cold start, runs on a few
    // threads; the events are read out of the trees on the caller's.
    std::vector<FileRead> reads(paths.size());
    const size_t threads =
        std::min<size_t>({size_t(std::max(1, QThread::idealThreadCount())), 4, paths.size() / 32});
    std::atomic<size_t> next{0};
    if (threads > 1)
        IcalZones::prepareBuiltins();
    onFewThreads(threads, [&] {
        for (size_t i = next++; i < paths.size(); i = next++)
            reads[i] = readFileWith(files, paths[i], eventsToo);
    });
    return reads;
}

std::vector<VdirEventStore::BytesRead> VdirEventStore::readBytesWith(VdirFileSystem *files,
                                                                     const std::vector<QString> &paths)
{
    std::vector<BytesRead> reads(paths.size());
    std::atomic<size_t> next{0};
    const size_t threads =
        std::min<size_t>({size_t(std::max(1, QThread::idealThreadCount())), 4, paths.size() / 256});
    onFewThreads(threads, [&] {
        for (size_t i = next++; i < paths.size(); i = next++)
            if (!paths[i].isEmpty())
                reads[i].bytes = files->read(paths[i], MaxFileSize, &reads[i].stat, &reads[i].error);
    });
    return reads;
}

void VdirEventStore::parseAll(std::vector<std::pair<QString, FileEntry *>> &files)
{
    std::vector<QString> paths;
    paths.reserve(files.size());
    for (const auto &[path, entry] : files)
        paths.push_back(path);
    std::vector<FileRead> reads = readAll(paths);
    for (size_t i = 0; i < files.size(); ++i)
        parseInto(files[i].first, files[i].second, &reads[i]);
}

bool VdirEventStore::takeReadAhead(const QString &path, const VdirFileSystem::FileStat &listed,
                                   FileEntry *entry)
{
    const auto it = m_readAheadParses.find(path);
    if (it == m_readAheadParses.end())
        return false;
    FileParse p = std::move(*it);
    m_readAheadParses.erase(it);
    // A file that could not be read is tried again; one rewritten since
    // may keep its stat (a coarse clock): read again too.
    if (!p.read || p.stat != listed || m_rewrittenSinceReadAhead.contains(path))
        return false;
    applyParse(path, std::move(p), entry);
    return true;
}

QList<CalendarSource> VdirEventStore::sourcesOf(const SystemCalendarSettings &settings, bool log) const
{
    QList<SystemCalendarSettings::Source> sourceList;
    if (settings.sources) {
        sourceList = *settings.sources;
    } else {
        sourceList << SystemCalendarSettings::Source{QString(), QStringLiteral("On This Computer"),
                                                     CalendarSource::Kind::Local};
    }
    QList<CalendarSource> sources;
    QStringList sourcePaths;
    for (const SystemCalendarSettings::Source &s : std::as_const(sourceList)) {
        const auto path = cleanSourcePath(s.path);
        if (!path) {
            if (log)
                Log::line("calendar: source path %@ outside the calendar folder is ignored", s.path);
            continue;
        }
        if (sourcePaths.contains(*path))
            continue;
        sourcePaths << *path;
        sources << CalendarSource{*path, s.title, s.kind};
    }
    return sources;
}

std::optional<QList<VdirEventStore::FoundFolder>>
VdirEventStore::foldersOf(const CalendarSource &source, const QStringList &sourcePaths, QString *error) const
{
    const QString sourceDir =
        source.identifier.isEmpty() ? m_root : m_root + QLatin1Char('/') + source.identifier;
    const auto names = m_files->list(sourceDir, error);
    if (!names)
        return std::nullopt;
    QStringList sorted = *names;
    std::sort(sorted.begin(), sorted.end());
    QList<FoundFolder> found;
    for (const QString &name : std::as_const(sorted)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString identifier =
            source.identifier.isEmpty() ? name : source.identifier + QLatin1Char('/') + name;
        if (sourcePaths.contains(identifier))
            continue; // another source's folder
        bool missing = false;
        const auto st = m_files->stat(sourceDir + QLatin1Char('/') + name, &missing);
        if (!st || !st->isDirectory)
            continue;
        found << FoundFolder{identifier, *st};
    }
    return found;
}

void VdirEventStore::scanFolder(CalendarFolder *f)
{
    // A folder the watch vouches for, without a notice since its last
    // listing, is as it was: no listing, no stat of its files.
    const bool watched = m_watch && f->identity && m_watch->isWatched(f->path, *f->identity);
    if (watched && f->listed && !f->listingFailed && !f->listEveryTime && !f->holdsShrunk && !m_changes.all &&
        !m_changes.folders.contains(f->path))
        return;
    // Watched before it is listed, so no change falls between the two.
    if (m_watch && f->identity && !watched)
        m_watch->watch(f->path, *f->identity);
    QString error;
    // The read-ahead's listing of this very folder, while the watch that
    // watched it then still vouches for it.
    const auto listedAhead = m_readAheadListings.find(f->path);
    const bool takeListing = watched && listedAhead != m_readAheadListings.end() &&
                             listedAhead->identity.device == f->identity->device &&
                             listedAhead->identity.inode == f->identity->inode;
    if (takeStaged(f, takeListing))
        return;
    m_scannedUnstaged = true;
    const auto entries = takeListing
                             ? std::optional<QList<VdirFileSystem::Entry>>(std::move(listedAhead->entries))
                             : m_files->listWithStats(f->path, &error);
    if (!entries) {
        Log::line("calendar: %@", error);
        f->listingFailed = true;
        updateReadErrors(f);
        return;
    }
    f->listingFailed = false;
    f->listed = true;
    f->listEveryTime = false;
    const quint64 generation = ++m_scanGeneration;
    std::vector<std::pair<QString, FileEntry *>> toParse;
    // The files read again, with the UIDs they held: the UID index, made
    // from every file, is made again only when one of them holds others now
    // (an edited event keeps its UID).
    std::vector<std::pair<const FileEntry *, std::shared_ptr<const IcalEventFile>>> reread;
    const qint64 nowNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
    for (const VdirFileSystem::Entry &listed : *entries) {
        const QString &name = listed.name;
        if (name.startsWith(QLatin1Char('.'))) {
            if (leftByACutWrite(f->path, listed, nowNs)) {
                QString error;
                if (m_files->removeFile(f->path + QLatin1Char('/') + name, &error))
                    Log::line("calendar: removed %@, left by a write that did not finish", name);
                else
                    Log::line("calendar: %@", error);
            }
            continue;
        }
        if (!name.endsWith(QLatin1String(".ics")))
            continue;
        auto it = f->files.find(name);
        if (it == f->files.end()) {
            it = f->files.emplace(name, FileEntry{}).first;
            m_indexDirty = true;
            ++m_generation;
        }
        FileEntry &entry = it->second;
        const auto &st = listed.stat;
        const QString path = f->path + QLatin1Char('/') + name;
        f->listEveryTime = f->listEveryTime || listed.linked;
        if (!st) {
            if (listed.missing)
                continue; // vanished while we listed: a deleted event
            entry.unreadable = true;
            entry.heldUids.reset();
        } else if (st->isDirectory || st->isSpecial) {
            if (st->isSpecial && !entry.unreadable)
                Log::line("calendar: %@ is not a regular file; left alone", path);
            entry.unreadable = true;
            entry.heldUids.reset();
        } else if (*st != entry.stat || m_changes.rewritten.contains(path)) {
            // Written in place, a file may keep its size and, on a coarse
            // clock, its mtime: the notice says it changed all the same.
            reread.emplace_back(&entry, entry.parsed);
            if (!takeReadAhead(path, *st, &entry))
                toParse.emplace_back(path, &entry);
        }
        entry.seen = generation;
    }
    VdirFileSystem::noteSwept(f->path);
    parseAll(toParse);
    for (auto &[entry, before] : reread) {
        if (!sameUids(before.get(), entry->parsed.get()))
            m_indexDirty = true;
        releaseBeside(std::move(before));
    }
    for (auto it = f->files.begin(); it != f->files.end();) {
        if (it->second.seen != generation) {
            it = f->files.erase(it);
            m_indexDirty = true;
            ++m_generation;
        } else {
            ++it;
        }
    }
    updateReadErrors(f);
}

bool VdirEventStore::takeStaged(CalendarFolder *f, bool listingHolds)
{
    if (!listingHolds || !m_staged)
        return false;
    const auto staged = m_staged->folders.find(f->path);
    if (staged == m_staged->folders.end())
        return false;
    f->listingFailed = false;
    f->listed = true;
    f->listEveryTime = false;
    releaseBeside(std::exchange(f->files, std::move(staged->files)));
    m_parseCount += staged->parses;
    if (staged->changed)
        ++m_generation;
    if (staged->uidsChanged)
        m_indexDirty = true;
    tell(staged->told);
    m_staged->folders.erase(staged);
    updateReadErrors(f);
    return true;
}

void VdirEventStore::updateStaleReadErrors()
{
    for (CalendarFolder &f : m_calendars)
        if (f.readErrorsStale)
            updateReadErrors(&f);
}

void VdirEventStore::updateReadErrors(CalendarFolder *f)
{
    f->readErrorsStale = false;
    SystemCalendar &c = f->calendar;
    c.readErrors = f->listingFailed;
    c.heldUidsKnown = !f->listingFailed;
    c.heldUids.clear();
    c.unreadableFiles.clear();
    c.untoldFiles.clear();
    c.partlyReadFiles.clear();
    f->holdsShrunk = false;
    for (const auto &[name, entry] : f->files) {
        f->holdsShrunk = f->holdsShrunk || entry.shrunkStat;
        const bool partly = !entry.unreadable && entry.parsed && entry.parsed->hasLeftOutEvents();
        if (!entry.unreadable && !partly)
            continue;
        c.readErrors = true;
        c.unreadableFiles << name;
        if (partly) {
            c.partlyReadFiles << name;
            c.heldUids << entry.parsed->unusableUids();
            continue;
        }
        // The last good parse still answers for its events; what the text
        // names now is held too (a file first seen unreadable has no parse).
        if (entry.parsed)
            c.heldUids << entry.parsed->uids() << entry.parsed->unusableUids();
        if (entry.heldUids) {
            c.heldUids << *entry.heldUids;
        } else if (!entry.parsed) {
            c.heldUidsKnown = false;
            c.untoldFiles << name;
        }
    }
    c.heldUids.removeDuplicates();
}

bool VdirEventStore::isInterruptedWrite(const QString &name)
{
    return VdirFileSystem::isOwnTemporary(name);
}

bool VdirEventStore::leftByACutWrite(const QString &folderPath, const VdirFileSystem::Entry &listed,
                                     qint64 nowNs)
{
    if (!isInterruptedWrite(listed.name) || !listed.stat || listed.stat->isDirectory)
        return false;
    // The temporary file of a write cut short (the process killed between
    // writing and renaming it): at the first look at its folder in a run,
    // before this run writes there, it can only be left over; later, once
    // it is a minute old (a write under way renames its own much sooner).
    return !VdirFileSystem::sweptInThisRun(folderPath) ||
           nowNs - listed.stat->mtimeNs > InterruptedWriteAgeNs;
}

std::optional<QStringList> VdirEventStore::heldUidsOf(const QByteArray &bytes)
{
    // Folded lines are joined first: a long UID may run over several.
    QList<QByteArray> lines;
    for (const QByteArray &raw : IcalEventFile::withLineEnds(bytes).split('\n')) {
        QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (!lines.isEmpty() && (line.startsWith(' ') || line.startsWith('\t')))
            lines.last() += line.mid(1);
        else
            lines << line;
    }
    QStringList uids;
    int events = 0;
    bool inEvent = false, named = false;
    for (const QByteArray &line : std::as_const(lines)) {
        const QByteArray upper = line.toUpper();
        if (upper == "BEGIN:VEVENT") {
            if (inEvent && !named)
                return std::nullopt;
            inEvent = true;
            named = false;
            ++events;
        } else if (upper == "END:VEVENT") {
            if (inEvent && !named)
                return std::nullopt;
            inEvent = false;
        } else if (inEvent && (upper.startsWith("UID:") || upper.startsWith("UID;"))) {
            // The value follows the first colon outside a quoted parameter.
            bool quoted = false;
            qsizetype colon = -1;
            for (qsizetype i = 3; i < line.size() && colon < 0; ++i) {
                if (line.at(i) == '"')
                    quoted = !quoted;
                else if (line.at(i) == ':' && !quoted)
                    colon = i;
            }
            const QString uid = colon < 0 ? QString() : QString::fromUtf8(line.mid(colon + 1)).trimmed();
            if (uid.isEmpty())
                return std::nullopt;
            named = true;
            if (!uids.contains(uid))
                uids << uid;
        }
    }
    if (events == 0 || (inEvent && !named))
        return std::nullopt;
    return uids;
}

void VdirEventStore::unindexFile(const QString &calendar, const QString &fileName)
{
    const CalendarFolder *f = folder(calendar);
    if (!f)
        return;
    const auto entry = f->files.find(fileName);
    if (entry == f->files.end() || !entry->second.parsed)
        return;
    const std::pair<QString, QString> place{calendar, fileName};
    for (const QString &uid : entry->second.parsed->uids()) {
        const auto it = m_uidIndex.find(uid);
        if (it == m_uidIndex.end())
            continue;
        it->removeAll(place);
        if (it->isEmpty())
            m_uidIndex.erase(it);
    }
}

void VdirEventStore::rebuildUidIndex()
{
    m_indexDirty = false;
    m_uidIndex.clear();
    for (const CalendarFolder &f : std::as_const(m_calendars)) {
        for (const auto &[name, entry] : f.files) {
            if (!entry.parsed)
                continue;
            for (const QString &uid : entry.parsed->uids())
                m_uidIndex[uid].append({f.calendar.identifier, name});
        }
    }
}

QList<CalendarSource> VdirEventStore::sources() const
{
    return m_sources;
}

QList<SystemCalendar> VdirEventStore::calendars() const
{
    QList<SystemCalendar> out;
    for (const CalendarFolder &f : m_calendars)
        out << f.calendar;
    return out;
}

VdirEventStore::CalendarFolder *VdirEventStore::folder(const QString &identifier)
{
    for (CalendarFolder &f : m_calendars) {
        if (f.calendar.identifier == identifier)
            return &f;
    }
    return nullptr;
}

const VdirEventStore::CalendarFolder *VdirEventStore::folder(const QString &identifier) const
{
    return const_cast<VdirEventStore *>(this)->folder(identifier);
}

std::optional<SystemCalendar> VdirEventStore::calendarWithIdentifier(const QString &identifier) const
{
    if (const CalendarFolder *f = folder(identifier))
        return f->calendar;
    return std::nullopt;
}

std::optional<CalendarSource> VdirEventStore::sourceWithIdentifier(const QString &identifier) const
{
    for (const CalendarSource &s : m_sources) {
        if (s.identifier == identifier)
            return s;
    }
    return std::nullopt;
}

std::optional<SystemCalendar> VdirEventStore::defaultCalendarForNewEvents() const
{
    if (m_settings.defaultCalendar) {
        const CalendarFolder *f = folder(*m_settings.defaultCalendar);
        if (f && f->calendar.allowsContentModifications)
            return f->calendar;
    }
    for (const CalendarFolder &f : m_calendars) {
        if (f.calendar.allowsContentModifications)
            return f.calendar;
    }
    return std::nullopt;
}

bool VdirEventStore::isOwnAddress(const QString &address) const
{
    for (const QString &own : m_settings.ownAddresses) {
        QString o = own;
        if (o.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            o = o.mid(7);
        if (o.compare(address, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Event VdirEventStore::withContext(Event event, const CalendarFolder &f, const QString &fileName) const
{
    event.calendarIdentifier = f.calendar.identifier;
    event.storedCalendarIdentifier = f.calendar.identifier;
    event.fileName = fileName;
    if (!m_settings.ownAddresses.isEmpty()) {
        for (EventParticipant &p : event.attendees)
            p.isCurrentUser = isOwnAddress(p.address);
        if (event.organizer)
            event.organizer->isCurrentUser = isOwnAddress(event.organizer->address);
    }
    return event;
}

qsizetype VdirEventStore::keptEventCount(const QDateTime &start, const QDateTime &end,
                                         const QStringList &calendarIdentifiers) const
{
    qsizetype count = 0;
    const qint64 startMs = start.toMSecsSinceEpoch();
    const qint64 endMs = end.toMSecsSinceEpoch();
    for (const CalendarFolder &f : m_calendars) {
        if (!calendarIdentifiers.contains(f.calendar.identifier))
            continue;
        for (const auto &[name, entry] : f.files)
            for (const WindowOccurrences &w : entry.windows)
                if (w.isFor(startMs, endMs))
                    count += w.events.size();
    }
    return count;
}

QList<Event> VdirEventStore::events(const QDateTime &start, const QDateTime &end,
                                    const QStringList &calendarIdentifiers)
{
    ensureScanned();
    const bool sameQuestion = m_lastQuery && m_lastQuery->start == start && m_lastQuery->end == end &&
                              m_lastQuery->calendars == calendarIdentifiers;
    // Nothing changed since the same question: the same answer, shared.
    if (sameQuestion && m_lastQuery->generation == m_generation)
        return m_lastQuery->events;
    // Some files changed: the events of the others move over from the last
    // answer when nobody holds it any more (copying them is most of a
    // query after a write).
    QHash<const FileEntry *, QueriedFile> reusable;
    QList<Event> previous;
    if (sameQuestion && m_lastQuery->events.isDetached()) {
        previous = std::move(m_lastQuery->events);
        qsizetype at = 0;
        for (const QueriedFile &q : std::as_const(m_lastQuery->files)) {
            reusable.insert(q.entry, QueriedFile{q.entry, q.version, at, q.count});
            at += q.count;
        }
    }
    m_lastQuery.reset();

    // The answer goes into memory an earlier answer used: fresh pages cost
    // more than the moves.
    QList<Event> out = std::move(m_spareAnswer);
    out.clear();
    // Room for the whole answer at once: growing it moves every event again.
    out.reserve(std::max(m_lastEventCount, keptEventCount(start, end, calendarIdentifiers)));
    std::vector<QueriedFile> files;
    for (CalendarFolder &f : m_calendars) {
        if (!calendarIdentifiers.contains(f.calendar.identifier))
            continue;
        for (auto &[name, entry] : f.files) {
            if (!entry.parsed)
                continue;
            const auto old = reusable.constFind(&entry);
            if (old != reusable.constEnd() && old->version == entry.version) {
                for (qsizetype i = old->offset; i < old->offset + old->count; ++i)
                    out.append(std::move(previous[i]));
                files.push_back(QueriedFile{&entry, entry.version, 0, old->count});
                continue;
            }
            const WindowOccurrences &window = windowOf(f, name, entry, start, end);
            out += window.events;
            files.push_back(QueriedFile{&entry, entry.version, 0, window.events.size()});
        }
    }
    m_lastEventCount = out.size();
    m_lastQuery = LastQuery{start, end, calendarIdentifiers, m_generation, out, std::move(files)};
    previous.clear(); // keeps its memory (it is ours alone)
    m_spareAnswer = std::move(previous);
    return out;
}

const VdirEventStore::WindowOccurrences &VdirEventStore::windowOf(const CalendarFolder &f,
                                                                  const QString &name, FileEntry &entry,
                                                                  const QDateTime &start,
                                                                  const QDateTime &end) const
{
    const qint64 startMs = start.toMSecsSinceEpoch();
    const qint64 endMs = end.toMSecsSinceEpoch();
    auto cached = std::find_if(entry.windows.begin(), entry.windows.end(),
                               [&](const WindowOccurrences &w) { return w.isFor(startMs, endMs); });
    if (cached != entry.windows.end())
        return *cached;
    WindowOccurrences w{start, end, {}};
    for (const Event &e : entry.parsed->occurrences(start, end))
        w.events << withContext(e, f, name);
    return keepWindow(entry, std::move(w));
}

const VdirEventStore::WindowOccurrences &VdirEventStore::keepWindow(FileEntry &entry, WindowOccurrences w,
                                                                    const std::vector<qint64> *startsMs)
{
    // By instants taken once: comparing tens of thousands of QDateTimes
    // over and over held the window for tens of milliseconds. Stable, as
    // the sort of the events themselves was not: equal starts keep the
    // file's order. Taken on the way when given (each is a local time's
    // conversion: thousands held a step).
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(size_t(w.events.size()));
    bool sorted = true;
    const bool given = startsMs && qsizetype(startsMs->size()) == w.events.size();
    for (qsizetype i = 0; i < w.events.size(); ++i) {
        order.emplace_back(given ? (*startsMs)[size_t(i)] : w.events.at(i).start.toMSecsSinceEpoch(), i);
        sorted = sorted && (i == 0 || order[size_t(i) - 1].first <= order[size_t(i)].first);
    }
    if (!sorted) {
        std::stable_sort(order.begin(), order.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<Event> events;
        events.reserve(w.events.size());
        for (const auto &[ms, i] : order)
            events.append(std::move(w.events[i]));
        releaseBeside(std::exchange(w.events, std::move(events)));
    }
    entry.windows.prepend(std::move(w));
    if (entry.windows.size() > WindowsKept)
        releaseBeside(entry.windows.takeLast());
    return entry.windows.front();
}

bool VdirEventStore::expandWindow(const CalendarFolder &f, const QString &name, FileEntry &entry,
                                  const QDateTime &start, const QDateTime &end, QDeadlineTimer deadline)
{
    if (!m_expanding || m_expanding->calendar != f.calendar.identifier || m_expanding->fileName != name ||
        m_expanding->start != start || m_expanding->end != end || m_expanding->generation != m_generation ||
        m_expanding->parsed != entry.parsed) {
        m_expanding.reset();
        m_expanding.emplace();
        Expanding &x = *m_expanding;
        x.calendar = f.calendar.identifier;
        x.fileName = name;
        x.start = start;
        x.end = end;
        x.generation = m_generation;
        x.parsed = entry.parsed;
        x.expansion = std::make_unique<IcalEventFile::Expansion>(entry.parsed, start, end);
    }
    Expanding &x = *m_expanding;
    if (x.expansion) {
        if (!x.expansion->run(deadline))
            return false;
        x.occurrences = x.expansion->take();
        x.expansion.reset();
        x.events.reserve(x.occurrences.size());
        x.startsMs.reserve(size_t(x.occurrences.size()));
    }
    // Put in context a few at a time as well: a runaway series gives a
    // thousand events.
    constexpr qsizetype LookEvery = 64;
    for (qsizetype n = 1; x.events.size() < x.occurrences.size(); ++n) {
        x.events << withContext(x.occurrences.at(x.events.size()), f, name);
        x.startsMs.push_back(x.events.constLast().start.toMSecsSinceEpoch());
        if (n % LookEvery == 0 && x.events.size() < x.occurrences.size() && deadline.hasExpired())
            return false;
    }
    keepWindow(entry, WindowOccurrences{start, end, std::move(x.events)}, &x.startsMs);
    m_expanding.reset();
    return true;
}

bool VdirEventStore::prepareEvents(const QDateTime &start, const QDateTime &end,
                                   const QStringList &calendarIdentifiers, QDeadlineTimer deadline)
{
    ensureScanned();
    bool first = true;
    const qint64 startMs = start.toMSecsSinceEpoch();
    const qint64 endMs = end.toMSecsSinceEpoch();
    for (CalendarFolder &f : m_calendars) {
        if (!calendarIdentifiers.contains(f.calendar.identifier))
            continue;
        for (auto &[name, entry] : f.files) {
            if (!entry.parsed ||
                std::any_of(entry.windows.cbegin(), entry.windows.cend(),
                            [&](const WindowOccurrences &w) { return w.isFor(startMs, endMs); }))
                continue;
            if (!first && deadline.hasExpired())
                return false;
            first = false;
            if (!expandWindow(f, name, entry, start, end, deadline))
                return false;
        }
    }
    // Then the answer itself, file by file, for events() to give as it is.
    if (m_lastQuery && m_lastQuery->start == start && m_lastQuery->end == end &&
        m_lastQuery->calendars == calendarIdentifiers && m_lastQuery->generation == m_generation)
        return true;
    if (!m_building || m_building->query.start != start || m_building->query.end != end ||
        m_building->query.calendars != calendarIdentifiers || m_building->query.generation != m_generation) {
        // The last answer no longer holds: let go of below, a part a step
        // (tens of thousands of events freed at once held the step that
        // ended the answer for several milliseconds). When others still
        // hold it, only our share goes.
        if (m_lastQuery && m_retiring.isEmpty() && m_lastQuery->events.isDetached())
            m_retiring = std::move(m_lastQuery->events);
        m_lastQuery.reset();
        m_building =
            Building{LastQuery{start, end, calendarIdentifiers, m_generation, {}, {}}, 0, QString(), 0};
        // Every window is kept by now: room for all of it at once, whatever
        // the last answer was (a day's, asked by another view, is small),
        // as growing it in one step moves every event again.
        m_building->query.events.reserve(
            std::max(m_lastEventCount, keptEventCount(start, end, calendarIdentifiers)));
    }
    Building &b = *m_building;
    constexpr int LookEvery = 64;
    for (int n = 1; !m_retiring.isEmpty(); ++n) {
        m_retiring.removeLast(); // from the end: nothing moves
        if (n % LookEvery == 0 && deadline.hasExpired())
            return false;
    }
    m_retiring = {};
    for (; b.folder < m_calendars.size(); ++b.folder, b.nextFile.clear()) {
        CalendarFolder &f = m_calendars[b.folder];
        if (!calendarIdentifiers.contains(f.calendar.identifier))
            continue;
        for (auto it = f.files.lower_bound(b.nextFile); it != f.files.end(); ++it) {
            if (!it->second.parsed)
                continue;
            if (!first && deadline.hasExpired()) {
                b.nextFile = it->first;
                return false;
            }
            first = false;
            const WindowOccurrences &w = windowOf(f, it->first, it->second, start, end);
            // A few events at a time as well: copying a runaway series'
            // thousand events took several milliseconds.
            for (qsizetype n = 1; b.nextEvent < w.events.size(); ++n) {
                b.query.events.append(w.events.at(b.nextEvent++));
                if (n % LookEvery == 0 && b.nextEvent < w.events.size() && deadline.hasExpired()) {
                    b.nextFile = it->first;
                    return false;
                }
            }
            b.nextEvent = 0;
            b.query.files.push_back(QueriedFile{&it->second, it->second.version, 0, w.events.size()});
        }
    }
    m_lastEventCount = b.query.events.size();
    m_lastQuery = std::move(b.query);
    m_building.reset();
    return true;
}

QList<Event> VdirEventStore::occurrencesWithExternalIdentifier(const QString &uid, const QDateTime &start,
                                                               const QDateTime &end,
                                                               const QStringList &calendarIdentifiers)
{
    ensureScanned();
    QList<Event> out;
    const QList<std::pair<QString, QString>> places = m_uidIndex.value(uid);
    if (places.isEmpty())
        return out;
    // By the UID index, in events()' order: calendar by calendar, file by
    // file name, the window's occurrences as events() takes them.
    for (CalendarFolder &f : m_calendars) {
        if (!calendarIdentifiers.contains(f.calendar.identifier))
            continue;
        QStringList names;
        for (const auto &[calendar, fileName] : places)
            if (calendar == f.calendar.identifier && !names.contains(fileName))
                names << fileName;
        names.sort();
        const qint64 startMs = start.toMSecsSinceEpoch();
        const qint64 endMs = end.toMSecsSinceEpoch();
        for (const QString &name : std::as_const(names)) {
            const auto entry = f.files.find(name);
            if (entry == f.files.end() || !entry->second.parsed)
                continue;
            const QList<WindowOccurrences> &windows = entry->second.windows;
            const auto kept = std::find_if(windows.begin(), windows.end(), [&](const WindowOccurrences &w) {
                return w.isFor(startMs, endMs);
            });
            if (kept != windows.end()) {
                for (const Event &e : kept->events)
                    if (e.uid == uid)
                        out << e;
                continue;
            }
            // That series alone, in the window's order (by start, the
            // file's order where equal): expanding a file of tens of
            // thousands of events for one held the window; the whole
            // window is left to the questions of the window, in steps.
            QList<Event> own = entry->second.parsed->occurrencesOf(uid, start, end);
            std::stable_sort(own.begin(), own.end(), [](const Event &a, const Event &b) {
                return a.start.toMSecsSinceEpoch() < b.start.toMSecsSinceEpoch();
            });
            for (Event &e : own)
                out << withContext(std::move(e), f, name);
        }
    }
    return out;
}

QList<Event> VdirEventStore::eventsWithExternalIdentifier(const QString &uid)
{
    ensureScanned();
    QList<Event> out;
    for (const auto &[calendar, fileName] : m_uidIndex.value(uid)) {
        const CalendarFolder *f = folder(calendar);
        if (!f)
            continue;
        const auto entry = f->files.find(fileName);
        if (entry == f->files.end() || !entry->second.parsed)
            continue;
        for (const Event &e : entry->second.parsed->storedEventsOf(uid))
            out << withContext(e, *f, fileName);
    }
    return out;
}

std::optional<Event> VdirEventStore::loneEventNamed(const QString &uid,
                                                    const QStringList &calendarIdentifiers)
{
    ensureScanned();
    std::optional<Event> lone;
    const auto held = m_uidIndex.constFind(uid);
    if (held == m_uidIndex.constEnd())
        return lone;
    // As eventsWithExternalIdentifier finds them, counted in their files.
    for (const auto &[calendar, fileName] : *held) {
        const CalendarFolder *f = folder(calendar);
        if (!f || !calendarIdentifiers.contains(f->calendar.identifier))
            continue;
        const auto entry = f->files.find(fileName);
        if (entry == f->files.end() || !entry->second.parsed)
            continue;
        bool single = false;
        const qsizetype count = entry->second.parsed->storedCountOf(uid, &single);
        if (count == 0)
            continue;
        if (lone || !single)
            return std::nullopt;
        lone.emplace();
        lone->uid = uid;
        lone->calendarIdentifier = f->calendar.identifier;
        lone->storedCalendarIdentifier = f->calendar.identifier;
        lone->fileName = fileName;
    }
    return lone;
}

QList<Event> VdirEventStore::storedEvents(const QString &calendarIdentifier)
{
    ensureScanned();
    QList<Event> out;
    const CalendarFolder *f = folder(calendarIdentifier);
    if (!f)
        return out;
    for (const auto &[name, entry] : f->files) {
        if (!entry.parsed)
            continue;
        for (const Event &e : entry.parsed->storedEvents())
            out << withContext(e, *f, name);
    }
    return out;
}

// Writing

Event VdirEventStore::newEvent(const QString &calendarIdentifier)
{
    Event event;
    event.calendarIdentifier = calendarIdentifier;
    return event;
}

Event VdirEventStore::newEventTakenOut(const Event &occurrence)
{
    Event event = newEvent(occurrence.calendarIdentifier);
    if (occurrence.isNew())
        return event;
    const QString stored = occurrence.storedCalendarIdentifier.isEmpty()
                               ? occurrence.calendarIdentifier
                               : occurrence.storedCalendarIdentifier;
    VdirFileSystem::FileStat baseStat;
    QString error;
    if (const auto current = contentsForEdit(stored, occurrence.fileName, &baseStat, &error)) {
        icalcomponent *root = icalcomponent_new_clone(current->root());
        event.takenOutText = IcalEventEditor(root).takenOutText(occurrence);
        icalcomponent_free(root);
    }
    return event;
}

bool VdirEventStore::writableFolder(const QString &identifier, QString *error)
{
    const CalendarFolder *f = folder(identifier);
    if (!f) {
        *error = QStringLiteral("The calendar \"%1\" does not exist.").arg(identifier);
        return false;
    }
    if (f->calendar.unwritableForNow) {
        *error =
            QStringLiteral("The folder of the calendar \"%1\" cannot be written.").arg(f->calendar.title);
        return false;
    }
    if (!f->calendar.allowsContentModifications) {
        *error = QStringLiteral("The calendar \"%1\" is read-only.").arg(f->calendar.title);
        return false;
    }
    return true;
}

void VdirEventStore::indexPending()
{
    m_pendingAt.clear();
    // The first of a file's changes is the one found, as before.
    for (qsizetype i = m_pending.size(); i-- > 0;)
        m_pendingAt.insert(pendingKey(m_pending[i].calendar, m_pending[i].targetName), i);
}

VdirEventStore::PendingFile *VdirEventStore::pendingFor(const QString &calendar, const QString &fileName)
{
    const auto it = m_pendingAt.constFind(pendingKey(calendar, fileName));
    return it == m_pendingAt.constEnd() ? nullptr : &m_pending[*it];
}

std::shared_ptr<const IcalEventFile> VdirEventStore::contentsForEdit(const QString &calendar,
                                                                     const QString &fileName,
                                                                     VdirFileSystem::FileStat *baseStat,
                                                                     QString *error)
{
    if (PendingFile *p = pendingFor(calendar, fileName)) {
        if (!p->content)
            *error = QStringLiteral("The event was removed.");
        *baseStat = p->baseStat;
        return p->content;
    }
    CalendarFolder *f = folder(calendar);
    const auto it = f ? f->files.find(fileName) : decltype(f->files.end())();
    if (!f || it == f->files.end()) {
        *error = FileGone;
        return nullptr;
    }
    FileEntry &entry = it->second;
    const QString path = f->path + QLatin1Char('/') + fileName;
    bool missing = false;
    const auto st = m_files->stat(path, &missing);
    if (!st) {
        *error = missing ? FileGone : QStringLiteral("Cannot read %1.").arg(path);
        return nullptr;
    }
    if (entry.unreadable || !entry.parsed || *st != entry.stat) {
        // Never write from a stale or failed parse: read the file again.
        const bool badly = readsBadly(entry);
        if (!parseInto(path, &entry)) {
            updateReadErrors(f);
            *error = QStringLiteral("Cannot read %1; it was left as it is.").arg(path);
            return nullptr;
        }
        f->readErrorsStale = f->readErrorsStale || badly || readsBadly(entry);
        m_indexDirty = true;
    }
    if (entry.parsed->hasParseErrors()) {
        m_refusedForGood = true;
        *error = QStringLiteral("%1 holds parts this program cannot read; it was left as it is.").arg(path);
        return nullptr;
    }
    *baseStat = entry.stat;
    return entry.parsed;
}

void VdirEventStore::stage(const PendingFile &change)
{
    const QString where = change.fromCalendar.isEmpty() ? change.calendar : change.fromCalendar;
    const PendingKey key = pendingKey(where, change.fileName);
    if (const auto earlier = m_pendingAt.constFind(key); earlier != m_pendingAt.constEnd()) {
        PendingFile &p = m_pending[*earlier];
        {
            // A further change of a file already waiting: keep where it
            // started from.
            const QString from = p.fromCalendar;
            const QString name = p.fileName;
            const bool changed = p.contentChanged || change.contentChanged;
            std::vector<EventIntent> intents = std::move(p.intents);
            intents.insert(intents.end(), change.intents.begin(), change.intents.end());
            p = change;
            p.intents = std::move(intents);
            p.fromCalendar = from.isEmpty() && where != change.calendar ? where : from;
            p.fileName = name;
            p.contentChanged = changed;
            if (p.fromCalendar == p.calendar && p.targetName == p.fileName)
                p.fromCalendar.clear();
            indexPending();
            return;
        }
    }
    // (Its own key is not there: looked for above.)
    if (const PendingKey target = pendingKey(change.calendar, change.targetName);
        target == key || !m_pendingAt.contains(target))
        m_pendingAt.insert(target, m_pending.size());
    m_pending << change;
}

QString VdirEventStore::freeFileName(const QString &calendar, const QString &preferred)
{
    const CalendarFolder *f = folder(calendar);
    auto taken = [&](const QString &name) {
        return (f && f->files.count(name)) || pendingFor(calendar, name);
    };
    QString name = preferred;
    while (name.isEmpty() || taken(name))
        name = IcalEventEditor::newUid() + QStringLiteral(".ics");
    return name;
}

bool VdirEventStore::finish(bool commitNow, QString *error)
{
    return !commitNow || commit(error);
}

void VdirEventStore::takeWrittenAlarms(Event &occurrence)
{
    if (occurrence.isNew())
        return;
    const QString stored = occurrence.storedCalendarIdentifier.isEmpty()
                               ? occurrence.calendarIdentifier
                               : occurrence.storedCalendarIdentifier;
    QString ignored;
    VdirFileSystem::FileStat stat;
    const auto current = contentsForEdit(stored, occurrence.fileName, &stat, &ignored);
    if (!current)
        return;
    // A copy: the file's tree is shared with its readers.
    icalcomponent *root = icalcomponent_new_clone(current->root());
    const QList<QByteArray> texts = IcalEventEditor(root).alarmTexts(occurrence);
    icalcomponent_free(root);
    if (texts.size() != occurrence.alarms.size())
        return;
    for (qsizetype i = 0; i < texts.size(); ++i)
        occurrence.alarms[i].written = texts[i];
}

bool VdirEventStore::save(Event &event, RepeatSpan span, bool commitNow, QString *error)
{
    m_refusedForGood = false;
    finishFilesSteps();
    ensureScanned();
    QString ignored;
    QString &message = error ? *error : ignored;
    if (event.calendarIdentifier.isEmpty()) {
        message = QStringLiteral("The event has no calendar.");
        return false;
    }
    if (!writableFolder(event.calendarIdentifier, &message))
        return false;
    if (event.isNew()) {
        icalcomponent *root = IcalEventEditor::newFile(event);
        auto content = IcalEventFile::fromComponent(root, &message);
        if (!content)
            return false;
        PendingFile change;
        change.calendar = event.calendarIdentifier;
        change.targetName = freeFileName(event.calendarIdentifier, event.uid + QStringLiteral(".ics"));
        change.fileName = change.targetName;
        change.content = content;
        stage(change);
        event.fileName = change.targetName;
        event.storedCalendarIdentifier = event.calendarIdentifier;
        return finish(commitNow, error);
    }

    const QString stored =
        event.storedCalendarIdentifier.isEmpty() ? event.calendarIdentifier : event.storedCalendarIdentifier;
    const bool moving = stored != event.calendarIdentifier;
    if (!writableFolder(stored, &message))
        return false;
    if (moving && event.recurrenceId && span == RepeatSpan::ThisEvent) {
        message = QStringLiteral("One occurrence cannot move to another calendar alone.");
        return false;
    }
    VdirFileSystem::FileStat baseStat;
    auto current = contentsForEdit(stored, event.fileName, &baseStat, &message);
    if (!current)
        return false;
    // An edit of one event in a file of thousands copies the file's tree,
    // lines and events: their large blocks come from the heap, and the
    // memory one step frees serves the next, not mapped and faulted in anew.
    std::optional<HeapPolicy::Roomy> roomy;
    if (current->uidCount() >= ManyEvents)
        roomy.emplace();
    const PendingFile *earlier = pendingFor(stored, event.fileName);
    const bool existed = !earlier || earlier->existed;
    EventIntent intent = EventFileWriter::intentOf(*current, event, EventIntent::Kind::Save, span);
    EventFileWriter::Applied applied;
    if (!EventFileWriter::apply(current, intent, &applied, &message)) {
        // A move no rule can give is never written, whenever it is tried.
        m_refusedForGood = m_refusedForGood || applied.refusedForGood;
        return false;
    }
    // The file's tree as it was is the cache's alone from here: the cache
    // lets it go beside the window once the edit is written.
    releaseBeside(std::move(current));
    if (!intent.splitUid.isEmpty())
        event.uid = intent.splitUid;
    const std::shared_ptr<const IcalEventFile> &edited = applied.file;
    const std::shared_ptr<const IcalEventFile> &split = applied.split;
    PendingFile change;
    change.fileName = event.fileName;
    change.content = edited;
    change.existed = existed;
    change.baseStat = baseStat;
    change.intents.push_back(std::move(intent));
    if (moving && !split) {
        change.calendar = event.calendarIdentifier;
        change.fromCalendar = stored;
        change.targetName = freeFileName(event.calendarIdentifier, event.fileName);
    } else {
        change.calendar = stored;
        change.targetName = event.fileName;
    }
    stage(change);
    if (split) {
        PendingFile added;
        added.calendar = event.calendarIdentifier;
        added.targetName = freeFileName(event.calendarIdentifier, event.uid + QStringLiteral(".ics"));
        added.fileName = added.targetName;
        added.content = split;
        stage(added);
        event.fileName = added.targetName;
    } else {
        event.fileName = change.targetName;
    }
    event.storedCalendarIdentifier = event.calendarIdentifier;
    return finish(commitNow, error);
}

bool VdirEventStore::remove(const Event &event, RepeatSpan span, bool commitNow, QString *error)
{
    m_refusedForGood = false;
    finishFilesSteps();
    ensureScanned();
    QString ignored;
    QString &message = error ? *error : ignored;
    if (event.isNew()) {
        message = QStringLiteral("The event was never saved.");
        return false;
    }
    const QString stored =
        event.storedCalendarIdentifier.isEmpty() ? event.calendarIdentifier : event.storedCalendarIdentifier;
    if (!writableFolder(stored, &message))
        return false;
    auto removeWhole = [&](const VdirFileSystem::FileStat &baseStat, bool existed, EventIntent removal) {
        // The file goes whole: nothing of it is edited (a copy of its tree
        // written out again for each of thousands held a delete of many).
        PendingFile change;
        change.calendar = stored;
        change.fileName = event.fileName;
        change.targetName = event.fileName;
        change.existed = existed;
        change.baseStat = baseStat;
        change.intents.push_back(std::move(removal));
        stage(change);
        return finish(commitNow, error);
    };
    // Staged for a later commit, from the file as last read: the commit
    // finds it changed on disk (its stat) and writes nothing, as for any
    // file changed since it was read.
    if (!commitNow && !event.recurrenceId && !pendingFor(stored, event.fileName)) {
        const CalendarFolder *f = folder(stored);
        const auto it = f->files.find(event.fileName);
        if (it != f->files.end() && !it->second.unreadable && it->second.parsed &&
            !it->second.parsed->hasParseErrors() && EventFileWriter::holdsOnly(*it->second.parsed, event.uid))
            return removeWhole(
                it->second.stat, true,
                EventFileWriter::intentOf(*it->second.parsed, event, EventIntent::Kind::Remove, span));
    }
    VdirFileSystem::FileStat baseStat;
    const auto current = contentsForEdit(stored, event.fileName, &baseStat, &message);
    if (!current) {
        // Another program renamed the file: the event is removed where it
        // is now; deleted with its file, there is nothing left to remove.
        if (message != FileGone || !m_pending.isEmpty())
            return false;
        refresh();
        for (const auto &[calendar, fileName] : m_uidIndex.value(event.uid)) {
            if (calendar != stored || fileName == event.fileName)
                continue;
            Event moved = event;
            moved.fileName = fileName;
            return remove(moved, span, commitNow, error);
        }
        if (!m_uidIndex.contains(event.uid)) {
            message.clear();
            return true;
        }
        return false;
    }
    // As for an edit (see save).
    std::optional<HeapPolicy::Roomy> roomy;
    if (current->uidCount() >= ManyEvents)
        roomy.emplace();
    const bool existed = !pendingFor(stored, event.fileName) || pendingFor(stored, event.fileName)->existed;
    EventIntent intent = EventFileWriter::intentOf(*current, event, EventIntent::Kind::Remove, span);
    EventFileWriter::Applied applied;
    if (!EventFileWriter::apply(current, intent, &applied, &message))
        return false;
    PendingFile change;
    change.calendar = stored;
    change.fileName = event.fileName;
    change.targetName = event.fileName;
    change.content = applied.file;
    change.existed = existed;
    change.baseStat = baseStat;
    change.intents.push_back(std::move(intent));
    stage(change);
    return finish(commitNow, error);
}

bool VdirEventStore::moveEvent(Event &event, const QString &calendarIdentifier, bool commitNow,
                               QString *error)
{
    m_refusedForGood = false;
    finishFilesSteps();
    ensureScanned();
    QString ignored;
    QString &message = error ? *error : ignored;
    const QString stored =
        event.storedCalendarIdentifier.isEmpty() ? event.calendarIdentifier : event.storedCalendarIdentifier;
    if (stored == calendarIdentifier)
        return finish(commitNow, error);
    if (!writableFolder(calendarIdentifier, &message) || !writableFolder(stored, &message))
        return false;
    VdirFileSystem::FileStat baseStat;
    const auto current = contentsForEdit(stored, event.fileName, &baseStat, &message);
    if (!current)
        return false;
    PendingFile change;
    change.calendar = calendarIdentifier;
    change.fromCalendar = stored;
    change.fileName = event.fileName;
    change.targetName = freeFileName(calendarIdentifier, event.fileName);
    change.content = current;
    change.contentChanged = pendingFor(stored, event.fileName) != nullptr;
    change.existed = !pendingFor(stored, event.fileName) || pendingFor(stored, event.fileName)->existed;
    change.baseStat = baseStat;
    stage(change);
    event.calendarIdentifier = calendarIdentifier;
    event.storedCalendarIdentifier = calendarIdentifier;
    event.fileName = change.targetName;
    return finish(commitNow, error);
}

bool VdirEventStore::commitFiles(QString *error, bool apart)
{
    finishFilesSteps();
    ++m_generation;
    QStringList errors;
    const QList<PendingFile> pending = std::move(m_pending);
    m_pending.clear();
    m_pendingAt.clear();
    // The whole commit is planned before any file is touched: each file's
    // text before and after, a move as the file written where it goes and
    // then removed where it was (a crash between leaves it twice, never
    // nowhere). One file that cannot be planned stops the commit.
    std::vector<EventFileWrite> plan;
    std::vector<EventFileChange> told;                        // by plan entry
    std::vector<std::shared_ptr<const IcalEventFile>> parses; // by plan entry
    // The user's changes a plan entry makes in its file where it stands
    // (none: a new file, or one moved or removed by a move).
    std::vector<std::vector<EventIntent>> intents; // by plan entry
    // (Each grown entry by entry faulted its pages in twice over.)
    plan.reserve(size_t(pending.size()) + 1);
    told.reserve(size_t(pending.size()) + 1);
    parses.reserve(size_t(pending.size()) + 1);
    intents.reserve(size_t(pending.size()) + 1);
    // The files as they are now, read on a few threads when there are many
    // (a delete of thousands waited for each in turn). A file removed whole
    // while it is as it was read (or written by us) is planned from the
    // bytes kept of it when the plan is written apart: that writer reads
    // each file as it removes it, and makes the removal again over one
    // another program changed meanwhile. (Read here, thousands held the window.)
    std::vector<QString> paths;
    std::vector<size_t> readAt(size_t(pending.size()), 0); // in paths, plus one; 0: not read
    std::vector<std::optional<QByteArray>> kept(size_t(pending.size()));
    // Each file's entry where it is now, looked up once (thousands of
    // names in a map, looked up again for its UIDs).
    std::vector<const FileEntry *> entries(size_t(pending.size()), nullptr);
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const PendingFile &p = pending[i];
        const CalendarFolder *f = folder(p.fromCalendar.isEmpty() ? p.calendar : p.fromCalendar);
        if (!f || !p.existed)
            continue;
        const auto it = f->files.find(p.fileName);
        if (it != f->files.end())
            entries[size_t(i)] = &it->second;
        if (apart && !p.content && p.fromCalendar.isEmpty()) {
            if (it != f->files.end() && it->second.bytes && !it->second.unreadable &&
                it->second.stat == p.baseStat) {
                kept[size_t(i)] = it->second.bytes;
                continue;
            }
        }
        paths.push_back(f->path + QLatin1Char('/') + p.fileName);
        readAt[size_t(i)] = paths.size();
    }
    const std::vector<BytesRead> reads = readBytesWith(m_files, paths);
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const PendingFile &p = pending[i];
        const QString from = p.fromCalendar.isEmpty() ? p.calendar : p.fromCalendar;
        const CalendarFolder *fromFolder = folder(from);
        const CalendarFolder *toFolder = folder(p.calendar);
        if (!fromFolder || !toFolder) {
            errors << QStringLiteral("The calendar of %1 is gone.").arg(p.fileName);
            continue;
        }
        std::optional<QByteArray> before = kept[size_t(i)];
        QStringList uids;
        if (p.existed && !before) {
            const QString oldPath = fromFolder->path + QLatin1Char('/') + p.fileName;
            // Read with its stat (a stat of its own first doubled the calls
            // for a delete of thousands); looked at alone when it fails.
            const BytesRead &read = reads[readAt[size_t(i)] - 1];
            const VdirFileSystem::FileStat readStat = read.stat;
            const QString readError = read.error;
            before = read.bytes;
            bool missing = false;
            if (const auto st = before ? std::optional(readStat) : m_files->stat(oldPath, &missing);
                !st || *st != p.baseStat) {
                errors << QStringLiteral("%1 changed on disk since it was read; it was left as it is.")
                              .arg(oldPath);
                continue;
            }
            if (!before || readStat != p.baseStat) {
                errors << (before
                               ? QStringLiteral("%1 changed on disk since it was read; it was left as it is.")
                                     .arg(oldPath)
                               : readError);
                continue;
            }
        }
        if (const FileEntry *entry = entries[size_t(i)]; entry && entry->parsed)
            uids = entry->parsed->uids();
        if (!p.content) {
            plan.push_back({from, p.fileName, before, std::nullopt});
            told.push_back({from, p.fileName, before, std::nullopt, uids});
            parses.push_back(nullptr);
            intents.push_back(p.fromCalendar.isEmpty() ? p.intents : std::vector<EventIntent>{});
            continue;
        }
        if (const QStringList written = p.content->uids(); written != uids) {
            // A file may hold tens of thousands: looked up in a set, not the list.
            QSet<QString> held(uids.cbegin(), uids.cend());
            for (const QString &uid : written)
                if (!held.contains(uid)) {
                    held.insert(uid);
                    uids << uid;
                }
        }
        const QByteArray text =
            (!p.existed || p.contentChanged) ? p.content->serialize() : before.value_or(QByteArray());
        const bool moving = p.existed && from != p.calendar;
        plan.push_back({p.calendar, p.targetName, moving ? std::nullopt : before, text});
        told.push_back({p.calendar, p.targetName, moving ? std::nullopt : before, text, uids});
        parses.push_back(p.content);
        intents.push_back(p.existed && !moving && p.targetName == p.fileName ? p.intents
                                                                             : std::vector<EventIntent>{});
        if (moving) {
            plan.push_back({from, p.fileName, before, std::nullopt});
            told.push_back({from, p.fileName, before, std::nullopt, uids});
            parses.push_back(nullptr);
            intents.emplace_back();
        }
    }
    // A file written and then removed again is never touched; one that
    // holds already what it is to hold is left as it is.
    for (size_t i = plan.size(); i-- > 0;) {
        if (plan[i].expect == plan[i].text) {
            plan.erase(plan.begin() + qsizetype(i));
            told.erase(told.begin() + qsizetype(i));
            parses.erase(parses.begin() + qsizetype(i));
            intents.erase(intents.begin() + qsizetype(i));
        }
    }
    auto failed = [&] {
        updateStaleReadErrors();
        if (m_indexDirty)
            rebuildUidIndex();
        if (error)
            *error = errors.join(QLatin1Char('\n'));
        return false;
    };
    if (m_indexDirty)
        rebuildUidIndex();
    for (size_t i = 0; i < told.size(); ++i) {
        EventFileChange &c = told[i];
        c.intents = intents[i];
        // The other files that hold its events now (the same invitation in
        // another calendar, a conflict copy): Undo never takes one of them
        // for this file renamed. Those a removal names, and the events the
        // change made (not every UID of a file of thousands).
        QStringList named;
        for (const EventIntent &intent : c.intents)
            named << intent.uid;
        for (const QString &uid : c.after ? named : c.uids)
            for (const auto &place : m_uidIndex.value(uid))
                if (place != std::pair(c.calendar, c.fileName) &&
                    std::find(c.heldElsewhere.begin(), c.heldElsewhere.end(), place) == c.heldElsewhere.end())
                    c.heldElsewhere.push_back(place);
    }
    if (!errors.isEmpty())
        return failed();
    if (plan.empty())
        return true;

    // Recorded before the first rename; a commit that cannot be recorded
    // writes nothing (the record keeps it waiting).
    EventWriteRecord *record = writeRecord();
    QString recordId;
    QString message;
    // Written apart by the record, a step at a time (takeWrittenFiles takes
    // each file in): nothing is written here.
    if (const auto apartAs =
            apart && record ? record->writeApart(plan, told, &message) : EventWriteRecord::Apart::No;
        apartAs != EventWriteRecord::Apart::No) {
        if (EventFileChanges *listening = EventFileChanges::current())
            listening->add(std::move(told));
        if (apartAs == EventWriteRecord::Apart::Failed) {
            errors << message;
            return failed();
        }
        return true;
    }
    // Written here after all (too few files to go apart): those planned
    // from their kept bytes are looked at now, as the others were.
    if (std::any_of(kept.begin(), kept.end(), [](const auto &k) { return k.has_value(); })) {
        std::vector<QString> keptPaths(kept.size());
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i])
                keptPaths[i] = folder(pending[qsizetype(i)].calendar)->path + QLatin1Char('/') +
                               pending[qsizetype(i)].fileName;
        const std::vector<BytesRead> now = readBytesWith(m_files, keptPaths);
        for (size_t i = 0; i < kept.size(); ++i) {
            if (!kept[i] || (now[i].bytes == kept[i] && now[i].stat == pending[qsizetype(i)].baseStat))
                continue;
            bool missing = false;
            errors << (now[i].bytes || !m_files->stat(keptPaths[i], &missing)
                           ? QStringLiteral("%1 changed on disk since it was read; it was left as it is.")
                                 .arg(keptPaths[i])
                           : now[i].error);
        }
        if (!errors.isEmpty())
            return failed();
    }
    if (record && !record->begin(plan, told, &recordId, &message)) {
        errors << message;
        if (EventFileChanges *listening = EventFileChanges::current())
            listening->add(std::move(told));
        return failed();
    }
    bool whole = true;
    bool theirsKept = false; // a file another program wrote meanwhile is left as it wrote it
    for (size_t i = 0; i < plan.size() && whole; ++i) {
        EventFileWrite &w = plan[i];
        CalendarFolder *f = folder(w.calendar);
        const QString path = f->path + QLatin1Char('/') + w.fileName;
        if (!w.text) {
            bool missing = false;
            if (!m_files->stat(path, &missing) && missing) {
                forgetFile(w.calendar, w.fileName);
                continue;
            }
        }
        // Each file is replaced only while it holds what the plan read
        // (looked at right before the rename): one another program wrote
        // meanwhile gets the change made again over what it holds now.
        std::shared_ptr<const IcalEventFile> content = parses[i];
        for (int tries = 0;; ++tries) {
            VdirFileSystem::ReplaceGuard guard(path, w.expect);
            VdirFileSystem::FileStat written;
            whole = w.text ? m_files->writeAtomically(path, *w.text, &written, &message)
                           : m_files->removeFile(path, &message);
            if (whole) {
                if (!w.text)
                    forgetFile(w.calendar, w.fileName);
                else
                    adoptOwnWrite(w.calendar, w.fileName, written, content, w.text);
                break;
            }
            if (!guard.changed() || tries == 3)
                break;
            // Another program wrote it meanwhile: the user's changes are
            // made again over what it holds now, or nothing is written.
            EventFileWriter::Rewritten over;
            QString why;
            if (intents[i].empty()) {
                why = guard.now() ? QStringLiteral("another program wrote it")
                                  : QStringLiteral("another program removed it");
            } else if (EventFileWriter::applyOver(guard.now(), intents[i], &over, &why)) {
                // A split's new series is made again from it too.
                for (const auto &made : over.splits)
                    for (size_t j = i + 1; j < plan.size(); ++j)
                        if (parses[j] && !plan[j].expect && parses[j]->uids() == made->uids()) {
                            plan[j].text = made->serialize();
                            parses[j] = made;
                            for (EventFileChange &c : told)
                                if (c.calendar == plan[j].calendar && c.fileName == plan[j].fileName)
                                    c.after = plan[j].text;
                        }
            }
            if (!why.isEmpty()) {
                message =
                    QStringLiteral("%1 changed on disk while it was written (%2); it was left as it is.")
                        .arg(path, why);
                theirsKept = true;
                break;
            }
            const std::optional<QByteArray> overText =
                over.file ? std::optional(over.file->serialize()) : std::nullopt;
            Log::line(QStringLiteral("calendar: %@ changed on disk while it was written; the change is "
                                     "made again over it"),
                      path);
            // What Undo puts back and the record tells: the file as found.
            for (EventFileChange &c : told)
                if (c.calendar == w.calendar && c.fileName == w.fileName) {
                    c.before = guard.now();
                    c.after = overText;
                }
            w.expect = guard.now();
            w.text = overText;
            content = over.file;
            if (w.text == w.expect) {
                // It holds already what it is to hold.
                bool missing = false;
                if (!w.text)
                    forgetFile(w.calendar, w.fileName);
                else if (const auto st = m_files->stat(path, &missing); st && content)
                    adoptOwnWrite(w.calendar, w.fileName, *st, content, w.text);
                whole = true;
                break;
            }
        }
    }
    if (!whole)
        errors << message;
    if (record)
        record->end(recordId, plan, told, whole, message);
    // Whoever keeps the changes (Undo) hears the whole plan: what did not
    // get written waits to be, as planned.
    if (EventFileChanges *listening = EventFileChanges::current())
        listening->add(std::move(told));
    // The store answers what the other program left.
    if (theirsKept)
        refresh();
    if (!whole)
        return failed();
    updateStaleReadErrors();
    if (m_indexDirty)
        rebuildUidIndex();
    return true;
}

void VdirEventStore::forgetFile(const QString &calendar, const QString &fileName)
{
    unindexFile(calendar, fileName);
    if (CalendarFolder *f = folder(calendar)) {
        const auto it = f->files.find(fileName);
        if (it == f->files.end())
            return;
        f->readErrorsStale = f->readErrorsStale || readsBadly(it->second);
        f->files.erase(it);
    }
}

void VdirEventStore::adoptOwnWrite(const QString &calendar, const QString &fileName,
                                   const VdirFileSystem::FileStat &written,
                                   std::shared_ptr<const IcalEventFile> content,
                                   const std::optional<QByteArray> &text)
{
    // Our own write: the cache takes its stat and tree, nothing is re-read;
    // the UID index learns the file's UIDs alone.
    CalendarFolder *f = folder(calendar);
    if (!f)
        return;
    // A file that holds the UIDs it held (an edit of one event of
    // thousands) keeps its places in the index as they are.
    const auto before = f->files.find(fileName);
    const bool uidsKept = before != f->files.end() && before->second.parsed && content &&
                          sameUids(before->second.parsed.get(), content.get());
    if (!uidsKept)
        unindexFile(calendar, fileName);
    FileEntry &entry = f->files[fileName];
    const bool badly = readsBadly(entry);
    entry.stat = written;
    // The tree it replaces, and its occurrences, are let go of beside the
    // window: a file of tens of thousands of events took a tenth of a
    // second to free.
    releaseBeside(std::exchange(entry.parsed, std::move(content)));
    entry.bytes = text ? keptBytes(*text, *entry.parsed) : std::nullopt;
    entry.calendars = text ? IcalEventFile::calendarHashes(*text) : std::vector<size_t>{};
    entry.shrunkStat.reset();
    entry.unreadable = false;
    entry.heldUids.reset();
    releaseBeside(std::exchange(entry.windows, {}));
    entry.version = ++m_fileVersions;
    entry.seen = m_scanGeneration;
    f->readErrorsStale = f->readErrorsStale || badly || readsBadly(entry);
    if (!uidsKept)
        for (const QString &uid : entry.parsed->uids())
            m_uidIndex[uid].append({calendar, fileName});
}

bool VdirEventStore::readFileText(const QString &calendarIdentifier, const QString &fileName,
                                  std::optional<QByteArray> *text, QString *error)
{
    finishFilesSteps();
    return readFileNow(calendarIdentifier, fileName, text, error);
}

EventStore::FileReader VdirEventStore::fileReader()
{
    ensureScanned();
    QHash<QString, QString> paths;
    for (const CalendarFolder &f : m_calendars)
        paths.insert(f.calendar.identifier, f.path);
    return [paths, files = m_files](const QString &calendarIdentifier, const QString &fileName,
                                    std::optional<QByteArray> *text, QString *error) {
        QString ignored;
        QString &message = error ? *error : ignored;
        const auto folder = paths.constFind(calendarIdentifier);
        if (folder == paths.constEnd()) {
            message = QStringLiteral("The calendar \"%1\" does not exist.").arg(calendarIdentifier);
            return false;
        }
        return readIfThere(*files, *folder + QLatin1Char('/') + fileName, text, message);
    };
}

bool VdirEventStore::calendarRemovedSince(const QString &identifier) const
{
    const CalendarFolder *f = folder(identifier);
    bool missing = false;
    return f && !m_files->stat(f->path, &missing) && missing;
}

bool VdirEventStore::readFileNow(const QString &calendarIdentifier, const QString &fileName,
                                 std::optional<QByteArray> *text, QString *error)
{
    ensureScanned();
    QString ignored;
    QString &message = error ? *error : ignored;
    const CalendarFolder *f = folder(calendarIdentifier);
    if (!f) {
        message = QStringLiteral("The calendar \"%1\" does not exist.").arg(calendarIdentifier);
        return false;
    }
    return readIfThere(*m_files, f->path + QLatin1Char('/') + fileName, text, message);
}

bool VdirEventStore::checkPut(const EventFileWrite &w, Put *put, QString *message)
{
    if (!writableFolder(w.calendar, message))
        return false;
    if (pendingFor(w.calendar, w.fileName)) {
        *message = QStringLiteral("A change of %1 waits to be written.").arg(w.fileName);
        return false;
    }
    put->path = folder(w.calendar)->path + QLatin1Char('/') + w.fileName;
    std::optional<QByteArray> now;
    if (!readFileNow(w.calendar, w.fileName, &now, message))
        return false;
    put->done = now == w.text;
    if (!put->done && now != w.expect) {
        *message = QStringLiteral("%1 changed since; it was left as it is.").arg(put->path);
        return false;
    }
    if (w.text && !put->done) {
        put->parsed = IcalEventFile::parse(*w.text, message);
        if (!put->parsed)
            return false;
    }
    return true;
}

bool VdirEventStore::makePut(const EventFileWrite &w, const Put &put, QString *message)
{
    if (put.done)
        return true;
    // Only over the file as checkPut found it.
    VdirFileSystem::ReplaceGuard guard(put.path, w.expect);
    if (!w.text) {
        if (!m_files->removeFile(put.path, message))
            return false;
        forgetFile(w.calendar, w.fileName);
        return true;
    }
    VdirFileSystem::FileStat written;
    if (!m_files->writeAtomically(put.path, *w.text, &written, message))
        return false;
    adoptOwnWrite(w.calendar, w.fileName, written, put.parsed, w.text);
    return true;
}

bool VdirEventStore::writeFiles(const std::vector<EventFileWrite> &files, QString *error)
{
    finishFilesSteps();
    ensureScanned();
    QString ignored;
    QString &message = error ? *error : ignored;
    // Every file is looked at before any is written.
    std::vector<Put> puts;
    for (const EventFileWrite &w : files) {
        Put put;
        if (!checkPut(w, &put, &message))
            return false;
        puts.push_back(std::move(put));
    }
    ++m_generation;
    bool ok = true;
    for (size_t i = 0; i < puts.size() && ok; ++i)
        ok = makePut(files[i], puts[i], &message);
    updateStaleReadErrors();
    if (m_indexDirty)
        rebuildUidIndex();
    return ok;
}

// The writer: each file checked as writeFiles checks it, then written; the
// first that fails stops the rest.
void VdirEventStore::writeFilesApart(const std::shared_ptr<FilesWriting> &writing, VdirFileSystem *files)
{
    using Written = FilesWriting::Written;
    QString error;
    bool ok = true;
    // Each folder synced once, before the write is told over (its record
    // let go of); a crash before that finds the record.
    std::optional<VdirFileSystem::DeferredSyncs> syncs(std::in_place);
    for (size_t i = 0; i < writing->files.size() && ok && !writing->stop.load(); ++i) {
        const EventFileWrite &w = writing->files[i];
        const QString &path = writing->paths[i];
        Written out;
        out.index = i;
        bool missing = false;
        std::optional<QByteArray> now;
        std::optional<VdirFileSystem::FileStat> readStat;
        if (files->stat(path, &missing)) {
            VdirFileSystem::FileStat read;
            now = files->read(path, VdirEventStore::MaxFileSize, &read, &error);
            ok = now.has_value();
            if (ok)
                readStat = read;
        } else if (!missing) {
            error = QStringLiteral("Cannot read %1.").arg(path);
            ok = false;
        }
        const bool held = ok && now == w.text;
        if (ok && !held && now != w.expect) {
            error = QStringLiteral("%1 changed since; it was left as it is.").arg(path);
            ok = false;
        }
        if (ok && !held) {
            out.changed = true;
            // Only over the file as it was read just now (its stat still
            // the one read: not read again, a delete of thousands).
            VdirFileSystem::ReplaceGuard guard(path, now, readStat);
            if (w.text) {
                out.parsed = IcalEventFile::parse(*w.text, &error);
                ok = out.parsed && files->writeAtomically(path, *w.text, &out.stat, &error);
            } else {
                ok = files->removeFile(path, &error);
            }
        }
        if (!ok)
            break;
        QMutexLocker lock(&writing->mutex);
        writing->written.push_back(std::move(out));
        if (writing->awaited)
            writing->tell();
    }
    // Who stopped it needs the files, not the disk: whatever is written
    // next in these folders comes after the sync on this one thread.
    writing->left.release();
    files->syncFolders(syncs->take());
    syncs.reset();
    {
        QMutexLocker lock(&writing->mutex);
        writing->ended = true;
        writing->ok = ok;
        writing->error = error;
        if (writing->awaited)
            writing->tell();
    }
    writing->done.release();
}

namespace
{
// One writer for every store, so that two writes never interleave.
QThreadPool &filesWriter()
{
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool; // outlives every store
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}
} // namespace

bool VdirEventStore::beginWriteFiles(const std::vector<EventFileWrite> &files, QString *error,
                                     std::function<void()> progressed)
{
    finishFilesSteps();
    // The last one's outcome was never asked for: it is over all the same.
    m_filesWriting.reset();
    ensureScanned();
    QString ignored;
    QString &message = error ? *error : ignored;
    auto writing = std::make_shared<FilesWriting>();
    for (const EventFileWrite &w : files) {
        if (!writableFolder(w.calendar, &message))
            return false;
        // Nothing is staged meanwhile: every save waits for the writer.
        if (pendingFor(w.calendar, w.fileName)) {
            message = QStringLiteral("A change of %1 waits to be written.").arg(w.fileName);
            return false;
        }
        writing->paths.push_back(folder(w.calendar)->path + QLatin1Char('/') + w.fileName);
    }
    writing->files = files;
    writing->progressed = std::move(progressed);
    m_filesWriting = writing;
    filesWriter().start([writing, fs = m_files] { writeFilesApart(writing, fs); });
    return true;
}

EventStore::FilesStep VdirEventStore::writeFilesStep(QDeadlineTimer deadline, QString *error)
{
    if (!m_filesWriting) {
        if (error)
            *error = QStringLiteral("No write of the calendar's files is under way.");
        return FilesStep::Failed;
    }
    if (!takeWrittenFiles(deadline))
        return FilesStep::More;
    const std::shared_ptr<FilesWriting> ended = std::exchange(m_filesWriting, nullptr);
    if (!ended->ok && error)
        *error = ended->error;
    return ended->ok ? FilesStep::Done : FilesStep::Failed;
}

std::optional<size_t> VdirEventStore::stopWriteFiles()
{
    if (!m_filesWriting)
        return std::nullopt;
    FilesWriting &writing = *m_filesWriting;
    writing.stop.store(true);
    // The file under way is finished: the wait is one file's at most, not
    // the folders' sync after it.
    writing.left.acquire();
    writing.left.release();
    {
        QMutexLocker lock(&writing.mutex);
        writing.progressed = nullptr; // its steps are over
    }
    takeWrittenFiles(QDeadlineTimer(std::chrono::hours(1)));
    // Waited for at the end (the disk it syncs may be gone then).
    m_stoppedWriting = std::exchange(m_filesWriting, nullptr);
    return m_stoppedWriting->seenTo;
}

bool VdirEventStore::isWritingFiles() const
{
    return m_filesWriting && !m_filesWriting->over;
}

bool VdirEventStore::takeWrittenFiles(QDeadlineTimer deadline)
{
    FilesWriting &writing = *m_filesWriting;
    if (writing.over)
        return true;
    if (deadline.isForever()) {
        writing.done.acquire();
        writing.done.release();
    }
    bool ended = false;
    {
        QMutexLocker lock(&writing.mutex);
        std::move(writing.written.begin(), writing.written.end(), std::back_inserter(writing.taking));
        writing.written.clear();
        ended = writing.ended;
    }
    ++m_generation;
    for (bool first = true; !writing.taking.empty() && (first || !deadline.hasExpired()); first = false) {
        const FilesWriting::Written &done = writing.taking.front();
        const EventFileWrite &w = writing.files[done.index];
        if (done.changed && !w.text)
            forgetFile(w.calendar, w.fileName);
        else if (done.changed)
            adoptOwnWrite(w.calendar, w.fileName, done.stat, done.parsed, w.text);
        writing.seenTo = done.index + 1;
        writing.taking.pop_front();
    }
    updateStaleReadErrors();
    if (m_indexDirty)
        rebuildUidIndex();
    if (ended && writing.taking.empty()) {
        writing.over = true;
        return true;
    }
    // More to follow: what is handed over already, or what the writer
    // writes next.
    QMutexLocker lock(&writing.mutex);
    writing.awaited = true;
    if (!writing.taking.empty() || !writing.written.empty() || writing.ended)
        writing.tell();
    return false;
}

void VdirEventStore::finishFilesSteps()
{
    if (m_filesWriting)
        takeWrittenFiles(QDeadlineTimer(QDeadlineTimer::Forever));
}

std::optional<SystemCalendar> VdirEventStore::createCalendar(const QString &sourceIdentifier,
                                                             const QString &title, QString *error)
{
    finishFilesSteps();
    ensureScanned();
    QString ignored;
    QString &message = error ? *error : ignored;
    const auto source = sourceWithIdentifier(sourceIdentifier);
    if (!source) {
        message = QStringLiteral("The calendar source is gone.");
        return std::nullopt;
    }
    const QString name = IcalEventEditor::newUid();
    const QString identifier = sourceIdentifier.isEmpty() ? name : sourceIdentifier + QLatin1Char('/') + name;
    const QString path = m_root + QLatin1Char('/') + identifier;
    const QColor color = colorForIdentifier(identifier);
    VdirFileSystem::FileStat written;
    if (!m_files->makeDirectory(path, &message) ||
        !m_files->writeAtomically(path + QStringLiteral("/displayname"), title.toUtf8() + '\n', &written,
                                  &message) ||
        !m_files->writeAtomically(path + QStringLiteral("/color"), color.name(QColor::HexRgb).toUtf8() + '\n',
                                  &written, &message))
        return std::nullopt;
    refresh();
    return calendarWithIdentifier(identifier);
}

bool VdirEventStore::renameCalendar(const QString &identifier, const QString &title, QString *error)
{
    finishFilesSteps();
    ensureScanned();
    QString ignored;
    QString &message = error ? *error : ignored;
    if (!writableFolder(identifier, &message))
        return false;
    CalendarFolder *f = folder(identifier);
    VdirFileSystem::FileStat written;
    if (!m_files->writeAtomically(f->path + QStringLiteral("/displayname"), title.toUtf8() + '\n', &written,
                                  &message))
        return false;
    f->calendar.title = title.isEmpty() ? identifier.section(QLatin1Char('/'), -1) : title;
    return true;
}

bool VdirEventStore::removeCalendar(const QString &identifier, QString *error)
{
    finishFilesSteps();
    ensureScanned();
    QString ignored;
    QString &message = error ? *error : ignored;
    if (!writableFolder(identifier, &message))
        return false;
    const QString path = folder(identifier)->path;
    const auto names = m_files->list(path, &message);
    if (!names)
        return false;
    for (const QString &name : *names) {
        if (name.endsWith(QLatin1String(".ics")) && !name.startsWith(QLatin1Char('.'))) {
            message = QStringLiteral("The calendar still holds events.");
            return false;
        }
    }
    for (const QString &name : {QStringLiteral("displayname"), QStringLiteral("color")}) {
        if (names->contains(name) && !m_files->removeFile(path + QLatin1Char('/') + name, &message))
            return false;
    }
    if (!m_files->removeDirectory(path, &message))
        return false;
    m_calendars.removeIf([&](const CalendarFolder &f) { return f.calendar.identifier == identifier; });
    ++m_generation;
    m_indexDirty = true;
    rebuildUidIndex();
    return true;
}
