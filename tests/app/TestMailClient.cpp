// Handing an export to the desktop's mail client: what xdg-email is given
// (each value its own argument, never through a shell), what its answers mean,
// and the seam through which the client's tests see what would be sent.

#include "platform/MailClient.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts a stand-in xdg-email first on the PATH while it lives: it writes its
// arguments, one per line, to a file and exits with the given code.
class FakeXdgEmail
{
public:
    explicit FakeXdgEmail(int exitCode, bool install = true)
        : m_oldPath(qgetenv("PATH"))
    {
        if (install) {
            QFile script(m_folder.filePath(QStringLiteral("xdg-email")));
            const QByteArray body = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                + QFile::encodeName(ArgumentsFile()) + "'\nexit " + QByteArray::number(exitCode) + "\n";
            script.open(QIODevice::WriteOnly);
            script.write(body);
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Only the stand-in's folder: a real xdg-email on the machine is never run.
        qputenv("PATH", QFile::encodeName(m_folder.path()));
    }
    ~FakeXdgEmail() { qputenv("PATH", m_oldPath); }

    QString ArgumentsFile() const { return m_folder.filePath(QStringLiteral("arguments")); }
    QStringList Arguments() const
    {
        QFile file(ArgumentsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        lines.removeLast();
        return lines;
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_oldPath;
};

} // namespace

class TestMailClient : public QObject
{
    Q_OBJECT

private slots:
    void handsSubjectAndFileToXdgEmail()
    {
        FakeXdgEmail xdg(0);
        // A path a shell would take apart: spaces, quotes, a semicolon, a dollar.
        const QString path = QStringLiteral("/home/me/Exported 'files'; $HOME/a \"b\".zip");
        QCOMPARE(SendFileByMail(path, QStringLiteral("Exported File")), MailResult::Ok);
        QCOMPARE(xdg.Arguments(), QStringList({ "--subject", "Exported File", "--attach", path }));
    }

    void answersOfTheTool_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("result");
        QTest::newRow("sent") << 0 << MailResult::Ok;
        QTest::newRow("no mail client") << 3 << MailResult::NoMailClient;
        QTest::newRow("failed") << 4 << 4;
    }

    void answersOfTheTool()
    {
        QFETCH(int, exitCode);
        QFETCH(int, result);
        FakeXdgEmail xdg(exitCode);
        QCOMPARE(SendFileByMail(QStringLiteral("/tmp/x.vid"), QStringLiteral("Exported File")), result);
    }

    void withoutXdgEmailNothingIsSent()
    {
        FakeXdgEmail none(0, false);
        QCOMPARE(SendFileByMail(QStringLiteral("/tmp/x.vid"), QStringLiteral("Exported File")),
                 MailResult::NoMailClient);
    }

    void anEmptyPathIsNoFile()
    {
        bool called = false;
        SetMailSender([&](const QString&, const QString&) {
            called = true;
            return 0;
        });
        QCOMPARE(SendFileByMail(QString(), QStringLiteral("Exported File")), MailResult::NoFile);
        SetMailSender({});
        QVERIFY(!called);
    }

    void anInstalledSenderSeesTheMessage()
    {
        QString subject, attached;
        SetMailSender([&](const QString& s, const QString& path) {
            subject = s;
            attached = path;
            return 1;
        });
        QCOMPARE(SendFileByMail(QStringLiteral("/docs/out.csv"), QStringLiteral("Exported File")), 1);
        SetMailSender({});
        QCOMPARE(subject, QStringLiteral("Exported File"));
        QCOMPARE(attached, QStringLiteral("/docs/out.csv"));
    }
};

QTEST_GUILESS_MAIN(TestMailClient)
#include "TestMailClient.moc"
