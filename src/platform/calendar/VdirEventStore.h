#pragma once

#include "platform/calendar/EventIntent.h"
#include "platform/calendar/EventStore.h"
#include "platform/calendar/IcalEventFile.h"
#include "platform/calendar/SystemCalendarSettings.h"
#include "platform/calendar/VdirFileSystem.h"
#include "platform/calendar/VdirFolderWatch.h"

#include <QHash>
#include <QSemaphore>
#include <QVariant>
#include <map>
#include <memory>
#include <vector>

// The system calendar over a folder of calendars in the vdir layout: one
// folder per calendar (with "displayname" and "color"), one .ics per event
// with its overrides, the system's settings in ".system-calendar.json".
// Parses are cached by path, inode, size and mtime; a file that cannot be
// read keeps its last good parse and marks its calendar, so an unreadable
// file is never taken for a deleted event. Only a vanished file is one.
// A rescan lists only the calendar folders the folder watch does not vouch
// for (with no watch, every folder, every time).
class VdirEventStore : public EventStore
{
public:
    explicit VdirEventStore(const QString &root = defaultRoot(),
                            VdirFileSystem *files = &VdirFileSystem::standard(),
                            std::unique_ptr<VdirFolderWatch> watch = std::make_unique<VdirFolderWatch>());
    // Waits for a chunk still read, and for files still written, on other
    // threads.
    ~VdirEventStore() override;

    // $XDG_DATA_HOME/calendars
    static QString defaultRoot();
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;
    // A stream of VCALENDARs found holding only the first of them of its
    // last good reading, as they were, may be being written (a program
    // writing it anew in place) or cut short right after one's end, which
    // no line of it tells: it keeps that reading, and is read again at each
    // look, until it has held still so for this long (then the calendars
    // left out were taken out, and so are their events).
    static constexpr qint64 ShrunkStreamHoldMs = 3000;
    // A file of this many events or more is edited with a roomy heap
    // (HeapPolicy::Roomy): some programs export a whole calendar into one.
    static constexpr qsizetype ManyEvents = 1000;

    QString root() const { return m_root; }

    CalendarAuthorization authorizationStatus() const override;
    QString location() const override { return m_root; }
    void requestAccess(std::function<void(bool granted)> answer) override;
    void refresh() override;
    void refreshCalendars() override;
    // Reads the changed files ahead a few at a time (parsed, not taken in);
    // the refresh that ends it takes a file's parse only while its stat is
    // the one read, and reads again a file rewritten in place meanwhile. A
    // refresh() under way ends it the same way. The folders are listed and
    // the files' text is read and parsed on another thread, a chunk at a
    // time: one slow file (a line of megabytes) or a folder of thousands of
    // files never holds the caller past its deadline.
    bool refreshInSteps(QDeadlineTimer deadline) override;
    // Files read ahead in one chunk.
    static constexpr size_t ReadAheadChunk = 8;
    // A chunk is being read on another thread (tests change files between
    // steps once it is in).
    bool isReadingAhead() const;
    // Every file is read and the take-in is being put together, a slice at
    // a time (tests change files between its steps).
    bool isStaging() const;
    QList<CalendarSource> sources() const override;
    QList<SystemCalendar> calendars() const override;
    std::optional<SystemCalendar> calendarWithIdentifier(const QString &identifier) const override;
    std::optional<CalendarSource> sourceWithIdentifier(const QString &identifier) const override;
    std::optional<SystemCalendar> defaultCalendarForNewEvents() const override;
    QList<Event> events(const QDateTime &start, const QDateTime &end,
                        const QStringList &calendarIdentifiers) override;
    bool prepareEvents(const QDateTime &start, const QDateTime &end, const QStringList &calendarIdentifiers,
                       QDeadlineTimer deadline) override;
    QList<Event> occurrencesWithExternalIdentifier(const QString &uid, const QDateTime &start,
                                                   const QDateTime &end,
                                                   const QStringList &calendarIdentifiers) override;
    QList<Event> eventsWithExternalIdentifier(const QString &uid) override;
    std::optional<Event> loneEventNamed(const QString &uid, const QStringList &calendarIdentifiers) override;
    QList<Event> storedEvents(const QString &calendarIdentifier) override;

