#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <utility>

// The one road by which a new store file is put at the store's path in place
// of what stands there (a file another program renamed over it or wrote over
// it in place, or none). Every step leaves a folder the next launch can
// open without losing what the road had made whole:
//
//   1. the new file is written under `<path>.writing-new`, synced, and only
//      then named `<path>.writing` (a file of that name is always whole);
//   2. the other file keeps its bytes under a name of its own: its log and
//      index are moved beside that name, and the file itself is linked to
//      it (renamed where the file system has no links);
//   3. `<path>.writing` is renamed over the path, and the folder synced.
//
// While the store is open, its own file and log carry a second name each,
// `<path>.running` and `<path>.running-log` (keepOwn). A file renamed over
// the path, or the path removed, then takes nothing the app saved: a stop
// before the road wrote everything to a new file leaves the app's file and
// log under those names, and the next launch puts them back. The road moves
// the names to the new file before it puts it in place.
//
// finishAtLaunch() finds what a road cut short left (a whole `.writing`, an
// unfinished one, a set kept aside with no store at the path) and finishes
// it, or puts the newest whole store kept aside back at the path; it never
// leaves an empty store to begin while a whole store file lies beside it.
//
//   NewStoreFile::Placed placed = NewStoreFile::put(path, NewStoreFile::Replaced, {}, fill);
//   if (!placed.error.isEmpty()) { ... nothing of the other file changed ... }
class NewStoreFile
{
public:
    // How the file found at the path is kept: `.replaced-<time>` for a file
    // another program put there, `.damaged-<time>` for ours written over in place.
    enum Kept { Replaced, Damaged };
    // Writes the whole store into a new, empty file at the path given; "" or why not.
    // `step` is called between its writes (see Step::Writing).
    using Fill = std::function<QString(const QString &fresh, const std::function<void()> &step)>;

    struct Placed {
        QString error; // why the road stopped ("": the new file is in place)
        int systemError = 0;
        QString aside; // where the other file went ("" when none stood there)
    };
    // The road. `preferredAside` names the other file's place when free (a
    // damaged file joining the log moved aside when the damage was seen).
    // With `keepOther` false, what stands at the path is a file of this
    // store's own (one an earlier road put there): it is replaced, not kept.
    // On failure what stands at the path is as it was, with its log and
    // index; a `.writing` already whole stays for the next launch, and is
    // written afresh by the next road.
    static Placed put(const QString &path, Kept kept, const QString &preferredAside, const Fill &fill,
                      bool keepOther = true);

    // At launch, with the store's lock held and nothing of the store opened
    // yet: the traces of a road cut short finished. What was done, in the
    // user's words ("" when nothing was found). Where what it found could
    // not be finished (the disk refused a step), `whyNot` says so and the
    // store must not be opened: the file at the path is not the newest.
    static QString finishAtLaunch(const QString &path, QString *whyNot);

    // The points of the road where a kill is tried by the tests: before each
    // write batch, sync, link and rename. Hook (for tests only): called with
    // each step as it is reached.
    enum class Step {
        Make,
        Writing,
        SyncNew,
        NameWhole,
        SyncFolder,
        KeepPart,
        KeepFile,
        MoveOwn,
        PutInPlace
    };
    static std::function<void(Step)> &stepHook();

    // The second names of the store's own file (open as `fileFd`) and of its
    // log (the file `log` names, if any) taken anew where they name another
    // file or none. Only the very file the store holds is ever linked.
    using Identity = std::optional<std::pair<dev_t, ino_t>>;
    static void keepOwn(const QString &path, int fileFd, const Identity &log);
    // The log's second name goes (all of that log is in the file now, or the
    // log is no longer the store's).
    static void dropOwnLog(const QString &path);
    // Both second names go (the store closes with its file at the path, or
    // the file was written over in place and holds nothing of the app's).
    static void dropOwn(const QString &path);
    // Whether the file open as `fileFd` is kept under its second name while
    // the path names another file or none: the next launch puts it back.
    static bool ownKeptApart(const QString &path, int fileFd);

    // Whether the file at `path` is a whole store of ours by itself (its
    // log left out), read without writing anything beside it.
    static bool isWholeStore(const QString &path);
};
