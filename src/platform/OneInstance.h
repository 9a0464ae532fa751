#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// Keeps the client to one running instance per user. The first instance holds a
// lock file and listens on a local socket, both in the user's private runtime
// folder; a later one finds the lock taken, hands over its command line (the
// path of a file to import) through the socket and ends.
class COneInstance : public QObject
{
    Q_OBJECT

public:
    // The client's own channel: "tessarin-enterprise" in the user's runtime folder.
    explicit COneInstance(QObject* parent = nullptr);
    // A channel of the given socket path (tests).
    explicit COneInstance(QString socketPath, QObject* parent = nullptr);
    ~COneInstance() override;

    static QString DefaultSocketPath();

    // Claims the channel for this process: true when this is the only instance.
    // The lock and socket of an instance that died are taken over.
    bool Claim();

    // Tells the running instance to come forward and, when the text is not
    // empty, to import it. An instance that is still starting is waited for.
    // False when no instance answered in time.
    bool HandOver(const QString& commandLine, int timeoutMs = 3000) const;

    QString SocketPath() const { return m_socketPath; }

signals:
    // A later instance was started; commandLine is what it was given (may be empty).
    void ActivationRequested(const QString& commandLine);

private:
    void OnNewConnection();
    bool Listen();

    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
