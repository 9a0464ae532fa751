/*
 * Each accepted socket is read into its own buffer until the headers and the number of body bytes
 * given by Content-Length have arrived. Answer then picks a reply from the path and method, and
 * Send writes the whole response with Connection: close and disconnects. Decoded form bodies
 * accumulate as Post records that tests read with Posts and reset with ClearPosts. Listen must
 * succeed before Url gives a usable port.
 */
#pragma once

// A small HTTP server on 127.0.0.1 for the browser tests: it serves the pages
// of one folder, redirects /redirect/NAME to /NAME, never answers /hang, and
// keeps the fields of every form posted to /submit.

#include <QDir>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <vector>

class LocalWebServer : public QObject
{
public:
    explicit LocalWebServer(const QString& folder)
        : m_folder(folder)
    {
        // Connected at construction, so connections are taken as soon as Listen succeeds.
        connect(&m_server, &QTcpServer::newConnection, this, &LocalWebServer::Accept);
    }

    // Binds to loopback only, on a port the system picks; Url reads that port back.
    bool Listen() { return m_server.listen(QHostAddress::LocalHost); }
    QUrl Url(const QString& path) const
    {
        // The path is given without its leading slash, e.g. "redirect/loginform.html".
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path));
    }

    // The fields of each form posted, in order, as the server decoded them.
    struct Post
    {
        QString path;
        QHash<QString, QString> fields;
    };
    const std::vector<Post>& Posts() const { return m_posts; }
    void ClearPosts() { m_posts.clear(); }
    // Counts requests to /hang; their sockets stay open with no reply.
    int HangingRequests() const { return m_hanging; }

private:
    void Accept()
    {
        // Drains every pending connection, since one newConnection signal can stand for several.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void Read(QTcpSocket* socket)
    {
        // operator[] creates an empty buffer for a new socket, so partial reads accumulate across
        // readyRead signals.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Splitting on '\n' leaves a trailing '\r' on each line, which the trimmed() calls remove.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        qsizetype length = 0;
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // Waits for the full body; with no Content-Length the length is 0, so a GET is answered as
        // soon as the headers end.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headerEnd + 4, length);
        m_buffers.remove(socket);
        // From "GET /x?a=1 HTTP/1.1" this takes "GET" and the path "/x", dropping the query.
        Answer(socket, request.value(0), QUrl(QString::fromLatin1(request.value(1))).path(), body);
    }

    void Answer(QTcpSocket* socket, const QByteArray& method, const QString& path, const QByteArray& body)
    {
        // Checked first, so /hang goes unanswered whatever the method.
        if (path == QLatin1String("/hang")) {
            ++m_hanging;
            return;
        }
        if (path.startsWith(QLatin1String("/redirect/"))) {
            // mid(10) strips "/redirect/": /redirect/loginform.html redirects to /loginform.html,
            // with an empty body.
            Send(socket, "302 Found", "Location: /" + path.mid(10).toLatin1() + "\r\n", {});
            return;
        }
        // Any POST is recorded under its own path and answered with the same "Signed in" page.
        if (method == "POST") {
            Post post { path, {} };
            // Form encoding writes spaces as '+'.
            QUrlQuery query(QString::fromLatin1(QByteArray(body).replace('+', ' ')));
            for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
                post.fields.insert(name, value);
            m_posts.push_back(post);
            Send(socket, "200 OK", "Content-Type: text/html\r\n",
                 "<html><head><title>Signed in</title></head><body>Signed in</body></html>");
            return;
        }
        // Dropping the leading slash makes the path relative to the served folder.
        QFile file(m_folder.filePath(path.mid(1)));
        // Paths containing ".." and files that cannot be opened both get a 404.
        if (path.contains(QLatin1String("..")) || !file.open(QIODevice::ReadOnly)) {
            Send(socket, "404 Not Found", "Content-Type: text/plain\r\n", "not found");
            return;
        }
        Send(socket, "200 OK", "Content-Type: text/html; charset=utf-8\r\n", file.readAll());
    }

    static void Send(QTcpSocket* socket, const QByteArray& status, const QByteArray& headers,
                     const QByteArray& body)
    {
        socket->write("HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QDir m_folder;
    QTcpServer m_server;
    // Partial requests keyed by socket, removed once a whole request has been read.
    QHash<QTcpSocket*, QByteArray> m_buffers;
    std::vector<Post> m_posts;
    int m_hanging = 0;
};
