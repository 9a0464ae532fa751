/*
 * Tests storing, reading, extracting and removing encrypted file attachments against a safe built
 * by ItemStoreFixture. It also tests how stored names become file names and how the private
 * temporary folder is chosen and cleaned. One database object is loaded in initTestCase and
 * shared; each test adds its own records through its writer and queries the server tables with SQL
 * to see what was really stored. The folder tests change XDG_RUNTIME_DIR and XDG_CACHE_HOME, so
 * initTestCase saves both, and cleanup restores them and empties the private folder after every
 * test.
 */
#include "ItemStoreFixture.h"
#include "TestItems.h"
#include "exchange/Attachments.h"
#include "security/PasswordGenerator.h"
#include "security/StoredForms.h"
#include "storage/DatabaseObj.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// Registers AttachmentStatus so it can be a column type in data-driven tests.
Q_DECLARE_METATYPE(AttachmentStatus)

namespace {

const std::string kMaster = "Attachment master 2024";

// Every byte value, repeated up to the size.
QByteArray Contents(qsizetype size)
{
    // Byte i is (i * 7 + 3) mod 256, and because 7 is odd the first 256 bytes hold each value
    // once. For example, i = 0 gives 3, i = 1 gives 10, and i = 37 gives 262 - 256 = 6.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
}

// The contents as they come back: padded with zero bytes to whole 24-byte blocks.
QByteArray Padded(const QByteArray& bytes)
{
    // The outer % 24 turns a full block into no padding: 5 bytes get 19 zeros, 48 bytes get none,
    // and an empty array stays empty.
    return bytes + QByteArray((24 - bytes.size() % 24) % 24, '\0');
}

QString WriteFile(const QDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    // An empty path signals a failed open or a short write; callers check for it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t Mode(const QString& path)
{
    struct stat info
    {
    };
    // lstat reads a symbolic link itself rather than its target. The mask keeps the permission and
    // special bits, and 0 means the path could not be read.
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// What a folder holds, hidden entries included.
QStringList Entries(const QString& folder)
{
    // Hidden and system entries are included so dot files left behind are counted too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

class TestAttachments : public QObject
{
    Q_OBJECT

private:
    ItemStoreFixture m_safe;
    std::unique_ptr<CDatabaseObj> m_database;
    CUID m_groupId;
    QTemporaryDir m_files;
    QByteArray m_runtime;
    QByteArray m_cache;

    CItemWriter& Writer() { return m_database->GetItemWriter(); }

    std::unique_ptr<CRecord> StoredRecord(const std::string& tag)
    {
        // Returns nullptr when the writer refuses the record, so callers check before use.
        auto record = MakeRecord(m_groupId, nullptr, tag);
        if (!Writer().AddRecord(*record))
            return nullptr;
        return record;
    }

    std::string StoredData(const CRecord& record)
    {
        // Reads the encrypted bytes as the server holds them, without going through the attachment
        // functions.
        return m_safe.Bytes("SELECT DATA FROM ATTACHMENTTABLE WHERE RECORDID=" + Quoted(record.GetUID()));
    }

    int64_t Flag(const CRecord& record)
    {
        // Reads the record's HASATTACHMENT column through Count, so the test sees the server's
        // flag rather than the one in memory.
        return m_safe.Count("SELECT HASATTACHMENT FROM RECORDTABLE WHERE RECORDID="
                            + Quoted(record.GetUID()));
    }

    int64_t Rows(const CRecord& record)
    {
        return m_safe.Count("SELECT COUNT(*) FROM ATTACHMENTTABLE WHERE RECORDID=" + Quoted(record.GetUID()));
    }

private slots:
    void initTestCase()
    {
        // Skips every test when no server is configured; the safe, group and database are then set
        // up once for the whole run.
        TESSARIN_REQUIRE_SERVER();
        QVERIFY(m_files.isValid());
        m_safe.Create(kMaster);
        m_groupId = CUID::FromString(m_safe.AddGroup("Files", true));
        m_database = std::make_unique<CDatabaseObj>();
        QCOMPARE(m_database->LoadDatabase(), 0);
        // Kept so cleanup can restore both after the folder tests.
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        m_cache = qgetenv("XDG_CACHE_HOME");
    }

    void cleanup()
    {
        // The folder tests point these elsewhere.
        qputenv("XDG_RUNTIME_DIR", m_runtime);
        qputenv("XDG_CACHE_HOME", m_cache);
        // Removes whatever a test extracted into the private folder, so no test sees another's
        // files.
        CleanPrivateTempFolder();
    }

    void sizeLimit_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty file") << qsizetype(0) << true;
        // The limit itself is accepted and one byte more is refused. In each case, the record, its
        // table row and the flag column must agree.
        QTest::newRow("exactly 1 MiB") << qsizetype(kMaxAttachmentBytes) << true;
        QTest::newRow("1 MiB and one byte") << qsizetype(kMaxAttachmentBytes + 1) << false;
    }
    void sizeLimit()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, accepted);
        auto record = StoredRecord("sized");
        QVERIFY(record);
        const QString path = WriteFile(QDir(m_files.path()), QStringLiteral("sized.bin"), Contents(size));
        QVERIFY(!path.isEmpty());

        const AttachmentResult result = StoreAttachment(Writer(), *record, path);
        QCOMPARE(result.IsOk(), accepted);
        QCOMPARE(record->HasAttachment(), accepted);
        QCOMPARE(Rows(*record), accepted ? 1 : 0);
        QCOMPARE(Flag(*record), accepted ? 1 : 0);
        if (!accepted) {
            // A refused file also leaves no key on the record.
            QCOMPARE(result.status, AttachmentStatus::TooLarge);
            QVERIFY(record->GetAttachmentKey().empty());
        }
    }

    // The stored form keeps no length: what comes back is the file followed by
    // the cipher's zero padding, and exactly the file when it fills whole blocks.
    void roundTrip_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("5 bytes: 19 zero bytes follow") << qsizetype(5);
        QTest::newRow("whole blocks: nothing follows") << qsizetype(48);
        QTest::newRow("every byte value") << qsizetype(256);
        QTest::newRow("exactly 1 MiB") << qsizetype(kMaxAttachmentBytes);
    }
    void roundTrip()
    {
        QFETCH(qsizetype, size);
        auto record = StoredRecord("round");
        QVERIFY(record);
        const QByteArray original = Contents(size);
        const QString path
            = WriteFile(QDir(m_files.path()), QStringLiteral("Rechnung \u00e9t\u00e9.pdf"), original);
        QVERIFY(StoreAttachment(Writer(), *record, path));
        // The name is stored as Windows-1252 bytes, so each e-acute becomes the single byte 0xE9.
        QCOMPARE(record->GetAttachmentName(), std::string("Rechnung \xE9t\xE9.pdf"));
        // The stored length is the padded length; for example, 5 bytes are stored as 24.
        QCOMPARE(qsizetype(StoredData(*record).size()), Padded(original).size());

        // As another session sees it: name and key from a fresh load.
        CDatabaseObj reloaded;
        QCOMPARE(reloaded.LoadDatabase(), 0);
        const CRecord* loaded = reloaded.GetRecords().FindRecordByUID(record->GetUID());
        QVERIFY(loaded);
        QCOMPARE(loaded->GetAttachmentName(), record->GetAttachmentName());
        QCOMPARE(loaded->GetAttachmentKey(), record->GetAttachmentKey());

        std::string contents;
        QVERIFY(LoadAttachment(*loaded, contents));
        // Loading yields the padded bytes, since no original length is kept.
        QCOMPARE(QByteArray::fromStdString(contents), Padded(original));

        const QString target = QDir(m_files.path()).filePath(QStringLiteral("extracted.bin"));
        QVERIFY(ExtractAttachment(*loaded, target));
        QCOMPARE(ReadFile(target), Padded(original));
        // The extracted file is readable and writable by its owner only.
        QCOMPARE(Mode(target), mode_t(0600));
        // Removed so the next data row finds no file at the target.
        QVERIFY(QFile::remove(target));
    }

