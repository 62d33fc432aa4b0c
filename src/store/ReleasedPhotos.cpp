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

// Every name kept in the user's store: the waiting ones and those a save
// about to be made may leave unnamed.
std::vector<Waiting> &markedFiles()
{
    static std::vector<Waiting> files;
    return files;
}

QString keptKey()
{
    return QString::fromLatin1(ReleasedPhotos::KeptKey);
}

// One line per name: the name, a tab, its folder.
void writeMarks()
{
    ObjectStore *user = StoreStacks::openUserStore();
    if (!user)
        return;
    QStringList lines;
    for (const Waiting &w : markedFiles())
        lines << w.name + QLatin1Char('\t') + w.folder;
    user->setKeptText(keptKey(), lines.join(QLatin1Char('\n')));
}

bool sameFile(const Waiting &a, const Waiting &b)
{
    return a.name == b.name && a.folder == b.folder;
}

void mark(const Waiting &w)
{
    for (const Waiting &m : markedFiles())
        if (sameFile(m, w))
            return;
    markedFiles().push_back(w);
    writeMarks();
}

void unmark(const Waiting &w)
{
    if (std::erase_if(markedFiles(), [&w](const Waiting &m) { return sameFile(m, w); }))
        writeMarks();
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
    const Waiting file{name, IcloudManager::imageUrl()};
    mark(file);
    for (const Waiting &w : waitingFiles())
        if (sameFile(w, file))
            return;
    waitingFiles().push_back(file);
}
} // namespace

void ReleasedPhotos::expect(const QStringList &names)
{
    for (const QString &name : names)
        if (!name.isEmpty())
            mark({name, IcloudManager::imageUrl()});
}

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
        unmark(w);
        return true;
    });
}

void ReleasedPhotos::removeAll()
{
    for (const Waiting &w : waitingFiles()) {
        IcloudManager::removeImage(w.name, w.folder);
        unmark(w);
    }
    waitingFiles().clear();
}

void ReleasedPhotos::removeLeftBehind(ObjectStore *store)
{
    if (!store)
        return;
    const QString kept = store->keptText(keptKey());
    if (kept.isEmpty())
        return;
    // Only from the images folders of this store's own (a name with a path
    // is never a photo's).
    const QStringList folders{IcloudManager::localImagesUrl(), IcloudManager::iCloudImagesUrl()};
    for (const QString &line : kept.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString name = line.section(QLatin1Char('\t'), 0, 0);
        const QString folder = line.section(QLatin1Char('\t'), 1);
        if (folders.contains(folder))
            IcloudManager::removeImage(name, folder); // never one a record names
    }
    // Undo starts empty with the store: what waits in this run is all it keeps.
    markedFiles() = waitingFiles();
    if (store == StoreStacks::openUserStore())
        writeMarks();
    else
        store->setKeptText(keptKey(), QString());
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
