#include "platform/calendar/EventStore.h"

#include "platform/calendar/EventFileWriter.h"
#include "platform/calendar/IcalEventFile.h"

#include <algorithm>

namespace event_store
{
QString titleIn(const QByteArray &text, const QString &fileName)
{
    QString error;
    if (const auto file = IcalEventFile::parse(text, &error))
        for (const Event &e : file->storedEvents())
            if (!e.title.isEmpty())
                return e.title;
    return fileName;
}
} // namespace event_store

using namespace event_store;

PutBackPlan EventStore::planPutBack(const std::vector<EventFileChange> &changes, bool toBefore)
{
    PutBackPlan plan;
    std::vector<PutBackFile> nows;
    const FileReader read = [this](const QString &calendar, const QString &fileName,
                                   std::optional<QByteArray> *text,
                                   QString *error) { return readFileText(calendar, fileName, text, error); };
    if (!readPutBackFiles(changes, read, &nows, &plan.unreadable) ||
        (needsLookingFor(changes, nows) && !lookElsewhere(changes, &nows, &plan.unreadable)))
        return plan;
    return putBackOver(changes, toBefore, nows);
}

bool EventStore::readPutBackFiles(const std::vector<EventFileChange> &changes, const FileReader &read,
                                  std::vector<PutBackFile> *files, QString *error)
{
    files->clear();
    for (const EventFileChange &c : changes) {
        PutBackFile n{c.calendar, c.fileName, std::nullopt};
        if (!read(c.calendar, c.fileName, &n.text, error))
            return false;
        files->push_back(std::move(n));
    }
    return true;
}

bool EventStore::needsLookingFor(const std::vector<EventFileChange> &changes,
                                 const std::vector<PutBackFile> &files)
{
    for (size_t i = 0; i < changes.size(); ++i)
        if (!files[i].text && (changes[i].before || changes[i].after))
            return true;
    return false;
}

bool EventStore::lookElsewhere(const std::vector<EventFileChange> &changes, std::vector<PutBackFile> *files,
                               QString *error)
{
    bool refreshed = false;
    for (size_t i = 0; i < changes.size(); ++i) {
        const EventFileChange &c = changes[i];
        PutBackFile &n = (*files)[i];
        if (n.text || !(c.before || c.after))
            continue;
        // Another program may hold the event under a name of its own (a
        // copy written back, the file renamed): found by its UID.
        if (!refreshed)
            refresh();
        refreshed = true;
        if (const auto held = fileHolding(c.uids, changes, c.heldElsewhere)) {
            n.calendar = held->first;
            n.fileName = held->second;
            n.standsElsewhere = true;
            if (!readFileText(n.calendar, n.fileName, &n.text, error))
                return false;
        }
    }
    return true;
}