    void everyAttachmentHasItsOwnKey()
    {
        auto first = StoredRecord("first");
        auto second = StoredRecord("second");
        QVERIFY(first && second);
        // Both records get the same file, so any difference must come from the keys.
        const QString path = WriteFile(QDir(m_files.path()), QStringLiteral("same.txt"), "the same file");
        QVERIFY(StoreAttachment(Writer(), *first, path));
        QVERIFY(StoreAttachment(Writer(), *second, path));

        for (const CRecord* record : { first.get(), second.get() }) {
            const std::string& key = record->GetAttachmentKey();
            // Each key has the fixed length and only printable ASCII characters other than space.
            QCOMPARE(int(key.size()), kAttachmentKeyLength);
            for (unsigned char c : key)
                QVERIFY2(c > 0x20 && c < 0x7F, key.c_str()); // letters, digits, symbols
        }
        QVERIFY(first->GetAttachmentKey() != second->GetAttachmentKey());
        // Different keys give different stored bytes for the same file, yet both decrypt to the
        // same contents.
        QVERIFY(StoredData(*first) != StoredData(*second));
        QCOMPARE(DecryptAttachment(first->GetAttachmentKey(), StoredData(*first)),
                 DecryptAttachment(second->GetAttachmentKey(), StoredData(*second)));
    }

