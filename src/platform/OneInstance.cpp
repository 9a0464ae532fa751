#include "platform/OneInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace {

// One message per connection: a marker line followed by the command line in UTF-8.
const QByteArray kMarker = QByteArrayLiteral("TESSARIN-ACTIVATE\n");
constexpr qint64 kMaxMessage = 64 * 1024;

} // namespace

COneInstance::COneInstance(QObject* parent)
    : COneInstance(DefaultSocketPath(), parent)
{
}

COneInstance::COneInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{
}

COneInstance::~COneInstance() = default;

QString COneInstance::DefaultSocketPath()
{
    // The runtime folder belongs to the user alone (0700), so the name needs no
    // user part and nobody else can take it.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder + QStringLiteral("/tessarin-enterprise");
}

bool COneInstance::Claim()
{
    if (m_server)
        return true;
    // The lock decides who is first, also for two instances started at the same
    // moment; a lock of a process that no longer runs is taken over.
    auto lock = std::make_unique<QLockFile>(m_socketPath + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    // A socket left by an instance that died is replaced.
    QLocalServer::removeServer(m_socketPath);
    return Listen();
}

bool COneInstance::Listen()
{
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_socketPath))
        return false;
    connect(server.get(), &QLocalServer::newConnection, this, &COneInstance::OnNewConnection);
    m_server = std::move(server);
    return true;
}

bool COneInstance::HandOver(const QString& commandLine, int timeoutMs) const
{
    QLocalSocket socket;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        // The running instance may not listen yet: it is still starting.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(kMarker + commandLine.toUtf8());
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

void COneInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > kMaxMessage)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            socket->deleteLater();
            if (!buffer->startsWith(kMarker) || buffer->size() > kMaxMessage)
                return;
            emit ActivationRequested(QString::fromUtf8(buffer->mid(kMarker.size())));
        });
    }
}
