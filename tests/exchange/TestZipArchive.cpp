/*
 * Checks PackVid5Folder and AddOrReplaceZipEntry inside a fresh temporary directory for each test,
 * which init creates and MakeExportFolder fills with a vID file, two attachments and an empty
 * subfolder. Each case packs the folder into a sibling ".zip" and then reads the result back in
 * two ways. ReadEntries uses minizip's reader, and where the unzip program is installed, RunUnzip
 * uses its test and extract modes. Failure cases compare the returned ZipResult and also check
 * that no stray files appear and that an existing archive keeps its exact bytes. The fields m_vid,
 * m_first and m_second hold the contents every comparison expects.
 */
#include "exchange/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <minizip/unzip.h>
#include <optional>
#include <utility>

namespace {

using Entries = QList<std::pair<QByteArray, QByteArray>>;

// The archive's entries in stored order with their unpacked bytes, read with
// the zip library's reader; an unreadable archive gives one entry "<bad>".
Entries ReadEntries(const QString& path)
{
    Entries entries;
    // unzOpen64 wants the path in the local 8-bit file-system encoding, so it goes through
    // QFile::encodeName.
    unzFile archive = unzOpen64(QFile::encodeName(path).constData());
    if (!archive)
        return { { "<bad>", {} } };
    // Walks entries in central-directory order, because the expected lists compare order too;
    // unzGoToNextFile stops returning UNZ_OK after the last entry.
    for (int step = unzGoToFirstFile(archive); step == UNZ_OK; step = unzGoToNextFile(archive)) {
        unz_file_info64 info {};
        char name[512] = {};
        // The buffer is zero-filled and one byte shorter is passed, so even a 511-byte name still
        // ends in a terminator; the extra field and comment are not requested.
        unzGetCurrentFileInfo64(archive, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        QByteArray data;
        // A directory entry such as "Files/" opens and reads zero bytes, giving empty data; if
        // opening fails, data also stays empty.
        if (unzOpenCurrentFile(archive) == UNZ_OK) {
            char buffer[4096];
            int got = 0;
            while ((got = unzReadCurrentFile(archive, buffer, sizeof buffer)) > 0)
                data.append(buffer, got);
            // A negative read is a read error, and unzCloseCurrentFile fails with a CRC error when
            // the bytes read do not match the stored checksum; either way a marker replaces the
            // partial data, so the comparison fails visibly.
            if (got < 0 || unzCloseCurrentFile(archive) != UNZ_OK)
                data = "<crc or read error>";
        }
        entries.append({ QByteArray(name), data });
    }
    unzClose(archive);
    return entries;
}

QByteArray EveryByte()
{
    // 40 rounds of 0 to 255 give 10240 bytes, each value appearing 40 times.
    QByteArray bytes;
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(static_cast<char>(b));
    return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first, so paths like "Files/x.tfa" can be written without a
    // separate mkpath.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A missing file gives a marker rather than empty bytes, so it can never equal expected
    // content that happens to be empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Runs unzip when it is installed; an empty result means it is not.
std::optional<std::pair<int, QString>> RunUnzip(const QStringList& arguments)
{
    // findExecutable searches PATH and returns an empty string when unzip is not found.
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(unzip, arguments);
    // Waits up to 60 seconds. readAll reads the default read channel, which is standard output, so
    // messages on standard error are not included.
    process.waitForFinished(60000);
    return std::pair { process.exitCode(), QString::fromLocal8Bit(process.readAll()) };
}

} // namespace

// Each private slot is one Qt Test case, and init runs before every one of them.
class TestZipArchive : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void packedFolderHoldsTheExportEntries();
    void packedFolderPassesUnzipAndExtractsTheSameBytes();
    void packReplacesAnOlderArchive();
    void packFailures_data();
    void packFailures();
    void addOrReplace_data();
    void addOrReplace();
    void addOrReplaceFailuresLeaveTheArchiveAlone_data();
    void addOrReplaceFailuresLeaveTheArchiveAlone();

private:
    // D/export.vid with the vID file, two attachments and a subfolder that is
    // not packed.
    QString MakeExportFolder();

    // Reassigned in init before each case; destroying the previous QTemporaryDir removes its
    // directory and everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Written as the vID file; its CRLF line ends must come back byte for byte.
    const QByteArray m_vid = "Tessarin vID File -v4.0\r\nF\r\nT,31,Unfiled,0,\r\n";
    // All 256 byte values, so any byte changed by packing or reading shows up.
    const QByteArray m_first = EveryByte();
    // 4100 bytes, more than ReadEntries' 4096-byte buffer, so reading this entry takes more than
    // one read.
    const QByteArray m_second = QByteArray(4096, '\0') + "tail";
};

void TestZipArchive::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestZipArchive::MakeExportFolder()
{
    // The folder itself is named export.vid, like the file inside it, so the archive becomes
    // export.vid.zip next to the folder.
    const QString folder = m_dir->filePath(QStringLiteral("export.vid"));
    WriteFile(folder + "/export.vid", m_vid);
    WriteFile(folder + "/Files/00010AFF12345678.tfa", m_first);
    WriteFile(folder + "/Files/0A0B0C0D0E0F1011.tfa", m_second);
    // The expected entries leave out this empty subfolder, while "Files/" itself gets a directory
    // entry.
    QDir().mkpath(folder + "/Files/not-a-file");
    return folder;
}

void TestZipArchive::packedFolderHoldsTheExportEntries()
{
    const QString folder = MakeExportFolder();
    QCOMPARE(PackVid5Folder(folder), ZipResult::Ok);

    // The vID file comes first, then the "Files/" directory entry, then the attachments.
    const Entries expected { { "export.vid", m_vid },
                             { "Files/", {} },
                             { "Files/00010AFF12345678.tfa", m_first },
                             { "Files/0A0B0C0D0E0F1011.tfa", m_second } };
    QCOMPARE(ReadEntries(folder + ".zip"), expected);
    // The archive must be readable by neither group nor others.
    QCOMPARE(QFileInfo(folder + ".zip").permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());
    // Nothing but the folder and its archive: no temporary file left over.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({ "export.vid", "export.vid.zip" }));
}

void TestZipArchive::packedFolderPassesUnzipAndExtractsTheSameBytes()
{
    const QString folder = MakeExportFolder();
    QCOMPARE(PackVid5Folder(folder), ZipResult::Ok);
    // "-t" checks every entry's CRC without extracting anything.
    const auto tested = RunUnzip({ "-t", folder + ".zip" });
    if (!tested)
        QSKIP("unzip is not installed; the archive's own reader check above still ran");
    QVERIFY2(tested->first == 0, qPrintable(tested->second));

    const QString out = m_dir->filePath("out");
    const auto extracted = RunUnzip({ "-q", folder + ".zip", "-d", out });
    // unzip was found by the run above, so this result is set.
    QVERIFY2(extracted->first == 0, qPrintable(extracted->second));
    QCOMPARE(ReadFile(out + "/export.vid"), m_vid);
    QCOMPARE(ReadFile(out + "/Files/00010AFF12345678.tfa"), m_first);
    QCOMPARE(ReadFile(out + "/Files/0A0B0C0D0E0F1011.tfa"), m_second);
    // An export may hold readable secrets: unpacked, they stay the owner's.
    QCOMPARE(QFileInfo(out + "/export.vid").permissions()
                 & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
             QFile::Permissions());
}

void TestZipArchive::packReplacesAnOlderArchive()
{
    const QString folder = MakeExportFolder();
    // A plain text file already sits at the archive path; four entries afterwards show it was
    // overwritten, not added to.
    WriteFile(folder + ".zip", "an older archive");
    QCOMPARE(PackVid5Folder(folder), ZipResult::Ok);
    QCOMPARE(ReadEntries(folder + ".zip").size(), 4);
}

void TestZipArchive::packFailures_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<ZipResult>("expected");
    QTest::newRow("no vID file in the folder") << "no vid" << ZipResult::MissingInput;
    QTest::newRow("no folder") << "no folder" << ZipResult::MissingInput;
    // A folder at the archive path cannot be replaced, which the rows expect as RewriteFailed
    // rather than MissingInput.
    QTest::newRow("archive name taken by a folder") << "zip is a folder" << ZipResult::RewriteFailed;
}