    Event newEvent(const QString &calendarIdentifier) override;
    Event newEventTakenOut(const Event &occurrence) override;
    bool save(Event &event, RepeatSpan span, bool commit, QString *error) override;
    void takeWrittenAlarms(Event &occurrence) override;
    bool remove(const Event &event, RepeatSpan span, bool commit, QString *error) override;
    bool commit(QString *error) override { return commitFiles(error, false); }
    bool commitApart(QString *error) override { return commitFiles(error, true); }
    void discardPending() override
    {
        m_pending.clear();
        m_pendingAt.clear();
    }
    bool calendarRemovedSince(const QString &identifier) const override;
    bool moveEvent(Event &event, const QString &calendarIdentifier, bool commit, QString *error) override;
    bool readFileText(const QString &calendarIdentifier, const QString &fileName,
                      std::optional<QByteArray> *text, QString *error) override;
    // Reads the calendars' folders as they are now, through the same files.
    FileReader fileReader() override;
    bool writeFiles(const std::vector<EventFileWrite> &files, QString *error) override;
    void setNamedCalendars(std::function<QList<SystemCalendar>()> named) override
    {
        m_named = std::move(named);
    }
    bool calendarsListed() const override { return !m_rootUnlisted; }
    QString unreadableSettings() const override;
    // The files are checked and written one after the other on a thread of
    // their own (each rename and folder sync waits on the disk); the steps
    // take in what it wrote.
    bool beginWriteFiles(const std::vector<EventFileWrite> &files, QString *error,
                         std::function<void()> progressed) override;
    FilesStep writeFilesStep(QDeadlineTimer deadline, QString *error) override;
    std::optional<size_t> stopWriteFiles() override;
    // A write begun by beginWriteFiles is not over (files to write, or what
    // was written still to be taken in).
    bool isWritingFiles() const;
    std::optional<SystemCalendar> createCalendar(const QString &sourceIdentifier, const QString &title,
                                                 QString *error) override;
    bool renameCalendar(const QString &identifier, const QString &title, QString *error) override;
    bool removeCalendar(const QString &identifier, QString *error) override;

    // Files parsed since the store was made (the cache's misses).
    int parseCount() const { return m_parseCount; }
    // The colour of a calendar without a "color" file.
    static QColor colorForIdentifier(const QString &identifier);
    // The UIDs a file's text names, read line by line without a parser (the
    // file could not be parsed); nothing when some event in it names none.
    static std::optional<QStringList> heldUidsOf(const QByteArray &bytes);
    // A temporary file of our own writes; one older than this is left by a
    // write that was cut short, and the next scan of its folder removes it.
    static bool isInterruptedWrite(const QString &name);
    // Whether a scan of the folder removes the listed file, left by a
    // write of ours that was cut short.
    static bool leftByACutWrite(const QString &folderPath, const VdirFileSystem::Entry &listed, qint64 nowNs);
    static constexpr qint64 InterruptedWriteAgeNs = 60LL * 1000 * 1000 * 1000;

protected:
    struct WindowOccurrences {
        QDateTime start;
        QDateTime end;
        QList<Event> events;
        // Whether it is the window of these bounds: as instants, since
        // comparing local times converts them each time and every file's
        // windows are looked at.
        bool isFor(qint64 fromMs, qint64 toMs) const { return startMs == fromMs && endMs == toMs; }
        qint64 startMs = start.toMSecsSinceEpoch();
        qint64 endMs = end.toMSecsSinceEpoch();
    };
    struct FileEntry {
        VdirFileSystem::FileStat stat;
        std::shared_ptr<const IcalEventFile> parsed; // the last good parse
        bool unreadable = false;
        // An unreadable file's UIDs as its text tells them (heldUidsOf);
        // unknown when it could not be read at all.
        std::optional<QStringList> heldUids;
        quint64 seen = 0;                 // the scan that last listed it
        QList<WindowOccurrences> windows; // most recent first
        // Changes with what its windows hold (a new parse or write); never
        // given twice in one store.
        quint64 version = 0;
        // The file's bytes at stat, read with its parse or written by us:
        // the plan of its removal expects them without reading thousands
        // of files again. None where not kept (keptBytes).
        std::optional<QByteArray> bytes;
        // The VCALENDARs of the last good parse's text (a stream of them),
        // each by its hash (IcalEventFile::calendarHashes).
        std::vector<size_t> calendars;
        // A stream read with fewer of them, held since then (wall clock, ms)
        // at this stat.
        std::optional<VdirFileSystem::FileStat> shrunkStat;
        qint64 shrunkSinceMs = 0;
    };
    struct CalendarFolder {
        SystemCalendar calendar;
        QString path;
        std::map<QString, FileEntry> files;
        bool listingFailed = false;
        bool listed = false;
        // The folder's own stat at this refresh; nothing when its source
        // could not be listed.
        std::optional<VdirFileSystem::FileStat> identity;
        // It holds links: changes may come through other paths, unnoticed.
        bool listEveryTime = false;
        // A file of it is held as it was, shorter now (FileEntry::shrunkStat):
        // looked at again at each look, notice or not.
        bool holdsShrunk = false;
        // A file of it that was unreadable (or partly read), or is now, was
        // written, removed or read again since its read errors were made.
        bool readErrorsStale = false;
    };

