/*
 * Checks the Get File Name dialog, which shows a fixed folder read-only and, when Return confirms,
 * turns the typed name into folder + "/" + trimmed name + ".vid". Names that are empty or blank,
 * contain a separator or a zero character, equal . or .., or hold characters outside Windows-1252
 * are refused with one message while the dialog stays open. When an entry with the resulting name
 * already exists, the dialog asks Yes/No with No as the default. Yes removes that entry and
 * accepts, while No keeps it and stays open. init gives every test and data row a fresh temporary
 * folder.
 */
#include "../app/AppTestSupport.h"
#include "platform/AppStyle.h"
#include "workspace/GetFileNameDlg.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <unistd.h>

// Lets QTest data columns and QFETCH carry MessageAnswer.
Q_DECLARE_METATYPE(MessageAnswer)

namespace {

// Writes a small file. On failure QVERIFY records it and returns from this helper only, not from
// the calling test.
void WriteFile(const QString& path, const QByteArray& content = "old")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

bool ExistsAsEntry(const QString& path)
{
    // exists() follows links and is false for a dangling one, so isSymLink is checked as well to
    // catch the link entry itself.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

} // namespace

class TestGetFileNameDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void textsAndFocus();
    void refusedNames_data();
    void refusedNames();
    void acceptedNames_data();
    void acceptedNames();
    void existingEntry_data();
    void existingEntry();
    void entryThatCannotBeRemoved();
    void screenshot();

private:
    static QLineEdit* nameEdit(CGetFileNameDlg& dialog)
    {
        return dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit"));
    }

    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestGetFileNameDlg::init()
{
    // Replacing the pointer deletes the previous temporary folder and its contents. init runs
    // before each data row too, so no row sees another row's entries.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestGetFileNameDlg::textsAndFocus()
{
    CGetFileNameDlg dialog(m_folder->path());
    dialog.SetFileName(QStringLiteral("Household"));
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Get File Name"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("nameLabel"))->text(), QStringLiteral("File Name:"));
    auto* folder = dialog.findChild<QLineEdit*>(QStringLiteral("folderEdit"));
    // The folder is shown exactly as passed and cannot be edited.
    QCOMPARE(folder->text(), m_folder->path());
    QVERIFY(folder->isReadOnly());
    QCOMPARE(dialog.focusWidget(), nameEdit(dialog));
    // The preset name is selected so that typing replaces it. FilePath stays empty until the
    // dialog is accepted.
    QCOMPARE(nameEdit(dialog)->selectedText(), QStringLiteral("Household"));
    QVERIFY(dialog.FilePath().isEmpty());
}

void TestGetFileNameDlg::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    // Blanks are trimmed before the checks, so tabs and spaces alone count as empty and " .. " is
    // refused like "..".
    QTest::newRow("blanks") << "  \t ";
    QTest::newRow("separator") << "sub/data";
    QTest::newRow("leading separator") << "/data";
    QTest::newRow("current folder") << ".";
    QTest::newRow("parent folder") << "..";
    QTest::newRow("parent folder, blanks around") << " .. ";
    QTest::newRow("zero character") << QStringLiteral("da") + QChar(0) + QStringLiteral("ta");
    QTest::newRow("not Windows-1252") << QStringLiteral("\u03A9mega");
    // A character outside the Basic Multilingual Plane, which is also absent from Windows-1252.
    QTest::newRow("emoji") << QStringLiteral("safe \U0001F512");
}

// Refused names leave the dialog open and write nothing next to the folder
// either: ".." would otherwise name "<parent>/...vid".
void TestGetFileNameDlg::refusedNames()
{
    QFETCH(QString, name);
    ScopedMessages messages;
    CGetFileNameDlg dialog(m_folder->path());
    dialog.show();
    nameEdit(dialog)->setText(name);
    QTest::keyClick(nameEdit(dialog), Qt::Key_Return);
    QCOMPARE(messages->Texts(), QStringList { QStringLiteral("Please enter valid filename.") });
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.FilePath().isEmpty());
    QCOMPARE(dialog.focusWidget(), nameEdit(dialog));
    // The whole refused name is selected so it can be retyped.
    QCOMPARE(nameEdit(dialog)->selectedText(), name);
}

void TestGetFileNameDlg::acceptedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    // Outer blanks are trimmed and inner ones kept. .vid is always appended, even after a typed
    // .vid, and leading dots and a backslash are kept as ordinary characters.
    QTest::newRow("plain") << "data"
                           << "data.vid";
    QTest::newRow("extension typed") << "data.vid"
                                     << "data.vid.vid";
    QTest::newRow("blanks around") << "  my safe "
                                   << "my safe.vid";
    QTest::newRow("Windows-1252 letters")
        << QStringLiteral("Caf\u00E9 \u20AC") << QStringLiteral("Caf\u00E9 \u20AC.vid");
    QTest::newRow("dots inside") << "..hidden"
                                 << "..hidden.vid";
    QTest::newRow("backslash is a letter here") << "a\\b"
                                                << "a\\b.vid";
}

