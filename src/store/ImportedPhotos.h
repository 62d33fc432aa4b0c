#pragma once

#include <QString>

// The photo files an import writes before its contacts are stored: each is
// noted in a small file beside the store as it is written, so that an
// import killed part-way (its contacts never saved) leaves them named. The
// next launch, once the user's store is open, removes each noted file no
// record names (Undo starts empty then: no step can name one either), then
// forgets them. An import that ends with its contacts stored forgets them
// at once.
class ImportedPhotos
{
public:
    // The photo `name` of the images folder `folder` is about to be written
    // (or was just written under that name).
    static void note(const QString &folder, const QString &name);
    // The import's contacts are stored: nothing noted is left behind.
    static void forget();
    // The user's store just opened: each noted file in one of its images
    // folders that no record names is removed; the notes go.
    static void removeLeftBehind();
    // Where the notes are kept.
    static QString notesFile();
};