    // One planned file, looked at before it is written: where it goes,
    // its tree, and whether it holds its text already.
    struct Put {
        QString path;
        std::shared_ptr<const IcalEventFile> parsed;
        bool done = false;
    };
    bool checkPut(const EventFileWrite &w, Put *put, QString *message);
    bool makePut(const EventFileWrite &w, const Put &put, QString *message);
    // readFileText without writing first what a write in steps has left.
    bool readFileNow(const QString &calendarIdentifier, const QString &fileName,
                     std::optional<QByteArray> *text, QString *error);
    // A write in steps (beginWriteFiles), shared with the thread that
    // writes its files (writeFilesApart).
    struct FilesWriting;
    std::shared_ptr<FilesWriting> m_filesWriting;
    // The last one stopped, whose writer may still sync its folders.
    std::shared_ptr<FilesWriting> m_stoppedWriting;
    static void writeFilesApart(const std::shared_ptr<FilesWriting> &writing, VdirFileSystem *files);
    // Takes in what the writer wrote until the deadline has passed (one
    // file at least); true once it is over and all is taken in.
    bool takeWrittenFiles(QDeadlineTimer deadline);
    // Waits for the writer and takes in all it wrote, before anything else
    // touches the files.
    void finishFilesSteps();

    // A file change waiting for the commit.
    struct PendingFile {
        QString calendar; // where the file goes
        QString fileName; // its name where it is now
        QString targetName;
        QString fromCalendar;                         // set when it moves
        std::shared_ptr<const IcalEventFile> content; // null: delete the file
        bool contentChanged = true;
        bool existed = false;
        VdirFileSystem::FileStat baseStat;
        // The user's changes of the file, in order: made again over it
        // when another program rewrites it before it is replaced.
        std::vector<EventIntent> intents;
    };

