#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

// One running app per user session: the first launch listens on a local
// socket in the runtime folder; a later launch tells it to reopen and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when another instance answered and was asked to reopen.
    static bool askRunningInstanceToReopen();
    // Starts listening; reopen runs for every later launch.
    bool listen(std::function<void()> reopen);

    static QString socketPath();

private:
    QLocalServer *m_server = nullptr;
    std::function<void()> m_reopen;
};
