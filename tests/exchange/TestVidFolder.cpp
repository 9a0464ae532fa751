/*
 * Tests for attachment files and for exporting records as a folder with a file and a Files
 * subfolder, then importing them again. The file-level tests check the zero-padded ECB form of an
 * attachment, which stems may name a file, and reading a file back under a size limit. The
 * database tests skip unless TestServer reports a configured server. initTestCase creates a store
 * with a "Team" group and notes the personal group, cleanup deletes all records after each test,
 * and Reload loads a fresh CDatabaseObj so that later checks read what was loaded from storage.
 */
#include "ItemStoreFixture.h"
#include "TestItems.h"
#include "exchange/Attachments.h"
#include "exchange/ItemBuilder.h"
#include "exchange/VidFolder.h"
#include "model/Category.h"
#include "security/Blowfish.h"
#include "storage/DatabaseObj.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace std::string_literals;

namespace {

// Master password for the store that initTestCase creates.
const std::string kMaster = "Folder master 2025";
// A 16-character attachment key used for the files these tests write by hand.
const std::string kKey = "aB3$eF6&hI9*kL2@";

// Deterministic bytes (i*7+3) mod 256, e.g. 3, 10, 17 for i = 0, 1, 2; zero bytes also occur (i =
// 73 gives 514, i.e. 2, and i = 109 gives 766, i.e. 254, not zero).
std::string Contents(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
}

// Returns an empty array when the file cannot be opened, which cannot be told apart from an empty
// file.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool WriteFile(const QString& path, std::string_view bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

// Uses lstat, so a symbolic link reports its own mode, and keeps the permission, setuid, setgid
// and sticky bits (07777); 0 when lstat fails.
mode_t Mode(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Also true for an empty view, as used when the data already fills the padded length.
bool OnlyZeros(std::string_view bytes)
{
    return bytes.find_first_not_of('\0') == std::string_view::npos;
}

} // namespace

class TestVidFolder : public QObject
{
    Q_OBJECT

private:
    ItemStoreFixture m_safe;
    // Replaced by each Reload, so pointers taken from an earlier database must not be used after
    // it.
    std::unique_ptr<CDatabaseObj> m_database;
    CUID m_team;
    CUID m_personal;
    // Stays false without a test server; then initTestCase and cleanup do nothing, and the
    // database tests skip.
    bool m_haveServer = false;

    // LoadDatabase must return 0, which the tests treat as a successful load.
    void Reload()
    {
        m_database = std::make_unique<CDatabaseObj>();
        QCOMPARE(m_database->LoadDatabase(), 0);
    }

private slots:
    // The id string returned for the shared "Team" group and the user id both become CUIDs; the
    // user id serves as the personal group's UID for imports.
    void initTestCase()
    {
        m_haveServer = TestServer::IsConfigured();
        if (!m_haveServer)
            return;
        m_safe.Create(kMaster);
        m_team = CUID::FromString(m_safe.AddGroup("Team", true));
        m_personal = CUID::FromString(m_safe.UserId());
    }

    // Only records are deleted, so the groups created in initTestCase last for all tests.
    void cleanup()
    {
        if (m_haveServer)
            m_safe.Safe().Exec("DELETE FROM RECORDTABLE");
    }

    // Zero-padded to a multiple of 8 and encrypted as one ECB run, whatever
    // the piece boundaries.
    void attachmentFileForm_data()
    {
        // Sizes around 8 and 4096 check both the 8-byte padding and that the result does not
        // depend on how the data is split into pieces.
        QTest::addColumn<int>("size");
        for (int size : { 0, 1, 7, 8, 9, 4095, 4096, 4097, 8193, 20000 })
            QTest::addRow("%d bytes", size) << size;
    }