    // The file's contents to edit: a change waiting for the commit, else the
    // file itself, read again when it changed on disk or was unreadable.
    std::shared_ptr<const IcalEventFile> contentsForEdit(const QString &calendar, const QString &fileName,
                                                         VdirFileSystem::FileStat *baseStat, QString *error);
    PendingFile *pendingFor(const QString &calendar, const QString &fileName);
    void stage(const PendingFile &change);
    bool writableFolder(const QString &identifier, QString *error);
    QString freeFileName(const QString &calendar, const QString &preferred);
    bool finish(bool commitNow, QString *error);
    bool commitFiles(QString *error, bool apart);
    CalendarFolder *folder(const QString &identifier);
    const CalendarFolder *folder(const QString &identifier) const;
    // A file's bytes and their libical tree, read on any thread.
    struct FileRead {
        std::optional<QByteArray> bytes;
        VdirFileSystem::FileStat stat;
        QString error;
        icalcomponent *root = nullptr;
        IcalZones zones; // of root's VTIMEZONEs, expanded on the reading thread
        // A large file's events, read out of its tree on the reading thread
        // too (root is then taken): tens of thousands of them would hold
        // the window. parseError says why there are none.
        bool eventsRead = false;
        std::shared_ptr<const IcalEventFile> parsed;
        QString parseError;
        FileRead() = default;
        FileRead(FileRead &&other) noexcept { *this = std::move(other); }
        FileRead &operator=(FileRead &&other) noexcept
        {
            std::swap(bytes, other.bytes);
            std::swap(stat, other.stat);
            std::swap(error, other.error);
            std::swap(root, other.root);
            std::swap(zones, other.zones);
            std::swap(eventsRead, other.eventsRead);
            std::swap(parsed, other.parsed);
            std::swap(parseError, other.parseError);
            return *this;
        }
        ~FileRead()
        {
            if (root)
                icalcomponent_free(root);
        }
    };
    FileRead readFile(const QString &path) const;
    // eventsToo: the events read out of the tree here whatever the file's
    // size (a read ahead, off the window's thread).
    static FileRead readFileWith(VdirFileSystem *files, const QString &path, bool eventsToo = false);
    // What reading a file gave, ready to go into its entry.
    struct FileParse {
        bool read = false; // its bytes were read
        VdirFileSystem::FileStat stat;
        QString error;
        std::shared_ptr<const IcalEventFile> parsed; // null: not read or not parsed
        std::optional<QStringList> heldUids;         // read, not parsed: heldUidsOf
        QByteArray bytes;                            // as read
    };
    // The events out of the tree, on this thread (libical's time zones are
    // not safe to share).
    static FileParse parseRead(FileRead read);
    // Takes a parse into the file's entry; false leaves the last good parse.
    bool applyParse(const QString &path, FileParse parse, FileEntry *entry);
    // Lines for the log (format and arguments), told once what they are
    // about is taken in.
    using Told = std::vector<std::pair<QString, QVariantList>>;
    // applyParse of a parse that was read, without the store's counters:
    // the entry's new version from versions, its lines into told.
    static bool adoptParse(const QString &path, FileParse parse, FileEntry *entry, quint64 *versions,
                           Told *told);
    static void tell(const Told &told);
    // Reads a file (or takes what was read of it) into its entry; false
    // leaves the last good parse.
    bool parseInto(const QString &path, FileEntry *entry, FileRead *prepared = nullptr);
    // The files' bytes and trees, their reading shared among a few threads.
    std::vector<FileRead> readAll(const std::vector<QString> &paths) const;
    static std::vector<FileRead> readAllWith(VdirFileSystem *files, const std::vector<QString> &paths,
                                             bool eventsToo = false);
    // A chunk of files read ahead on another thread, or a folder listed
    // there (thousands of stats).
    struct ReadChunk {
        std::vector<QString> paths;
        std::vector<FileRead> reads;
        size_t taken = 0; // reads taken in so far, a slice a step
        QString listed;   // the folder listed, if it is a listing
        std::optional<QList<VdirFileSystem::Entry>> entries;
        QString listingError;
        QSemaphore done; // released once the reads are in
        // Waits for the reads until the deadline; whether they are in.
        bool waitUntil(QDeadlineTimer deadline);
    };
    // Files' bytes alone, read on a few threads when there are many (an
    // empty path: none read).
    struct BytesRead {
        std::optional<QByteArray> bytes;
        VdirFileSystem::FileStat stat;
        QString error;
    };
    static std::vector<BytesRead> readBytesWith(VdirFileSystem *files, const std::vector<QString> &paths);
    // parseInto for many files, read by readAll.
    void parseAll(std::vector<std::pair<QString, FileEntry *>> &files);
    // The sources the settings name, each once and inside the root.
    QList<CalendarSource> sourcesOf(const SystemCalendarSettings &settings, bool log) const;
    struct FoundFolder {
        QString identifier;
        VdirFileSystem::FileStat identity;
    };
    // The calendar folders of a source, by name; nothing when it cannot be
    // listed.
    std::optional<QList<FoundFolder>> foldersOf(const CalendarSource &source, const QStringList &sourcePaths,
                                                QString *error) const;
    // A file's parse read ahead, into its entry, if it still holds (the
    // stat listed now is the one read, and no rewrite came since).
    bool takeReadAhead(const QString &path, const VdirFileSystem::FileStat &listed, FileEntry *entry);
    // A folder's files as staged by the read-ahead, swapped in when they
    // still hold; false: scan it.
    bool takeStaged(CalendarFolder *folder, bool listingHolds);
    void scanFolder(CalendarFolder *folder);
    // The settings, sources and calendar folders afresh; with files, each
    // folder's files as well (refresh), else none (refreshCalendars).
    void readCalendarFolders(bool files);
    // The calendar's read errors and held UIDs from its files.
    static void updateReadErrors(CalendarFolder *folder);
    // Those of the folders whose read errors are stale alone: walking every
    // file of every folder at each commit (or each step of a write of
    // thousands) made a delete of many files quadratic.
    void updateStaleReadErrors();
    static bool readsBadly(const FileEntry &entry)
    {
        return entry.unreadable || (entry.parsed && entry.parsed->hasLeftOutEvents());
    }
    void rebuildUidIndex();
    void ensureScanned();
    Event withContext(Event event, const CalendarFolder &folder, const QString &fileName) const;
    // The file's events in a window, expanded now unless kept from before.
    const WindowOccurrences &windowOf(const CalendarFolder &folder, const QString &fileName, FileEntry &entry,
                                      const QDateTime &start, const QDateTime &end) const;
    // The same a slice at a time (prepareEvents): true once the window is
    // kept; false when the deadline passed first (call again).
    bool expandWindow(const CalendarFolder &folder, const QString &fileName, FileEntry &entry,
                      const QDateTime &start, const QDateTime &end, QDeadlineTimer deadline);
    // The events of a window that the files keep, expanded, in these calendars.
    qsizetype keptEventCount(const QDateTime &start, const QDateTime &end,
                             const QStringList &calendarIdentifiers) const;
    // A file's occurrences, put in context and kept among its windows.
    // startsMs: the events' starts as instants, when taken already.
    static const WindowOccurrences &keepWindow(FileEntry &entry, WindowOccurrences window,
                                               const std::vector<qint64> *startsMs = nullptr);
    bool isOwnAddress(const QString &address) const;
    // The root folder exists (it may still not be listable).
    bool rootIsThere() const;
    // The calendars to stand on when the root cannot be listed: the last
    // run's listing, or else those the app's records name.
    QList<SystemCalendar> lastKnownCalendars() const;
    std::function<QList<SystemCalendar>()> m_named;
    bool m_rootUnlisted = false;
    // The settings as they stand. While the file cannot be read (emptied,
    // cut short, a typo), or is gone after the calendars were listed by it,
    // it is never taken for "all keys missing": the last good reading (this
    // run's, else the last run's) stands, told once. With none known, the
    // calendars as last listed stay, as for a root that cannot be listed.
    SystemCalendarSettings currentSettings() const;
    enum class SettingsHeld { No, LastGood, Unknown };
    mutable SettingsHeld m_settingsHeld = SettingsHeld::No;
    mutable std::optional<SystemCalendarSettings> m_goodSettings;
    // The last good reading found the file (not its absence).
    mutable bool m_settingsFileRead = false;