PutBackPlan EventStore::putBackOver(const std::vector<EventFileChange> &changes, bool toBefore,
                                    const std::vector<PutBackFile> &nows)
{
    PutBackPlan plan;
    QStringList removedSince;
    // The files the change moved to another calendar that another program
    // has written since, in order: the event goes back (or again) as that
    // program left it. (Each file against every other one took seconds for
    // thousands.)
    std::vector<size_t> rewrittenSince;
    for (size_t j = 0; j < changes.size(); ++j) {
        const EventFileChange &d = changes[j];
        const std::optional<QByteArray> &dFrom = toBefore ? d.after : d.before;
        const std::optional<QByteArray> &dTo = toBefore ? d.before : d.after;
        if (d.intents.empty() && dFrom && !dTo && nows[j].text && nows[j].text != dFrom)
            rewrittenSince.push_back(j);
    }
    const auto movedWith = [&](size_t i) -> std::optional<size_t> {
        const EventFileChange &c = changes[i];
        for (const size_t j : rewrittenSince) {
            const EventFileChange &d = changes[j];
            if (j != i && c.intents.empty() && d.calendar != c.calendar &&
                std::any_of(d.uids.begin(), d.uids.end(),
                            [&c](const QString &uid) { return c.uids.contains(uid); }))
                return j;
        }
        return std::nullopt;
    };
    // Redo of a split: its new series made again with the old one.
    std::vector<std::shared_ptr<const IcalEventFile>> splits;
    for (size_t i = 0; i < changes.size(); ++i) {
        const EventFileChange &c = changes[i];
        const PutBackFile &n = nows[i];
        const std::optional<QByteArray> &from = toBefore ? c.after : c.before;
        const std::optional<QByteArray> &to = toBefore ? c.before : c.after;
        // The change left no file here, and the event stands in another
        // program's file now: there is nothing to bring back.
        if (!from && n.standsElsewhere)
            continue;
        if (from && !to && !n.text) {
            // Undo of a file the change made: another program removed it.
            if (toBefore)
                removedSince << titleIn(*from, c.fileName);
            continue;
        }
        if (!from && to) {
            if (const auto j = movedWith(i); j && !n.text) {
                // A file the change moved goes back (or again) with what
                // another program wrote into it where it was.
                plan.files.push_back({n.calendar, n.fileName, n.text, nows[*j].text});
                continue;
            }
            const auto made = std::find_if(splits.begin(), splits.end(),
                                           [&c](const auto &s) { return s->uids() == c.uids; });
            if (made != splits.end()) {
                const std::optional<QByteArray> text = (*made)->serialize();
                if (text != n.text)
                    plan.files.push_back({n.calendar, n.fileName, n.text, text});
                continue;
            }
        }
        if (from && !to && c.intents.empty() && n.text != from &&
            std::find(rewrittenSince.begin(), rewrittenSince.end(), i) != rewrittenSince.end()) {
            // The other side of that move: the file as it is now goes.
            bool moved = false;
            for (size_t k = 0; k < changes.size() && !moved; ++k) {
                const std::optional<QByteArray> &kFrom = toBefore ? changes[k].after : changes[k].before;
                moved = !kFrom && !nows[k].text && movedWith(k) == i;
            }
            if (moved) {
                plan.files.push_back({n.calendar, n.fileName, n.text, std::nullopt});
                continue;
            }
        }
        EventFileWriter::PutBack made;
        QString reason;
        if (!EventFileWriter::putBack(c, toBefore, n.text, &made, &reason)) {
            plan.conflict = reason;
            plan.files.clear();
            return plan;
        }
        splits.insert(splits.end(), made.splits.begin(), made.splits.end());
        if (made.text != n.text)
            plan.files.push_back({n.calendar, n.fileName, n.text, made.text});
    }
    // Another program removed what the change wrote: putting the rest back
    // would bring its occurrences back in every program.
    if (!removedSince.isEmpty() && !plan.files.empty()) {
        plan.files.clear();
        plan.conflict = QStringLiteral("another program removed “%1” since")
                            .arg(removedSince.join(QStringLiteral("”, “")));
    }
    return plan;
}

std::optional<std::pair<QString, QString>>
EventStore::fileHolding(const QStringList &uids, const std::vector<EventFileChange> &besides,
                        const std::vector<std::pair<QString, QString>> &heldAlready)
{
    for (const QString &uid : uids) {
        for (const Event &e : eventsWithExternalIdentifier(uid)) {
            const QString calendar =
                e.storedCalendarIdentifier.isEmpty() ? e.calendarIdentifier : e.storedCalendarIdentifier;
            const bool named = std::any_of(besides.begin(), besides.end(), [&](const EventFileChange &c) {
                return c.calendar == calendar && c.fileName == e.fileName;
            });
            const bool already = std::find(heldAlready.begin(), heldAlready.end(),
                                           std::pair(calendar, e.fileName)) != heldAlready.end();
            if (!named && !already && !e.fileName.isEmpty())
                return std::make_pair(calendar, e.fileName);
        }
    }
    return std::nullopt;
}

bool EventStore::putFilesBack(const std::vector<EventFileChange> &changes, bool toBefore, QString *error)
{
    const PutBackPlan plan = planPutBack(changes, toBefore);
    if (!plan.canWrite()) {
        if (error)
            *error = plan.conflict.isEmpty() ? plan.unreadable : plan.conflict;
        return false;
    }
    return plan.files.empty() || writeFiles(plan.files, error);
}
