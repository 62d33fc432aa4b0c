#pragma once

#include <QString>
#include <functional>
#include <optional>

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
// Nothing is ever put over a file of the user's but by this road, once the
// running app has seen that the path no longer names its own file: the
// store keeps to its own file and has no other names for it.
//
// finishAtLaunch() is the one launch sweeper over what a road cut short or
// an earlier failure left beside the store (`.writing`, `.writing-new`,
// `.damaged-`, `.replaced-`, `.empty-`, `.unreadable-`): a whole `.writing`
// is put in place, an unfinished one removed, and with no store at the path
// (or a 0-byte one) a copy of the newest whole store kept aside, by the saves
// it holds, is opened. It never leaves an empty store to begin while a whole
// store file lies beside it, and it never makes a file on an ordinary launch.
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
    enum class Step { Make, Writing, SyncNew, NameWhole, SyncFolder, KeepPart, KeepFile, PutInPlace };
    static std::function<void(Step)> &stepHook();

    // The newest whole store kept aside beside `path` (by the saves it
    // holds), or "".
    static QString newestKept(const QString &path);
    // A copy of newestKept() put at `path` (where nothing stands), told in
    // the user's words; "" when none is kept, or it could not be (`whyNot`).
    static QString restoreNewestKept(const QString &path, QString *whyNot);

    // Whether the file at `path` is a whole store of ours by itself (its
    // log left out), read without writing anything beside it.
    static bool isWholeStore(const QString &path);
    // The same, with the count of saves it holds (nullopt: not whole).
    static std::optional<qint64> wholeStoreSaves(const QString &path);
};
