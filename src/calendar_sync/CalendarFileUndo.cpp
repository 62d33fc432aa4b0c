#include "calendar_sync/CalendarFileUndo.h"

#include "calendar_sync/CalendarEvent.h"
#include "platform/Log.h"
#include "platform/calendar/EventStore.h"

#include <algorithm>

namespace
{
// The files one step changed, in the order of their commits.
struct FilesStep : StoreUndoLog::Outside {
    std::vector<EventFileChange> files;
};
} // namespace

CalendarFileUndo::Keeping::~Keeping()
{
    std::vector<EventFileChange> files = m_changes.take();
    StoreUndoLog *log = StoreUndoLog::of(m_store);
    if (files.empty() || !log || !log->isRecording())
        return;
    auto step = std::make_shared<FilesStep>();
    step->files = std::move(files);
    log->recordOutside(std::move(step));
}

QSet<QString> CalendarFileUndo::putBack(const StoreUndoLog::Replay &replay)
{
    // The steps as they were made: each file's text before the first and
    // after the last.
    std::vector<EventFileChange> inOrder;
    auto take = [&inOrder](const std::shared_ptr<const StoreUndoLog::Outside> &o) {
        if (const auto *step = dynamic_cast<const FilesStep *>(o.get()))
            inOrder.insert(inOrder.end(), step->files.begin(), step->files.end());
    };
    if (replay.undone)
        std::for_each(replay.outside.rbegin(), replay.outside.rend(), take);
    else
        std::for_each(replay.outside.begin(), replay.outside.end(), take);
    const std::vector<EventFileChange> files = EventFileChanges::merged(inOrder);
    if (files.empty())
        return {};
    QString error;
    if (!CalendarEvent::eventStore()->putFilesBack(files, replay.undone, &error)) {
        Log::line(QStringLiteral("calendar: the files of the step were not put back: %@"), error);
        return {};
    }
    QSet<QString> uids;
    for (const EventFileChange &c : files)
        for (const QString &uid : c.uids)
            uids.insert(uid);
    return uids;
}
