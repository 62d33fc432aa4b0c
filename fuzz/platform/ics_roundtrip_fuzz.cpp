// Reads mutated .ics text, writes it back as the store does (the parsed tree
// serialised as it is, and again after each series was saved with a new
// title) and reads the result again. What the reader accepts, the writer
// writes back readable, with the same UIDs byte for byte and the same events.
#include "FuzzSupport.h"

#include "platform/calendar/IcalEventEditor.h"
#include "platform/calendar/IcalEventFile.h"

#include <QCoreApplication>
#include <cstdint>

namespace
{
// Texts are compared without the blanks at their ends: libical's reader
// drops them, whoever wrote them (the sync trims titles itself).
QString describe(const Event &e)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(e.uid, e.start.toUTC().toString(Qt::ISODate), e.end.toUTC().toString(Qt::ISODate),
             e.allDay ? QStringLiteral("day") : QStringLiteral("time"), e.title.trimmed(), e.notes.trimmed(),
             e.location.trimmed(),
             e.recurrenceId ? e.recurrenceId->originalStart.toUTC().toString(Qt::ISODate) : QString());
}

QStringList describeAll(const QList<Event> &events)
{
    QStringList out;
    for (const Event &e : events)
        out << describe(e);
    return out;
}

// The file read back from bytes the writer made, compared with what it
// should hold.
void readsBackAs(const QByteArray &written, const IcalEventFile &expected, const QByteArray &input)
{
    const QString why = QString::fromLatin1(input.toBase64()) + QStringLiteral("\nwritten:\n") +
                        QString::fromUtf8(written);
    QString error;
    const auto again = IcalEventFile::parse(written, &error);
    FUZZ_CHECK(again != nullptr, why + QStringLiteral("\nrefused: ") + error);
    FUZZ_CHECK(again->uids() == expected.uids(), why);
    auto differs = [&](const QStringList &read, const QStringList &wanted) {
        return why + QStringLiteral("\nread back:\n") + read.join(QLatin1Char('\n')) +
               QStringLiteral("\nexpected:\n") + wanted.join(QLatin1Char('\n'));
    };
    const QStringList stored = describeAll(again->storedEvents());
    const QStringList storedBefore = describeAll(expected.storedEvents());
    FUZZ_CHECK(stored == storedBefore, differs(stored, storedBefore));
    const QDateTime from(QDate(2026, 2, 8), QTime(0, 0));
    const QDateTime to(QDate(2026, 6, 12), QTime(23, 59, 59));
    const QStringList occurring = describeAll(again->occurrences(from, to));
    const QStringList occurringBefore = describeAll(expected.occurrences(from, to));
    FUZZ_CHECK(occurring == occurringBefore, differs(occurring.mid(0, 5), occurringBefore.mid(0, 5)));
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
    QString error;
    const auto file = IcalEventFile::parse(input, &error);
    // The store never writes a file that libical could not read whole.
    if (!file || file->hasParseErrors())
        return 0;
    readsBackAs(file->serialize(), *file, input);

    // Each series saved under a new title, as a task's save writes it.
    for (Event event : file->storedEvents()) {
        if (event.recurrenceId)
            continue;
        event.title = QStringLiteral("Edited: ") + event.title;
        icalcomponent *root = icalcomponent_new_clone(file->root());
        IcalEventEditor editor(root);
        if (!editor.saveSeries(event, &error)) {
            icalcomponent_free(root);
            continue;
        }
        const auto edited = IcalEventFile::fromComponent(root, &error, file.get());
        if (!edited)
            continue; // the store refuses the save; nothing is written
        FUZZ_CHECK(edited->uids() == file->uids(), QString::fromLatin1(input.toBase64()));
        readsBackAs(edited->serialize(), *edited, input);
    }
    return 0;
}
