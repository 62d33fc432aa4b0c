#pragma once

#include <QList>
#include <QUrl>

// Records the links the code under test opens instead of handing them to
// the desktop.
class UrlRecorder {
public:
    UrlRecorder();
    ~UrlRecorder();
    UrlRecorder(const UrlRecorder &) = delete;
    UrlRecorder &operator=(const UrlRecorder &) = delete;

    const QList<QUrl> &opened() const { return m_opened; }
    // Answers as a system with no browser or mail program set up: each
    // link is recorded and reported as not opened.
    void setRefusing(bool refusing) { m_refusing = refusing; }

private:
    QList<QUrl> m_opened;
    bool m_refusing = false;
};
