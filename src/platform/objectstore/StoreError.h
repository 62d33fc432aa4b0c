#pragma once

#include <QString>

// The result of an open or a save: code 0 means success.
struct StoreError {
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
    };
    Code code = None;
    QString message;

    explicit operator bool() const { return code != None; }
    bool isError() const { return code != None; }
};