    QString m_root;
    VdirFileSystem *m_files;
    SystemCalendarSettings m_settings;
    QList<CalendarSource> m_sources;
    QList<CalendarFolder> m_calendars;
    QHash<QString, QList<std::pair<QString, QString>>> m_uidIndex; // UID -> (calendar, file)
    // Takes the file's UIDs (as last parsed) out of the index.
    void unindexFile(const QString &calendar, const QString &fileName);
    // A file gone by our own hand: out of the index and the cache.
    void forgetFile(const QString &calendar, const QString &fileName);
    // A file we wrote: the cache takes its stat and tree as they are.
    void adoptOwnWrite(const QString &calendar, const QString &fileName,
                       const VdirFileSystem::FileStat &written, std::shared_ptr<const IcalEventFile> content,
                       const std::optional<QByteArray> &text);
    bool m_scanned = false;
    bool m_indexDirty = true;
    quint64 m_scanGeneration = 0;
    int m_parseCount = 0;
    qsizetype m_lastEventCount = 0;
    QList<PendingFile> m_pending;
    // Where a file's change waits in m_pending, by pendingKey (a delete of
    // thousands looked through them all for each).
    // (Their names joined into one text made thousands of copies; hashed
    // by the file's name alone, which mostly tells them apart.)
    struct PendingKey {
        QString calendar;
        QString fileName;
        bool operator==(const PendingKey &) const = default;
        friend size_t qHash(const PendingKey &key, size_t seed = 0) noexcept
        {
            return qHash(key.fileName, seed);
        }
    };
    QHash<PendingKey, qsizetype> m_pendingAt;
    static PendingKey pendingKey(const QString &calendar, const QString &fileName)
    {
        return {calendar, fileName};
    }
    void indexPending();

