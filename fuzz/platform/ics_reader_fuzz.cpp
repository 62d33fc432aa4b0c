// Reads mutated .ics text and expands it over a sync window. Reading never
// crashes; every occurrence it gives ends no earlier than it starts, the
// expansion of one series stays within its step cap, and the UIDs told by
// the plain text reader of unreadable files are never empty.
#include "FuzzSupport.h"

#include "platform/calendar/IcalEventFile.h"
#include "platform/calendar/VdirEventStore.h"

#include <QCoreApplication>
#include <QHash>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzSetUp();
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto uids = VdirEventStore::heldUidsOf(input))
        for (const QString &uid : *uids)
            FUZZ_CHECK(!uid.isEmpty(), QString::fromLatin1(input.toBase64()));
    QString error;
    const auto file = IcalEventFile::parse(input, &error);
    if (!file)
        return 0;
    const QDateTime from(QDate(2026, 2, 8), QTime(0, 0));
    const QDateTime to(QDate(2026, 6, 12), QTime(23, 59, 59));
    QHash<QString, int> perSeries;
    for (const Event &e : file->occurrences(from, to)) {
        FUZZ_CHECK(e.start.isValid() && e.end.isValid() && e.start <= e.end, QString::fromLatin1(input.toBase64()));
        ++perSeries[e.uid];
    }
    for (auto it = perSeries.constBegin(); it != perSeries.constEnd(); ++it)
        FUZZ_CHECK(it.value() <= 2 * IcalEventFile::MaxRecurrenceSteps + 1000, QString::fromLatin1(input.toBase64()));
    (void)file->storedEvents();
    (void)file->serialize();
    return 0;
}