void TestGetFileNameDlg::acceptedNames()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    ScopedMessages messages;
    // Runs with and without a trailing slash on the folder; both must give exactly one slash
    // between folder and file.
    for (const QString& folder : { m_folder->path(), m_folder->path() + QLatin1Char('/') }) {
        CGetFileNameDlg dialog(folder);
        dialog.show();
        nameEdit(dialog)->setText(name);
        QTest::keyClick(nameEdit(dialog), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.FilePath(), m_folder->path() + QLatin1Char('/') + file);
    }
    // No row may show any message.
    QVERIFY(messages->Texts().isEmpty());
}

void TestGetFileNameDlg::existingEntry_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<MessageAnswer>("answer");
    // Four kinds times two answers make eight rows.
    for (const char* kind : { "file", "folder", "link to folder", "dangling link" }) {
        QTest::addRow("%s, no", kind) << kind << MessageAnswer::No;
        QTest::addRow("%s, yes", kind) << kind << MessageAnswer::Yes;
    }
}

// Yes removes exactly the entry of that name: a folder with what it holds, a
// link as a link, never what the link points to.
void TestGetFileNameDlg::existingEntry()
{
    QFETCH(QString, kind);
    QFETCH(MessageAnswer, answer);
    const QDir folder(m_folder->path());
    const QString path = folder.filePath(QStringLiteral("data.vid"));
    const QString elsewhere = folder.filePath(QStringLiteral("elsewhere"));
    // A file outside the entry that must survive every row. The folder case holds a link to it,
    // and the link cases point at its folder.
    QVERIFY(folder.mkdir(QStringLiteral("elsewhere")));
    WriteFile(elsewhere + QStringLiteral("/keep.tfa"));
    if (kind == QLatin1String("file")) {
        WriteFile(path);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(folder.mkpath(QStringLiteral("data.vid/Files")));
        WriteFile(path + QStringLiteral("/data.vid"));
        WriteFile(path + QStringLiteral("/Files/one.tfa"));
        // A link inside the folder to elsewhere, so removing the folder must delete the link and
        // not the files it reaches.
        QVERIFY(QFile::link(elsewhere, path + QStringLiteral("/Files/linked")));
    } else if (kind == QLatin1String("link to folder")) {
        QVERIFY(QFile::link(elsewhere, path));
    } else {
        // Points at a name that is never created, so the link is dangling.
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("gone")), path));
    }

    ScopedMessages messages;
    messages->QueueAnswer(answer);
    CGetFileNameDlg dialog(m_folder->path());
    dialog.show();
    nameEdit(dialog)->setText(QStringLiteral("data"));
    QTest::keyClick(nameEdit(dialog), Qt::Key_Return);

    // Exactly one request is made: the question, with a trailing space in its text, a question
    // icon, Yes/No buttons and No as the default.
    QCOMPARE(messages->Requests().size(), size_t(1));
    const MessageRequest& question = messages->Requests()[0];
    QCOMPARE(question.text, QStringLiteral("Filename already exists. Do you want to replace it? "));
    QCOMPARE(question.icon, MessageIcon::Question);
    QCOMPARE(question.buttons, MessageButtons::YesNo);
    QVERIFY(question.noIsDefault);
    QVERIFY(QFile::exists(elsewhere + QStringLiteral("/keep.tfa")));
    if (answer == MessageAnswer::No) {
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.FilePath().isEmpty());
        // No leaves the entry in place and the dialog open.
        QVERIFY(ExistsAsEntry(path));
    } else {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.FilePath(), path);
        // Yes removes the entry before accepting, so nothing of that name remains, not even a
        // link.
        QVERIFY(!ExistsAsEntry(path));
    }
}

void TestGetFileNameDlg::entryThatCannotBeRemoved()
{
    // Skipped as root, because the superuser can remove entries from a read-only folder.
    if (geteuid() == 0)
        QSKIP("the superuser may remove files from a read-only folder");
    const QDir folder(m_folder->path());
    QVERIFY(folder.mkdir(QStringLiteral("locked")));
    const QString locked = folder.filePath(QStringLiteral("locked"));
    WriteFile(locked + QStringLiteral("/data.vid"));
    // Read and search permission only, so the existing data.vid can be seen but not unlinked.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));

    ScopedMessages messages;
    messages->QueueAnswer(MessageAnswer::Yes);
    CGetFileNameDlg dialog(locked);
    dialog.show();
    nameEdit(dialog)->setText(QStringLiteral("data"));
    QTest::keyClick(nameEdit(dialog), Qt::Key_Return);
    // Two messages appear: the replace question, answered Yes, and then the failure notice.
    QCOMPARE(messages->Texts().size(), 2);
    QCOMPARE(
        messages->Texts().back(),
        QStringLiteral("The existing file could not be replaced. Please choose another name or remove it "
                       "first."));
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.FilePath().isEmpty());
    // Write permission is restored so the temporary folder can be deleted.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestGetFileNameDlg::screenshot()
{
    const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("set TESSARIN_SCREENSHOT_DIR to save a screenshot of the dialog");
    ApplyApplicationStyle(*qApp);
    // A sample folder path, which appears only in the read-only field.
    CGetFileNameDlg dialog(QStringLiteral("/home/mara/Documents/Tessarin exports"));
    dialog.SetFileName(QStringLiteral("Household"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.grab().save(folder + QStringLiteral("/GetFileNameDlg.png")));
}

QTEST_MAIN(TestGetFileNameDlg)
#include "TestGetFileNameDlg.moc"
