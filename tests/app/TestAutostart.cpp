// The start at sign-in: the autostart entry a desktop reads, written and read
// back for program paths that need every kind of quoting, and entries written
// by someone else.

#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeEntry(const QString& path, const QByteArray& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

} // namespace

class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void entryNamedAfterTheValue()
    {
        CAutostart autostart(m_folder->path());
        QCOMPARE(QFileInfo(autostart.FilePath()).fileName(),
                 QStringLiteral("tessarin-iphone-desktop.desktop"));
        QVERIFY(autostart.Register(QStringLiteral("/opt/tessarin/bin/tessarin")));
        QCOMPARE(readAll(autostart.FilePath()),
                 QByteArray("[Desktop Entry]\nType=Application\nName=Tessarin iPhone Desktop\n"
                            "Exec=\"/opt/tessarin/bin/tessarin\"\nX-GNOME-Autostart-enabled=true\n"));
    }

    void awkwardPathsRoundTrip_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("exec");
        QTest::newRow("spaces") << "/home/a b/My Apps/tessarin"
                                << QByteArray("\"/home/a b/My Apps/tessarin\"");
        QTest::newRow("double quote") << "/opt/say \"hi\"/t" << QByteArray("\"/opt/say \\\\\"hi\\\\\"/t\"");
        QTest::newRow("backslash") << "/opt/back\\slash/t" << QByteArray("\"/opt/back\\\\\\\\slash/t\"");
        QTest::newRow("dollar") << "/opt/$HOME/t" << QByteArray("\"/opt/\\\\$HOME/t\"");
        QTest::newRow("percent") << "/opt/100%/t %f" << QByteArray("\"/opt/100%%/t %%f\"");
        QTest::newRow("backtick") << "/opt/`id`/t" << QByteArray("\"/opt/\\\\`id\\\\`/t\"");
        QTest::newRow("non-ASCII") << QString::fromUtf8("/home/J\u00f6rg/t")
                                   << QByteArray("\"/home/J\xc3\xb6rg/t\"");
    }
    void awkwardPathsRoundTrip()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, exec);
        CAutostart autostart(m_folder->path());
        QVERIFY(!autostart.IsRegistered(path));
        QVERIFY(autostart.Register(path));
        QVERIFY(readAll(autostart.FilePath()).contains("\nExec=" + exec + "\n"));
        QVERIFY(autostart.IsRegistered(path));
        QCOMPARE(CAutostart::ProgramOfExec(CAutostart::ExecValue(path)), path);
    }

    void anotherProgramIsNotThisOne_data()
    {
        QTest::addColumn<QString>("registered");
        QTest::addColumn<QString>("asked");
        QTest::newRow("other folder") << "/opt/old/tessarin"
                                      << "/opt/new/tessarin";
        QTest::newRow("prefix") << "/opt/tessarin"
                                << "/opt/tessarin-beta";
        QTest::newRow("case") << "/opt/Tessarin"
                              << "/opt/tessarin";
    }
    void anotherProgramIsNotThisOne()
    {
        QFETCH(QString, registered);
        QFETCH(QString, asked);
        CAutostart autostart(m_folder->path());
        QVERIFY(autostart.Register(registered));
        QVERIFY(!autostart.IsRegistered(asked));
        QVERIFY(!autostart.IsRegistered(QString()));
    }

    // Entries written by hand or by another tool: Exec is read by the rules of
    // the format, whatever else the file holds.
    void entriesWrittenElsewhere_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("registered");
        QTest::newRow("unquoted path")
            << QByteArray("[Desktop Entry]\nType=Application\nExec=/opt/t/tessarin\n") << true;
        QTest::newRow("blanks around the key, comments, other groups")
            << QByteArray("# made by hand\n[Desktop Entry]\nName=T\n  Exec = /opt/t/tessarin  \n"
                          "[Desktop Action x]\nExec=/bin/false\n")
            << true;
        QTest::newRow("with an argument")
            << QByteArray("[Desktop Entry]\nExec=/opt/t/tessarin --hidden\n") << false;
        QTest::newRow("with a field code")
            << QByteArray("[Desktop Entry]\nExec=/opt/t/tessarin %U\n") << false;
        QTest::newRow("open quote") << QByteArray("[Desktop Entry]\nExec=\"/opt/t/tessarin\n") << false;
        QTest::newRow("Exec of another group only")
            << QByteArray("[Desktop Action x]\nExec=/opt/t/tessarin\n[Desktop Entry]\nName=T\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
    }
    void entriesWrittenElsewhere()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, registered);
        CAutostart autostart(m_folder->path());
        writeEntry(autostart.FilePath(), text);
        QCOMPARE(autostart.IsRegistered(QStringLiteral("/opt/t/tessarin")), registered);
    }

    void escapedSpaceInsideQuotesIsASpace()
    {
        CAutostart autostart(m_folder->path());
        writeEntry(autostart.FilePath(), "[Desktop Entry]\nExec=\"/opt/a\\sb/tessarin\"\n");
        QVERIFY(autostart.IsRegistered(QStringLiteral("/opt/a b/tessarin")));
    }

    void unregisterRemovesTheEntry()
    {
        CAutostart autostart(m_folder->path());
        QVERIFY(autostart.Unregister()); // nothing there: nothing left either
        QVERIFY(autostart.Register(QStringLiteral("/opt/t/tessarin")));
        QVERIFY(autostart.Unregister());
        QVERIFY(!QFile::exists(autostart.FilePath()));
        QVERIFY(!autostart.IsRegistered(QStringLiteral("/opt/t/tessarin")));
    }

    void missingFolderIsCreated()
    {
        const QString folder = m_folder->filePath(QStringLiteral("config/autostart"));
        CAutostart autostart(folder);
        QVERIFY(autostart.Register(QStringLiteral("/opt/t/tessarin")));
        QVERIFY(QDir(folder).exists());
        QVERIFY(autostart.IsRegistered(QStringLiteral("/opt/t/tessarin")));
    }

    void defaultFolderIsTheDesktopsAutostartFolder()
    {
        qputenv("XDG_CONFIG_HOME", m_folder->path().toUtf8());
        QCOMPARE(CAutostart().FilePath(),
                 m_folder->filePath(QStringLiteral("autostart/tessarin-iphone-desktop.desktop")));
        QCOMPARE(CAutostart::ProgramPath(), QCoreApplication::applicationFilePath());
    }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

QTEST_GUILESS_MAIN(TestAutostart)
#include "TestAutostart.moc"
