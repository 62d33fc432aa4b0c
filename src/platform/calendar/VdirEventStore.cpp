#include "platform/calendar/VdirEventStore.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

namespace
{
constexpr int WindowsKept = 4;
constexpr qint64 SmallFileSize = 64 * 1024;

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
} // namespace

VdirEventStore::VdirEventStore(const QString &root, VdirFileSystem *files) : m_root(root), m_files(files) {}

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

CalendarAuthorization VdirEventStore::authorizationStatus() const
{
    const SystemCalendarSettings settings = SystemCalendarSettings::read(m_root);
    if (settings.authorization)
        return *settings.authorization;
    return derivedAuthorization(m_root, m_files);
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
    const QStringList ownAddresses = m_settings.ownAddresses;
    m_settings = SystemCalendarSettings::read(m_root);
    if (m_settings.ownAddresses != ownAddresses) {
        for (CalendarFolder &f : m_calendars) {
            for (auto &[name, entry] : f.files)
                entry.windows.clear();
        }
    }
    const CalendarAuthorization status =
        m_settings.authorization ? *m_settings.authorization : derivedAuthorization(m_root, m_files);
    if (status != CalendarAuthorization::Authorized) {
        m_sources.clear();
        m_calendars.clear();
        m_uidIndex.clear();
        return;
    }

    QList<SystemCalendarSettings::Source> sourceList;
    if (m_settings.sources) {
        sourceList = *m_settings.sources;
    } else {
        sourceList << SystemCalendarSettings::Source{QString(), QStringLiteral("On This Computer"),
                                                     CalendarSource::Kind::Local};
    }
    m_sources.clear();
    QStringList sourcePaths;
    for (const SystemCalendarSettings::Source &s : std::as_const(sourceList)) {
        const auto path = cleanSourcePath(s.path);
        if (!path) {
            Log::line("calendar: source path %@ outside the calendar folder is ignored", s.path);
            continue;
        }
        if (sourcePaths.contains(*path))
            continue;
        sourcePaths << *path;
        m_sources << CalendarSource{*path, s.title, s.kind};
    }

    const qsizetype calendarsBefore = m_calendars.size();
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
        const QString sourceDir =
            source.identifier.isEmpty() ? m_root : m_root + QLatin1Char('/') + source.identifier;
        QString error;
        const auto names = m_files->list(sourceDir, &error);
        QStringList identifiers;
        if (!names) {
            // An unlistable source keeps its last listing.
            Log::line("calendar: %@", error);
            for (const CalendarFolder &f : std::as_const(previous)) {
                if (f.calendar.sourceIdentifier == source.identifier)
                    identifiers << f.calendar.identifier;
            }
        } else {
            QStringList sorted = *names;
            std::sort(sorted.begin(), sorted.end());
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
                identifiers << identifier;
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
            f.calendar.allowsContentModifications =
                !m_settings.readOnly.contains(identifier) && m_files->isWritableDirectory(f.path);
            scanFolder(&f);
            m_calendars << std::move(f);
        }
    }
    if (m_indexDirty || previous.size() > 0 || calendarsBefore != m_calendars.size())
        rebuildUidIndex();
}

bool VdirEventStore::parseInto(const QString &path, FileEntry *entry)
{
    QString error;
    VdirFileSystem::FileStat stat;
    const auto bytes = m_files->read(path, MaxFileSize, &stat, &error);
    if (!bytes) {
        Log::line("calendar: cannot read %@", error);
        entry->unreadable = true;
        return false;
    }
    ++m_parseCount;
    auto parsed = IcalEventFile::parse(*bytes, &error);
    entry->stat = stat;
    if (!parsed) {
        Log::line("calendar: cannot read %@: %@", path, error);
        entry->unreadable = true;
        return false;
    }
    entry->parsed = std::move(parsed);
    entry->unreadable = false;
    entry->windows.clear();
    return true;
}

void VdirEventStore::scanFolder(CalendarFolder *f)
{
    QString error;
    const auto entries = m_files->listWithStats(f->path, &error);
    if (!entries) {
        Log::line("calendar: %@", error);
        f->listingFailed = true;
        f->calendar.readErrors = true;
        return;
    }
    f->listingFailed = false;
    const quint64 generation = ++m_scanGeneration;
    for (const VdirFileSystem::Entry &listed : *entries) {
        const QString &name = listed.name;
        if (name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(".ics")))
            continue;
        auto it = f->files.find(name);
        if (it == f->files.end()) {
            it = f->files.emplace(name, FileEntry{}).first;
            m_indexDirty = true;
        }
        FileEntry &entry = it->second;
        const auto &st = listed.stat;
        if (!st) {
            if (listed.missing)
                continue; // vanished while we listed: a deleted event
            entry.unreadable = true;
        } else if (st->isDirectory) {
            entry.unreadable = true;
        } else if (*st != entry.stat) {
            parseInto(f->path + QLatin1Char('/') + name, &entry);
            m_indexDirty = true;
        }
        entry.seen = generation;
    }
    for (auto it = f->files.begin(); it != f->files.end();) {
        if (it->second.seen != generation) {
            it = f->files.erase(it);
            m_indexDirty = true;
        } else {
            ++it;
        }
    }
    f->calendar.readErrors = false;
    for (const auto &[name, entry] : f->files) {
        if (entry.unreadable)
            f->calendar.readErrors = true;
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
    event.fileName = fileName;
    if (!m_settings.ownAddresses.isEmpty()) {
        for (EventParticipant &p : event.attendees)
            p.isCurrentUser = isOwnAddress(p.address);
        if (event.organizer)
            event.organizer->isCurrentUser = isOwnAddress(event.organizer->address);
    }
    return event;
}

QList<Event> VdirEventStore::events(const QDateTime &start, const QDateTime &end,
                                    const QStringList &calendarIdentifiers)
{
    ensureScanned();
    QList<Event> out;
    out.reserve(m_lastEventCount);
    for (CalendarFolder &f : m_calendars) {
        if (!calendarIdentifiers.contains(f.calendar.identifier))
            continue;
        for (auto &[name, entry] : f.files) {
            if (!entry.parsed)
                continue;
            auto cached =
                std::find_if(entry.windows.begin(), entry.windows.end(),
                             [&](const WindowOccurrences &w) { return w.start == start && w.end == end; });
            if (cached == entry.windows.end()) {
                WindowOccurrences w{start, end, {}};
                for (const Event &e : entry.parsed->occurrences(start, end))
                    w.events << withContext(e, f, name);
                std::sort(w.events.begin(), w.events.end(),
                          [](const Event &a, const Event &b) { return a.start < b.start; });
                entry.windows.prepend(std::move(w));
                if (entry.windows.size() > WindowsKept)
                    entry.windows.removeLast();
                cached = entry.windows.begin();
            }
            out += cached->events;
        }
    }
    m_lastEventCount = out.size();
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
        for (const Event &e : entry->second.parsed->storedEvents()) {
            if (e.uid == uid)
                out << withContext(e, *f, fileName);
        }
    }
    return out;
}
