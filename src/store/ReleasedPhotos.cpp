#include "store/ReleasedPhotos.h"

#include "platform/objectstore/ObjectStore.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/IcloudManager.h"
#include "store/StoreStacks.h"

#include <vector>

namespace
{
struct Waiting {
    QString name;
    QString folder; // the images folder it was released from
};

std::vector<Waiting> &waitingFiles()
{
    static std::vector<Waiting> files;
    return files;
}

bool isCard(const Record *r)
{
    return r && (r->entityIndex() == EntityContacts::EntityIndex ||
                 r->entityIndex() == EntityCompany::EntityIndex);
}

int photoAttr(const Record *r)
{
    return r->entityIndex() == EntityContacts::EntityIndex ? int(EntityContacts::Attr::photoName)
                                                           : int(EntityCompany::Attr::photoName);
}

QString photoOf(const Record *r)
{
    return r->text(photoAttr(r));
}

// Whether a kept step of an open store's Undo or Redo would bring a record
// back to the name.
bool undoNeeds(const QString &name)
{
    for (ObjectStore *store : {StoreStacks::openUserStore(), StoreStacks::openSampleStore()}) {
        const StoreUndoLog *log = StoreUndoLog::of(store);
        if (!log)
            continue;
        const bool needed = log->keepsAny([&name](const Record *r, int attr, const Record::Value &value) {
            if (!isCard(r))
                return false;
            if (attr < 0)
                return photoOf(r) == name;
            const QString *text = std::get_if<QString>(&value);
            return attr == photoAttr(r) && text && *text == name;
        });
        if (needed)
            return true;
    }
    return false;
}

void add(const QString &name)
{
    if (name.isEmpty())
        return;
    const QString folder = IcloudManager::imageUrl();
    for (const Waiting &w : waitingFiles())
        if (w.name == name && w.folder == folder)
            return;
    waitingFiles().push_back({name, folder});
}
} // namespace

void ReleasedPhotos::release(const QString &name)
{
    add(name);
    removeUnreachable();
}

void ReleasedPhotos::removeUnreachable()
{
    std::erase_if(waitingFiles(), [](const Waiting &w) {
        if (undoNeeds(w.name))
            return false;
        // Named by a live record again (or never released for good): kept,
        // and no longer waiting.
        IcloudManager::removeImage(w.name, w.folder);
        return true;
    });
}

void ReleasedPhotos::removeAll()
{
    for (const Waiting &w : waitingFiles())
        IcloudManager::removeImage(w.name, w.folder);
    waitingFiles().clear();
}

void ReleasedPhotos::follow(const StoreUndoLog::Replay &replay)
{
    for (Record *r : replay.records) {
        if (!isCard(r))
            continue;
        const QString now = r->isDeleted() ? QString() : photoOf(r);
        // A record taken out kept its fields: its photo is no longer named.
        if (r->isDeleted())
            add(photoOf(r));
        if (const auto was = replay.was(r, photoAttr(r)))
            if (const QString *name = std::get_if<QString>(&*was); name && *name != now)
                add(*name);
    }
}

QStringList ReleasedPhotos::waiting()
{
    QStringList out;
    for (const Waiting &w : waitingFiles())
        out << w.name;
    return out;
}
