#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

class QFileSystemWatcher;

// The cloud-mirrored copy of two sync settings ("SyncPeriodType",
// "FrequencyCalendarPeriod"): a JSON object in a file that other devices
// update. With a cloud container the file lives in it, otherwise in the
// application folder. While started, a change of the file made by someone
// else posts "com.orvane.quillmate.preferences".
class CloudDefaults : public QObject
{
    Q_OBJECT
public:
    static CloudDefaults &shared();

    // The integer value under key; 0 when absent or not a number.
    qint64 integerForKey(const QString &key) const;
    QVariant valueForKey(const QString &key) const;
    // Writes the value (atomically); false when the file could not be written.
    bool setValue(const QString &key, const QVariant &value);

    // Starts watching the file (launch step of the life cycle).
    void start();
    void stop();
    bool isStarted() const { return m_watcher != nullptr; }

    static QString filePath();

private:
    CloudDefaults() = default;
    void fileChanged();

    QFileSystemWatcher *m_watcher = nullptr;
    QByteArray m_lastWritten;
};
