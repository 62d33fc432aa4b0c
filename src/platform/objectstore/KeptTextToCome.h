#pragma once

#include <QByteArray>
#include <functional>
#include <memory>

// A text kept with the records (ObjectStore::setKeptUtf8) that may still be
// in the making on a thread apart: a save writes its records meanwhile and
// waits for the text only where it writes it (the plan of a calendar change
// of thousands of files is a megabyte, made in milliseconds). Whoever reads
// it gets it whole. Copies share one making.
class KeptTextToCome
{
public:
    using Make = std::function<QByteArray()>;

    // A text made already.
    explicit KeptTextToCome(QByteArray made = {});
    // Begins making it on a thread apart. `make` runs there: it may use
    // only what it holds (copies; Qt's shared texts are cheap to copy).
    static KeptTextToCome making(Make make);

    bool isMade() const;
    // The text: waits while it is being made, makes it here when no thread
    // has begun yet. What `make` threw is thrown here; the next call makes
    // it again.
    const QByteArray &text() const;
    // Wanted no more: one not begun is never made; one being made is
    // waited for, so that no thread is left on it.
    void letGo() const;

private:
    struct Making;
    std::shared_ptr<Making> m_making; // none: made
    QByteArray m_made;
};