    std::unique_ptr<VdirFolderWatch> m_watch;
    VdirFolderWatch::Changes m_changes; // the notices this refresh acts on
    // Counts every change of what a query answers; the last query's answer
    // is given again while it stands.
    quint64 m_generation = 0;
    // Where a file's events stand in the last answer.
    struct QueriedFile {
        const FileEntry *entry = nullptr;
        quint64 version = 0;
        qsizetype offset = 0;
        qsizetype count = 0;
    };
    struct LastQuery {
        QDateTime start;
        QDateTime end;
        QStringList calendars;
        quint64 generation = 0;
        QList<Event> events;
        std::vector<QueriedFile> files; // in the answer's order
    };
    quint64 m_fileVersions = 0;
    QList<Event> m_spareAnswer; // empty, with the memory of an older answer
    std::optional<LastQuery> m_lastQuery;
    // An answer put together a few files at a time (prepareEvents): copying
    // tens of thousands of events at once would hold the caller up. Where it
    // stands: the calendar folder and the file to go on from.
    struct Building {
        LastQuery query;
        qsizetype folder = 0;
        QString nextFile;        // empty: the folder's first
        qsizetype nextEvent = 0; // of nextFile's window, once some are taken
    };
    std::optional<Building> m_building;
    // An answer that no longer holds, let go of a part at a time while the
    // next one is put together.
    QList<Event> m_retiring;
    // The file whose window is being expanded a slice at a time: it goes on
    // only while nothing changed (the generation) and the file is the one
    // parsed then; the occurrences so far, then those put in context.
    struct Expanding {
        // Declared, so that clang sees it default-constructible inside
        // this class (the member initialiser below would hide that).
        Expanding() {}
        QString calendar;
        QString fileName;
        QDateTime start;
        QDateTime end;
        quint64 generation = 0;
        std::shared_ptr<const IcalEventFile> parsed;
        std::unique_ptr<IcalEventFile::Expansion> expansion;
        QList<Event> occurrences;
        QList<Event> events;
        std::vector<qint64> startsMs; // of events
    };
    std::optional<Expanding> m_expanding;
    // A refresh read ahead in steps (refreshInSteps): the notices it took,
    // the folders still to list, the files still to read, what was read.
    struct AheadListing {
        VdirFileSystem::FileStat identity;
        QList<VdirFileSystem::Entry> entries;
    };
    // Once every chunk is in, the files of each folder whose listing is
    // kept are put together as the refresh would make them, a slice at a
    // time, with the UID index over every folder when UIDs changed: taking
    // thousands of new files in at once held the window too long. The
    // refresh swaps them in while they hold (no change to the store since
    // they were begun, no notice on the folder since its listing), else it
    // reads the folder as without them.
    struct StagedFolder {
        std::map<QString, FileEntry> files;
        int parses = 0;
        bool changed = false;     // a file came, went or was read again
        bool uidsChanged = false; // the UID index must be made again
        Told told;
    };
    struct Staging {
        bool begun = false;
        quint64 generation = 0;               // the store's when begun
        QStringList calendars;                // every calendar folder found, in order
        QHash<QString, StagedFolder> folders; // by path, each one whole
        size_t nextFolder = 0;                // in ReadAhead::folders
        std::optional<StagedFolder> current;
        qsizetype nextEntry = 0; // in its listing
        // The index over every calendar folder found (calendars), when
        // every listed folder was staged; where it stands.
        bool indexable = true;
        std::optional<QHash<QString, QList<std::pair<QString, QString>>>> index;
        qsizetype indexFolder = 0;
        QString indexNext;          // the file to go on from; empty: the first
        qsizetype indexNextUid = 0; // and the UID of that file (a file may hold thousands)
        bool done = false;
    };
    struct ReadAhead {
        VdirFolderWatch::Changes held;
        Staging staging;
        std::vector<FoundFolder> folders;
        size_t nextFolder = 0;
        bool listingWatched = false; // the folder being listed
        std::vector<QString> files;
        size_t nextFile = 0;
        QHash<QString, FileParse> parses;
        std::shared_ptr<ReadChunk> reading; // the chunk being read, if any
        // Each folder listed, by path; the listing is kept when the watch
        // watched the folder (this very one) before it was listed.
        QHash<QString, std::optional<AheadListing>> listings;
    };
    std::optional<ReadAhead> m_readAhead;
    // The last chunk handed to another thread, which uses m_files until it is in.
    std::shared_ptr<ReadChunk> m_lastChunk;
    // While a refresh takes a read-ahead in: its parses, its listings that
    // no notice since made stale, and the files rewritten in place since it
    // took its notices.
    QHash<QString, FileParse> m_readAheadParses;
    QHash<QString, AheadListing> m_readAheadListings;
    QSet<QString> m_rewrittenSinceReadAhead;
    // Its staging, while it holds; whether a folder was read without it
    // (its index then no longer holds).
    std::optional<Staging> m_staged;
    bool m_scannedUnstaged = false;
    // Hands a chunk (or a listing) to another thread.
    void startAhead(const std::shared_ptr<ReadChunk> &chunk);
    // What a listing read ahead finds: the files to read.
    void takeListedAhead(ReadAhead &ahead, ReadChunk &listing);
    // A slice of the staging; true once it is over.
    bool stageSome(ReadAhead &ahead, QDeadlineTimer deadline);
};