    void failedStoreLeavesTheRecordWithoutAttachment_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("recordStored");
        QTest::addColumn<AttachmentStatus>("status");
        QTest::newRow("missing file")
            << QStringLiteral("missing.txt") << true << AttachmentStatus::Unreadable;
        // An empty name stands for the temporary folder itself, which cannot be read as a file.
        QTest::newRow("a folder") << QString() << true << AttachmentStatus::Unreadable;
        QTest::newRow("name outside Windows-1252")
            << QStringLiteral("\u20bf-wallet.txt") << true << AttachmentStatus::BadName;
        // A record never added to the server makes the write fail, and result.write then carries
        // the writer's own failure.
        QTest::newRow("record not on the server")
            << QStringLiteral("note.txt") << false << AttachmentStatus::WriteFailed;
    }
    void failedStoreLeavesTheRecordWithoutAttachment()
    {
        QFETCH(QString, file);
        QFETCH(bool, recordStored);
        QFETCH(AttachmentStatus, status);
        std::unique_ptr<CRecord> record
            = recordStored ? StoredRecord("failing") : MakeRecord(m_groupId, nullptr, "x");
        QVERIFY(record);
        QString path = QDir(m_files.path()).filePath(file);
        // The missing file is never written and the empty name uses the folder as the path; every
        // other name is written first.
        if (file.isEmpty())
            path = m_files.path();
        else if (file != QLatin1String("missing.txt"))
            QVERIFY(!WriteFile(QDir(m_files.path()), file, "contents").isEmpty());

        const AttachmentResult result = StoreAttachment(Writer(), *record, path);
        QCOMPARE(result.status, status);
        // Whatever failed, the record keeps no flag, no key and no table row.
        QVERIFY(!record->HasAttachment());
        QVERIFY(record->GetAttachmentKey().empty());
        QCOMPARE(Rows(*record), 0);
        if (status == AttachmentStatus::WriteFailed)
            QVERIFY(!result.write.IsOk());
    }

    void removeAndVanishedAttachment()
    {
        auto record = StoredRecord("removed");
        QVERIFY(record);
        const QString path = WriteFile(QDir(m_files.path()), QStringLiteral("gone.txt"), "soon gone");
        QVERIFY(StoreAttachment(Writer(), *record, path));
        // A copy taken before removal still carries the attachment name and key, like a session
        // that has not reloaded.
        CRecord stale;
        stale.CopyFrom(*record);
        stale.SetUID(record->GetUID());

        QVERIFY(RemoveAttachment(Writer(), *record));
        QVERIFY(!record->HasAttachment());
        QVERIFY(record->GetAttachmentKey().empty());
        QCOMPARE(Rows(*record), 0);
        QCOMPARE(Flag(*record), 0);

        std::string contents;
        // The record itself knows it has none, while the stale copy reaches the server and finds
        // no row, which gives a different status.
        QCOMPARE(LoadAttachment(*record, contents).status, AttachmentStatus::NoAttachment);
        // A session that still shows the attachment finds nothing, and writes no file.
        QCOMPARE(LoadAttachment(stale, contents).status, AttachmentStatus::NotStored);
        const QString target = QDir(m_files.path()).filePath(QStringLiteral("never.txt"));
        QCOMPARE(ExtractAttachment(stale, target).status, AttachmentStatus::NotStored);
        QVERIFY(!QFileInfo::exists(target));
    }

    void extractionReplacesOnlyWhenWholeAndLeavesNothingOnFailure()
    {
        auto record = StoredRecord("extracted");
        QVERIFY(record);
        const QString source = WriteFile(QDir(m_files.path()), QStringLiteral("report.txt"), Contents(24));
        QVERIFY(StoreAttachment(Writer(), *record, source));

        QTemporaryDir target;
        const QString existing = WriteFile(QDir(target.path()), QStringLiteral("report.txt"), "older file");
        // The older file is opened to others (0604) so the checks below show that extraction
        // resets it to 0600.
        QVERIFY(QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QVERIFY(ExtractAttachment(*record, existing));
        QCOMPARE(ReadFile(existing), Contents(24));
        QCOMPARE(Mode(existing), mode_t(0600));
        // Only the target is left, so no temporary file remains after a successful replace.
        QCOMPARE(Entries(target.path()), QStringList { QStringLiteral("report.txt") });

        // A target that cannot be made (its folder is a file): no file, no passing file.
        const QString refused = QDir(target.path()).filePath(QStringLiteral("report.txt/second.txt"));
        const AttachmentResult result = ExtractAttachment(*record, refused);
        QCOMPARE(result.status, AttachmentStatus::NotWritten);
        QCOMPARE(Entries(target.path()), QStringList { QStringLiteral("report.txt") });

        // Written whole but not put in place (a folder has the name): the passing file goes again.
        QVERIFY(QDir(target.path()).mkpath(QStringLiteral("taken/inside")));
        const QString taken = QDir(target.path()).filePath(QStringLiteral("taken"));
        QCOMPARE(ExtractAttachment(*record, taken).status, AttachmentStatus::NotWritten);
        QCOMPARE(Entries(target.path()),
                 (QStringList { QStringLiteral("report.txt"), QStringLiteral("taken") }));
        // The folder is still a folder after the failed attempt.
        QVERIFY(QFileInfo(taken).isDir());
    }

    void fileNameStaysInItsFolder_data()
    {
        QTest::addColumn<std::string>("stored");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << std::string("scan.pdf") << QStringLiteral("scan.pdf");
        QTest::newRow("Windows-1252 letters")
            << std::string("\xC4rger \x80.txt") << QStringLiteral("\u00c4rger \u20ac.txt");
        // Only the last path part is kept, so leading folders, an absolute path or
        // backslash-separated folders cannot move the file out of its folder.
        QTest::newRow("parent folders") << std::string("../../.bashrc") << QStringLiteral(".bashrc");
        QTest::newRow("absolute path") << std::string("/etc/passwd") << QStringLiteral("passwd");
        QTest::newRow("Windows folder")
            << std::string("C:\\Users\\x\\key.kdbx") << QStringLiteral("key.kdbx");
        // Names that reduce to nothing, to a lone dot or to a parent reference give an empty
        // result.
        QTest::newRow("only a parent") << std::string("a/..") << QString();
        QTest::newRow("only a dot") << std::string(".") << QString();
        QTest::newRow("ends in a slash") << std::string("folder/") << QString();
        QTest::newRow("none") << std::string() << QString();
    }
    void fileNameStaysInItsFolder()
    {
        QFETCH(std::string, stored);
        QFETCH(QString, name);
        CRecord record;
        record.SetAttachmentName(stored);
        QCOMPARE(AttachmentFileName(record), name);
    }

    void privateFolder_data()
    {
        QTest::addColumn<int>("runtimeMode"); // 0: no runtime folder
        QTest::addColumn<bool>("inRuntime");
        // A runtime folder open to its owner alone is used. One that others may enter, or none at
        // all, sends the private folder to the cache location instead.
        QTest::newRow("the user's runtime folder") << 0700 << true;
        QTest::newRow("a runtime folder others may enter") << 0755 << false;
        QTest::newRow("no runtime folder") << 0 << false;
    }
    void privateFolder()
    {
        QFETCH(int, runtimeMode);
        QFETCH(bool, inRuntime);
        QTemporaryDir runtime, cache;
        QVERIFY(runtime.isValid() && cache.isValid());
        // The runtime folder gets a mode even in the row without one, where its path is then not
        // exported.
        QVERIFY(chmod(QFile::encodeName(runtime.path()).constData(), mode_t(runtimeMode ? runtimeMode : 0700))
                == 0);
        // An empty value stands for no runtime folder.
        qputenv("XDG_RUNTIME_DIR", runtimeMode ? QFile::encodeName(runtime.path()) : QByteArray());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));

        const QString folder = PrivateTempFolder();
        QVERIFY(!folder.isEmpty());
        // The private folder is created directly inside the chosen parent.
        QCOMPARE(QFileInfo(folder).absolutePath(), inRuntime ? runtime.path() : cache.path());
        QCOMPARE(Mode(folder), mode_t(0700));

        // Opened to others meanwhile: closed again before use.
        QVERIFY(chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        // The same folder comes back, with its mode restored to 0700.
        QCOMPARE(PrivateTempFolder(), folder);
        QCOMPARE(Mode(folder), mode_t(0700));

        CRecord record;
        record.SetUID(GenerateUID());
        // A parent reference in the stored name must not lead out of the record's folder.
        record.SetAttachmentName("../outside.txt");
        const QString path = PrivateAttachmentPath(record);
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("outside.txt"));
        // The path is the private folder, then the record's UID, then the file name, and the
        // per-record folder is owner-only too.
        QCOMPARE(QFileInfo(path).absolutePath(),
                 QDir(folder).filePath(QString::fromLatin1(record.GetUID().ToString().c_str())));
        QCOMPARE(Mode(QFileInfo(path).absolutePath()), mode_t(0700));
    }

    void aSymbolicLinkIsNoPrivateFolder()
    {
        QTemporaryDir runtime, elsewhere;
        QVERIFY(chmod(QFile::encodeName(runtime.path()).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // A link placed where the private folder would go, pointing to another folder.
        QVERIFY(QFile::link(elsewhere.path(),
                            QDir(runtime.path()).filePath(QStringLiteral("tessarin-attachments"))));
        // The link is refused rather than followed, and the attachment path built on it is empty
        // too.
        QCOMPARE(PrivateTempFolder(), QString());
        CRecord record;
        record.SetAttachmentName("x.txt");
        QCOMPARE(PrivateAttachmentPath(record), QString());
    }

    void cleanupRemovesLeftovers()
    {
        QTemporaryDir runtime, outside;
        QVERIFY(chmod(QFile::encodeName(runtime.path()).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

        auto record = StoredRecord("opened");
        QVERIFY(record);
        const QString source = WriteFile(QDir(m_files.path()), QStringLiteral("opened.txt"), "opened once");
        QVERIFY(StoreAttachment(Writer(), *record, source));
        const QString opened = PrivateAttachmentPath(*record);
        QVERIFY(ExtractAttachment(*record, opened));
        // Extracting to the private path gives an owner-only file like any other target.
        QCOMPARE(Mode(opened), mode_t(0600));

        // What a crashed session may leave: files, folders, hidden files, a link out.
        const QString folder = PrivateTempFolder();
        QVERIFY(!WriteFile(QDir(folder), QStringLiteral(".tessarin-abc.part"), "half").isEmpty());
        QVERIFY(QDir(folder).mkpath(QStringLiteral("deep/er")));
        QVERIFY(!WriteFile(QDir(folder), QStringLiteral("deep/er/x"), "x").isEmpty());
        const QString kept
            = WriteFile(QDir(outside.path()), QStringLiteral("kept.txt"), "not ours to remove");
        // A link out of the folder to a place whose file must survive the cleanup.
        QVERIFY(QFile::link(outside.path(), QDir(folder).filePath(QStringLiteral("link"))));

        // Four leftovers are reported. The folder is emptied but kept with mode 0700, and the link
        // is removed without following it, so the outside file stays.
        QCOMPARE(CleanPrivateTempFolder(), 4);
        QCOMPARE(Entries(folder), QStringList());
        QCOMPARE(Mode(folder), mode_t(0700));
        QVERIFY(QFileInfo::exists(kept));
        // A second run finds nothing left and reports 0.
        QCOMPARE(CleanPrivateTempFolder(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAttachments)
#include "TestAttachments.moc"
