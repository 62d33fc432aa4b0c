#pragma once

#include "platform/objectstore/StoreUndoLog.h"

#include <QString>
#include <QStringList>

class ObjectStore;

// Photo files whose contact or company no longer names them (deleted, photo
// replaced or taken away). Such a file goes only once nothing can bring a
// record back to it: no live record of an open store names it and no step
// that Undo or Redo could still replay does. Until then it waits in its
// images folder; the waiting ones are looked at again after every save
// (a new change may have ended the steps that needed them) and go at quit,
// when Undo ends.
//
// The waiting names are kept in the user's store too, written with the
// save that lets go of them, so that a crash leaves them named: the next
// launch (Undo starts empty) removes each one no record names.
class ReleasedPhotos
{
public:
    // The next save may leave these photos of the images folder in use
    // unnamed: kept in the store with it (called before the save; the
    // photos still named then stay at the next launch).
    static void expect(const QStringList &names);
    // The store no longer names the photo `name` of the images folder in
    // use; asked after the save that made it so. Removed at once when
    // nothing can bring it back.
    static void release(const QString &name);
    // Removes each waiting file nothing can bring back any more (after a
    // save that held).
    static void removeUnreachable();
    // At quit, once the store is saved: Undo ends with the run, so every
    // waiting file no live record names goes.
    static void removeAll();
    // An Undo or Redo: the photos its records no longer name wait.
    static void follow(const StoreUndoLog::Replay &replay);
    // The waiting names, oldest first.
    static QStringList waiting();
    // The user's store just opened: the photos it kept as waiting (a crash
    // ended the run before they could go) are removed where no record
    // names them; it keeps only what waits in this run.
    static void removeLeftBehind(ObjectStore *store);
    // The name the store keeps them under.
    static constexpr const char *KeptKey = "releasedPhotos";
};