    void attachmentFileForm()
    {
        QFETCH(int, size);
        const std::string data = Contents(std::size_t(size));
        const std::string file = EncryptAttachmentFile(kKey, data);
        // Rounds up to a multiple of 8, e.g. size 9 gives (9+7)/8*8 = 16 and size 0 gives 0.
        const std::size_t padded = (std::size_t(size) + 7) / 8 * 8;
        QCOMPARE(file.size(), padded);

        std::string whole = data;
        whole.resize(padded, '\0');
        // Encrypts the whole padded buffer in a single ECB call; the attachment file must equal it
        // byte for byte.
        CBlowfish(kKey).EncryptEcb(reinterpret_cast<unsigned char*>(whole.data()), whole.size());
        QVERIFY(file == whole);

        const std::string back = DecryptAttachmentFile(kKey, file);
        QCOMPARE(back.size(), padded);
        QVERIFY(back.substr(0, data.size()) == data);
        QVERIFY(OnlyZeros(std::string_view(back).substr(data.size())));
        // A different key must not recover the data; empty data is exempt because it has no bytes
        // to differ.
        QVERIFY(DecryptAttachmentFile("other key", file).substr(0, data.size()) != data || data.empty());
    }

    void attachmentStems_data()
    {
        // Letters, digits, "-" and "_" are accepted; empty, dotted, path-like, blank-containing
        // and 65-character stems are refused.
        QTest::addColumn<QByteArray>("stem");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("record identifier") << QByteArray("00010AFF12345678") << true;
        QTest::newRow("letters, digits, - and _") << QByteArray("ab-C_9") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("parent folder") << QByteArray("..") << false;
        QTest::newRow("path") << QByteArray("../../etc/passwd") << false;
        QTest::newRow("backslash path") << QByteArray("..\\x") << false;
        QTest::newRow("hidden") << QByteArray(".x") << false;
        QTest::newRow("blank") << QByteArray("a b") << false;
        QTest::newRow("too long") << QByteArray(65, 'A') << false;
    }

    void attachmentStems()
    {
        QFETCH(QByteArray, stem);
        QFETCH(bool, accepted);
        QCOMPARE(IsAttachmentStem(stem.toStdString()), accepted);
    }

    void readAttachmentFile()
    {
        // An attachment is looked up as Files/<stem>.tfa below the given folder.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("Files"));
        const QString files = QDir(dir.path()).filePath("Files");
        std::string contents;

        QVERIFY(WriteFile(files + "/A.tfa", EncryptAttachmentFile(kKey, "hello")));
        QVERIFY(ReadAttachmentFile(dir.path(), "A", kKey, contents));
        // The five bytes come back with the three zero bytes that pad them to 8.
        QCOMPARE(contents, "hello\0\0\0"s);
        QVERIFY(!ReadAttachmentFile(dir.path(), "B", kKey, contents)); // missing
        // A failed read leaves the output empty.
        QVERIFY(contents.empty());
        QVERIFY(!ReadAttachmentFile(dir.path(), "A", "", contents)); // no key
        // A stem never leads out of the folder.
        QVERIFY(WriteFile(dir.filePath("outside.tfa"), EncryptAttachmentFile(kKey, "secret")));
        QVERIFY(!ReadAttachmentFile(dir.path(), "../outside", kKey, contents));

        // 1 MiB and its padding are taken (the padding dropped); more is refused.
        const std::string limit = Contents(std::size_t(kMaxAttachmentBytes));
        QVERIFY(WriteFile(files + "/Max.tfa", EncryptAttachmentFile(kKey, limit + std::string(20, '\0'))));
        QVERIFY(ReadAttachmentFile(dir.path(), "Max", kKey, contents));
        QVERIFY(contents == limit);
        // A single nonzero byte past the limit is enough for the file to be refused.
        QVERIFY(WriteFile(files + "/Over.tfa", EncryptAttachmentFile(kKey, limit + "x")));
        QVERIFY(!ReadAttachmentFile(dir.path(), "Over", kKey, contents));
        // A file more than 64 bytes over the limit is refused.
        QVERIFY(WriteFile(files + "/Huge.tfa", std::string(std::size_t(kMaxAttachmentBytes) + 64, 'x')));
        QVERIFY(!ReadAttachmentFile(dir.path(), "Huge", kKey, contents));
    }

