/*
 * Lets a later launch hand over to the running one through a local socket. A launch first calls
 * askRunningInstanceToReopen(), and calls listen() only when that returns false: listen() removes
 * a socket it cannot bind, on the ground that nobody answered.
 */
#include "shell/app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace
{
const QByteArray ReopenMessage = "reopen\n";
}

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("quillmate.socket"));
}

bool SingleInstance::askRunningInstanceToReopen()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(500))
        return false;
    socket.write(ReopenMessage);
    // The socket is local to this function and no event loop is needed here, so the write is
    // pushed out before it is destroyed.
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(std::function<void()> reopen)
{
    m_reopen = std::move(reopen);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        // A socket left by a crashed run: nobody answered, so take it over.
        QLocalServer::removeServer(socketPath());
        if (!m_server->listen(socketPath()))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Trimming drops the newline, so "reopen" at the start of the data read is enough.
                if (socket->readAll().startsWith(ReopenMessage.trimmed()) && m_reopen)
                    m_reopen();
            });
        }
    });
    return true;
}
