/*
 * Exercises CRegistry, a file-backed store of text and binary values, in a fresh temporary folder
 * for each test. The tests cover reading from a store whose file is absent and writing values,
 * then reading them back through a second instance. They also cover deleting a single value, the
 * permission bits left on the file and its folder, and the path the default constructor derives
 * from the settings location.
 */
#include "platform/Registry.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void missingStoreReadsNothing();
    void stringsAndBinaryValuesRoundTrip();
    void deleteValueRemovesOnlyThatValue();
    void fileIsOwnerOnly();
    void defaultStoreUsesTheClientsNames();

private:
    // The path is expected inside the test folder; defaultStoreUsesTheClientsNames compares the
    // default store's path with it, so the subfolder and file name must match what that store
    // derives.
    QString storePath() const
    {
        return m_folder->filePath(QStringLiteral("brindlecor/tessarin enterprise.ini"));
    }

    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestRegistry::init()
{
    // Replacing the folder deletes the previous one with its store file, so every test starts with
    // no file present.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestRegistry::missingStoreReadsNothing()
{
    const CRegistry store(storePath());
    QVERIFY(!store.Exists());
    QVERIFY(!store.ReadString(QStringLiteral("Host Name")));
    QVERIFY(!store.ReadBinary(QStringLiteral("Master Password")));
}

void TestRegistry::stringsAndBinaryValuesRoundTrip()
{
    // The explicit length 17 keeps the embedded zero bytes; built from the literal alone, the
    // array would stop at the first one.
    const QByteArray binary("\x00\x01\xff\x80 zero\x00inside", 17);
    {
        // The writer lives in its own scope, so the reopened instance must find the values through
        // the store file, not through this object.
        CRegistry store(storePath());
        QVERIFY(store.WriteString(QStringLiteral("Host Name"), QStringLiteral("db.example.org")));
        QVERIFY(store.WriteString(QStringLiteral("Username"), QStringLiteral("J\u00f6rg Smith")));
        QVERIFY(store.WriteBinary(QStringLiteral("Master Password"), binary));
    }
    const CRegistry reopened(storePath());
    QVERIFY(reopened.Exists());
    QCOMPARE(reopened.ReadString(QStringLiteral("Host Name")).value_or(QString()),
             QStringLiteral("db.example.org"));
    QCOMPARE(reopened.ReadString(QStringLiteral("Username")).value_or(QString()),
             QStringLiteral("J\u00f6rg Smith"));
    QCOMPARE(reopened.ReadBinary(QStringLiteral("Master Password")).value_or(QByteArray()), binary);
}

void TestRegistry::deleteValueRemovesOnlyThatValue()
{
    CRegistry store(storePath());
    QVERIFY(store.WriteString(QStringLiteral("Host Name"), QStringLiteral("h")));
    QVERIFY(store.WriteBinary(QStringLiteral("Master Password"), QByteArray("x")));
    QVERIFY(store.DeleteValue(QStringLiteral("Master Password")));
    // Deleting a name that was never written must still report success.
    QVERIFY(store.DeleteValue(QStringLiteral("Not There")));
    const CRegistry reopened(storePath());
    QVERIFY(!reopened.ReadBinary(QStringLiteral("Master Password")));
    QCOMPARE(reopened.ReadString(QStringLiteral("Host Name")).value_or(QString()), QStringLiteral("h"));
}

void TestRegistry::fileIsOwnerOnly()
{
    {
        CRegistry store(storePath());
        QVERIFY(store.WriteString(QStringLiteral("Host Name"), QStringLiteral("h")));
        QVERIFY(store.WriteBinary(QStringLiteral("Master Password"), QByteArray("secret")));
    }
    struct stat file
    {
    };
    // Only the permission bits are compared: 0600 for the file, read and write for its owner
    // alone, and 0700 for the enclosing folder.
    QCOMPARE(::stat(QFile::encodeName(storePath()).constData(), &file), 0);
    QCOMPARE(file.st_mode & 0777, mode_t(0600));
    struct stat folder
    {
    };
    QCOMPARE(::stat(QFile::encodeName(m_folder->filePath(QStringLiteral("brindlecor"))).constData(), &folder),
             0);
    QCOMPARE(folder.st_mode & 0777, mode_t(0700));
}

void TestRegistry::defaultStoreUsesTheClientsNames()
{
    // Points the per-user INI location at the test folder, so the default store lands where
    // storePath expects.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder->path());
    const CRegistry store;
    QCOMPARE(store.FilePath(), storePath());
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "TestRegistry.moc"