    // Records with attachments go out as a vID5 folder and come back as new
    // records holding the same contents, followed by zero bytes up to a
    // multiple of 8.
    void exportAndImportFolder_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("without password") << QByteArray();
        QTest::newRow("with password") << QByteArray("folder pw");
    }

    void exportAndImportFolder()
    {
        // The test needs the store, so it is skipped without a test server.
        if (!m_haveServer)
            QSKIP("no test server");
        QFETCH(QByteArray, password);
        Reload();
        const CTypeItem* type = m_database->GetTypes().GetType(1);
        CItemWriter& writer = m_database->GetItemWriter();
        // Attachments of 5 bytes, 0 bytes and exactly the limit; the loop makes one record more
        // than there are sizes, so the last record has no attachment.
        const std::vector<std::size_t> sizes { 5, 0, std::size_t(kMaxAttachmentBytes) };
        std::vector<const CRecord*> records;
        std::vector<std::string> contents;
        for (std::size_t i = 0; i < sizes.size() + 1; ++i) {
            auto record = MakeRecord(m_team, type, "record " + std::to_string(i));
            QVERIFY(writer.AddRecord(*record));
            CRecord* added = m_database->GetRecords().AddRecord(std::move(record));
            if (i < sizes.size()) {
                contents.push_back(Contents(sizes[i]));
                const AttachmentResult stored = StoreAttachmentData(writer, *added, "file " + std::to_string(i) + ".bin",
                                                                    contents.back());
                QVERIFY(stored.IsOk());
            }
            records.push_back(added);
        }

        QTemporaryDir dir;
        const VidFolderExport exported = ExportVidFolder(dir.path(), "out.vid", records, m_database->GetTypes(),
                                                         m_database->GetGroups(), password.toStdString());
        // Every record with an attachment must be written, with no failures.
        QCOMPARE(exported.status, ExportFileStatus::Ok);
        QCOMPARE(exported.attachmentsFailed, std::size_t(0));
        const std::size_t withAttachment = std::size_t(std::count_if(records.begin(), records.end(),
                                                                     [](const CRecord* r) { return r->HasAttachment(); }));
        QCOMPARE(exported.attachmentsWritten, withAttachment);
        const QString folder = QDir(dir.path()).filePath("out.vid");
        // The export creates a folder named after the file and puts the file of the same name
        // inside it.
        QCOMPARE(exported.filePath, QDir(folder).filePath("out.vid"));
        // The folder and the Files folder must be owner-only (0700), and every file owner
        // read/write only (0600).
        QCOMPARE(Mode(folder), mode_t(0700));
        QCOMPARE(Mode(exported.filePath), mode_t(0600));
        QCOMPARE(Mode(folder + "/Files"), mode_t(0700));
        QStringList expectedFiles;
        for (const CRecord* record : records) {
            if (record->HasAttachment())
                expectedFiles << QString::fromStdString(record->GetAttachmentFileName());
        }
        expectedFiles.sort();
        // Files must hold exactly one file per attachment, under the name the record reports.
        QCOMPARE(QDir(folder + "/Files").entryList(QDir::Files, QDir::Name), expectedFiles);
        for (const QString& name : expectedFiles) {
            QCOMPARE(ReadFile(folder + "/Files/" + name).size() % 8, 0);
            QCOMPARE(Mode(folder + "/Files/" + name), mode_t(0600));
        }

        // Import into the personal group.
        const QByteArray text = ReadFile(exported.filePath);
        // The view borrows text's bytes, so text must outlive the reader.
        const std::string_view textView(text.constData(), std::size_t(text.size()));
        QCOMPARE(DetectFormat(textView), ExchangeFormat::Vid4);
        // Reads with the export password; an empty password opens the unprotected file.
        CVidReader reader(textView, ExchangeFormat::Vid4, password.toStdString());
        QCOMPARE(reader.Status(), VidOpenStatus::Ok);
        // Imported records go to the personal group, and attachment files are looked up in the
        // exported folder.
        CItemBuilder builder(*m_database, m_personal);
        builder.SetAttachmentFolder(folder);
        CVidItem item;
        std::vector<CUID> imported;
        while (reader.Next(item)) {
            if (const CRecord* record = builder.BuildFromItem(item))
                imported.push_back(record->GetUID());
        }
        QCOMPARE(imported.size(), records.size());
        QCOMPARE(builder.AttachmentsFailed(), std::size_t(0));

        Reload();
        std::size_t checked = 0;
        for (std::size_t i = 0; i < imported.size(); ++i) {
            const CRecord* record = m_database->GetRecords().FindRecordByUID(imported[i]);
            QVERIFY(record);
            QCOMPARE(record->GetGroupUID(), m_personal);
            // Relies on the reader returning records in export order, so that index i matches
            // record i; only the last one has no attachment.
            if (i >= contents.size()) {
                QVERIFY(!record->HasAttachment());
                continue;
            }
            QCOMPARE(record->GetAttachmentName(), "file " + std::to_string(i) + ".bin");
            std::string back;
            QVERIFY(LoadAttachment(*record, back).IsOk());
            QVERIFY(back.size() >= contents[i].size());
            QVERIFY(back.substr(0, contents[i].size()) == contents[i]);
            QVERIFY(OnlyZeros(std::string_view(back).substr(contents[i].size())));
            ++checked;
        }
        QCOMPARE(checked, contents.size()); // an empty attachment too
    }

