#pragma once

#include <QString>

// The result of an open or a save: code None means success. Every function
// returning one can fail, so the result is never dropped unread; ask ok() or
// failed() (there is no conversion to bool, whose sense was easy to misread).
struct [[nodiscard]] StoreError {
    enum Code {
        None = 0,
        Corrupt,
        NewerVersion,
        Locked,
        CannotOpen,
        SaveFailed,
        CopyFailed,
        NotOpen,
        ReadOnly, // the store file or its folder cannot be written
        DiskFull,
        FileGone, // the store file was removed or replaced while open
        // A save that would not wait for the disk came while the store's
        // log was being started over: nothing was written, the changes are
        // as they were, to be saved again later.
        Postponed,
    };
    Code code = None;
    QString message;

    bool ok() const { return code == None; }
    bool failed() const { return code != None; }
    // Saved, or held: a store whose file went keeps every change in memory
    // (told once), and a quit offers to write them all to a new file, so an
    // editor takes its edit as kept.
    bool changesKept() const { return ok() || code == FileGone; }
};