void TestZipArchive::packFailures()
{
    QFETCH(QString, problem);
    QFETCH(ZipResult, expected);
    QString folder = MakeExportFolder();
    if (problem == "no vid")
        QVERIFY(QFile::remove(folder + "/export.vid"));
    if (problem == "no folder")
        folder = m_dir->filePath("missing.vid");
    // Writing a file inside makes the ".zip" path a non-empty directory.
    if (problem == "zip is a folder")
        WriteFile(folder + ".zip/keep", "x");

    QCOMPARE(PackVid5Folder(folder), expected);
    // QDir::Files skips the export folder and the ".zip" folder, so any file here is a leftover
    // archive or temporary file.
    QStringList left = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(", ")));
}

void TestZipArchive::addOrReplace_data()
{
    QTest::addColumn<QString>("entryName");
    QTest::addColumn<QByteArrayList>("expectedNames");
    // A new name is appended after the packed entries.
    QTest::newRow("new entry goes last")
        << "Files/FFFFFFFFFFFFFFFF.tfa"
        << QByteArrayList { "export.vid", "Files/", "Files/00010AFF12345678.tfa",
                            "Files/0A0B0C0D0E0F1011.tfa", "Files/FFFFFFFFFFFFFFFF.tfa" };
    // The replaced entry leaves its old place and the new one goes last.
    QTest::newRow("same name replaces")
        << "Files/00010AFF12345678.tfa"
        << QByteArrayList { "export.vid", "Files/", "Files/0A0B0C0D0E0F1011.tfa",
                            "Files/00010AFF12345678.tfa" };
    // Names match without regard to case, and the new name keeps the spelling it was given.
    QTest::newRow("name in other letter case replaces")
        << "files/00010aff12345678.TFA"
        << QByteArrayList { "export.vid", "Files/", "Files/0A0B0C0D0E0F1011.tfa",
                            "files/00010aff12345678.TFA" };
}