    // A record line naming an attachment file that is missing, or one whose
    // stem would lead out of the folder, still makes its record, without attachment.
    void missingAttachmentFile()
    {
        if (!m_haveServer)
            QSKIP("no test server");
        Reload();
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("Files"));
        QVERIFY(WriteFile(dir.filePath("secret.tfa"), EncryptAttachmentFile(kKey, "outside")));
        CItemBuilder builder(*m_database, m_team);
        builder.SetAttachmentFolder(dir.path());
        std::vector<CUID> ids;
        // The first stem names an absent file; the second would reach secret.tfa outside Files,
        // which exists.
        for (const char* stem : { "0000000000000001", "../secret" }) {
            CVidItem item;
            item.texts = { "with a lost attachment" };
            item.attachmentName = "lost.txt";
            item.attachmentKey = kKey;
            item.attachmentStem = stem;
            const CRecord* record = builder.BuildFromItem(item);
            QVERIFY(record);
            ids.push_back(record->GetUID());
        }
        // Both attachments count as failed, no attachment row is stored, and both records exist
        // without an attachment after a reload.
        QCOMPARE(builder.AttachmentsFailed(), std::size_t(2));
        QCOMPARE(m_safe.Count("SELECT COUNT(*) FROM ATTACHMENTTABLE"), int64_t(0));
        Reload();
        for (const CUID& id : ids) {
            const CRecord* record = m_database->GetRecords().FindRecordByUID(id);
            QVERIFY(record);
            QVERIFY(!record->HasAttachment());
        }
    }

    void exportFolderFailures()
    {
        // With no records, export fails with CreateFailed when the parent folder is missing, when
        // the name contains a slash, or when a plain file already has the folder's name.
        QTemporaryDir dir;
        CTypesList types;
        CCategoryList groups;
        QCOMPARE(ExportVidFolder(dir.filePath("missing"), "x.vid", {}, types, groups, {}).status,
                 ExportFileStatus::CreateFailed);
        QCOMPARE(ExportVidFolder(dir.path(), "a/b.vid", {}, types, groups, {}).status, ExportFileStatus::CreateFailed);
        QVERIFY(WriteFile(dir.filePath("file.vid"), "in the way"));
        QCOMPARE(ExportVidFolder(dir.path(), "file.vid", {}, types, groups, {}).status,
                 ExportFileStatus::CreateFailed);
        // An existing folder is used.
        QVERIFY(QDir(dir.path()).mkdir("there.vid"));
        // An existing folder of that name is reused, and the export succeeds.
        QCOMPARE(ExportVidFolder(dir.path(), "there.vid", {}, types, groups, {}).status, ExportFileStatus::Ok);
    }
};

// Generates main with a core application object and no GUI.
QTEST_GUILESS_MAIN(TestVidFolder)
#include "TestVidFolder.moc"
