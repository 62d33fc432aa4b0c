// Scans a calendar folder tree made from the input: each chunk (split at
// 0xFF) becomes a file whose place and name come from its first bytes (a
// calendar folder, its displayname or color, an .ics event, a dot file, the
// system's settings). A scan never crashes, every event names a calendar
// of the scan, and a second scan of the unchanged tree gives the same events.
#include "FuzzSupport.h"

#include "platform/calendar/VdirEventStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <cstdint>

namespace
{
void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QStringList summary(VdirEventStore &store, const QDateTime &from, const QDateTime &to)
{
    QStringList identifiers;
    for (const SystemCalendar &c : store.calendars())
        identifiers << c.identifier;
    QStringList out;
    for (const Event &e : store.events(from, to, identifiers))
        out << e.calendarIdentifier + QLatin1Char('|') + e.uid + QLatin1Char('|') +
                   e.start.toString(Qt::ISODate);
    out.sort();
    return out;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzSetUp();
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/calendars");
    QDir().mkpath(root);
    const QStringList folders{QStringLiteral("home"), QStringLiteral("work"), QStringLiteral(".hidden"),
                              QStringLiteral("src/nested")};
    int n = 0;
    for (const QByteArray &chunk : input.split(char(0xFF))) {
        if (chunk.size() < 2 || ++n > 24)
            continue;
        const QString folder = folders.at(uchar(chunk[0]) % folders.size());
        const QByteArray body = chunk.mid(2);
        switch (uchar(chunk[1]) % 6) {
        case 0:
            put(root + QLatin1Char('/') + folder + QStringLiteral("/displayname"), body);
            break;
        case 1:
            put(root + QLatin1Char('/') + folder + QStringLiteral("/color"), body);
            break;
        case 2:
            put(root + QStringLiteral("/.system-calendar.json"), body);
            break;
        case 3:
            put(root + QLatin1Char('/') + folder + QStringLiteral("/.e%1.ics.Ab12Cd").arg(n), body);
            break;
        default:
            put(root + QLatin1Char('/') + folder + QStringLiteral("/e%1.ics").arg(n), body);
            break;
        }
    }
    VdirEventStore store(root);
    store.refresh();
    const QDateTime from(QDate(2026, 2, 8), QTime(0, 0));
    const QDateTime to(QDate(2026, 6, 12), QTime(23, 59, 59));
    QSet<QString> calendars;
    for (const SystemCalendar &c : store.calendars())
        calendars.insert(c.identifier);
    const QStringList first = summary(store, from, to);
    for (const QString &line : first)
        FUZZ_CHECK(calendars.contains(line.section(QLatin1Char('|'), 0, 0)), QString::fromLatin1(input.toBase64()));
    store.refresh();
    FUZZ_CHECK(summary(store, from, to) == first, QString::fromLatin1(input.toBase64()));
    return 0;
}