void TestZipArchive::addOrReplace()
{
    QFETCH(QString, entryName);
    QFETCH(QByteArrayList, expectedNames);
    const QString folder = MakeExportFolder();
    QCOMPARE(PackVid5Folder(folder), ZipResult::Ok);
    // 13 text bytes plus 10240 bytes from EveryByte, 10253 in all.
    const QByteArray added = "new content\r\n" + EveryByte();
    WriteFile(m_dir->filePath("added"), added);

    QCOMPARE(AddOrReplaceZipEntry(folder + ".zip", entryName, m_dir->filePath("added")), ZipResult::Ok);

    const Entries entries = ReadEntries(folder + ".zip");
    QByteArrayList names;
    for (const auto& [name, data] : entries) {
        names.append(name);
        // Picks the expected bytes by name. Any name not matched earlier, which can only be the
        // untouched first attachment, expects m_first. In the two replace rows, the entry's name
        // equals entryName, so it expects the added bytes.
        const QByteArray expected = name == "export.vid" ? m_vid
            : name == "Files/"                           ? QByteArray()
            : name == "Files/0A0B0C0D0E0F1011.tfa"       ? m_second
            : name == entryName.toLatin1()               ? added
                                                         : m_first;
        QVERIFY2(data == expected, name.constData());
    }
    QCOMPARE(names, expectedNames);
    // The unzip check is skipped without failing when unzip is not installed.
    if (const auto tested = RunUnzip({ "-t", folder + ".zip" }))
        QVERIFY2(tested->first == 0, qPrintable(tested->second));
}

void TestZipArchive::addOrReplaceFailuresLeaveTheArchiveAlone_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<ZipResult>("expected");
    QTest::newRow("archive missing") << "no archive" << ZipResult::MissingInput;
    QTest::newRow("file to add missing") << "no file" << ZipResult::MissingInput;
    QTest::newRow("file to add is a folder") << "file is folder" << ZipResult::MissingInput;
    QTest::newRow("archive is not a zip") << "not a zip" << ZipResult::ArchiveUnreadable;
    QTest::newRow("archive cut short") << "cut" << ZipResult::ArchiveUnreadable;
}

void TestZipArchive::addOrReplaceFailuresLeaveTheArchiveAlone()
{
    QFETCH(QString, problem);
    QFETCH(ZipResult, expected);
    const QString folder = MakeExportFolder();
    QCOMPARE(PackVid5Folder(folder), ZipResult::Ok);
    const QString archive = folder + ".zip";
    QString file = m_dir->filePath("added");
    WriteFile(file, "added");
    if (problem == "no archive")
        QVERIFY(QFile::remove(archive));
    if (problem == "no file")
        QVERIFY(QFile::remove(file));
    // Points the file to add at a directory.
    if (problem == "file is folder")
        file = folder;
    if (problem == "not a zip")
        WriteFile(archive, "Tessarin vID File -v3.0\r\nF\r\n");
    if (problem == "cut")
        WriteFile(archive, ReadFile(archive).left(100));
    // In the "no archive" case this is the "<missing>" marker, so the archive must still be absent
    // after the call.
    const QByteArray before = ReadFile(archive);
    const QStringList filesBefore = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);

    QCOMPARE(AddOrReplaceZipEntry(archive, "Files/x.tfa", file), expected);
    QCOMPARE(ReadFile(archive), before);
    // An unchanged file list shows that a failed call leaves no temporary file behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

QTEST_GUILESS_MAIN(TestZipArchive)
#include "TestZipArchive.moc"
