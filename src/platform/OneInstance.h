#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

// Keeps the client to one running instance per user. The first instance listens
// on a local socket in the user's private runtime folder; a later one finds it
// there, hands over its command line (the path of a file to import) and ends.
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
    // A socket left behind by an instance that died is taken over.
    bool Claim();

    // Tells the running instance to come forward and, when the text is not
    // empty, to import it. False when no instance answered.
    bool HandOver(const QString& commandLine, int timeoutMs = 3000) const;

    QString SocketPath() const { return m_socketPath; }

signals:
    // A later instance was started; commandLine is what it was given (may be empty).
    void ActivationRequested(const QString& commandLine);

private:
    void OnNewConnection();
    bool Listen();

    QString m_socketPath;
    std::unique_ptr<QLocalServer> m_server;
};
