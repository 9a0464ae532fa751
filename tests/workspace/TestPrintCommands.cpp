/*
 * Tests the main view's print commands against the test server. Print hooks stand in for the print
 * dialog and the preview, so each report goes to a new numbered PDF in a temporary folder and is
 * read back as text with pdftotext. initTestCase builds a safe with the group Alpha, two accounts
 * whose rights differ in one bit, and two Web Login records. Each test signs in afresh through
 * SignedInSession, and cleanup drops the session, the message catcher and the hooks in turn. The
 * tests cover refusals outside List View, the print right, masking, file permissions, an
 * unwritable path, the desktop's own dialogs, the record sheet, the editor's button and the page
 * set-up.
 */
#include "../app/AppTestSupport.h"
#include "SignedInSession.h"
#include "TestServer.h"
#include "model/ItemLists.h"
#include "platform/PrintDialogs.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "workspace/DetailViewDlg.h"
#include "workspace/TessarinDesktopView.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolBar>
#include <filesystem>

// Printing from the main view on the test server, the print dialog answered
// by a PDF file that is read back as text:
//   Alpha: Bank (Web Login, password masked, a note of 120 lines), Shop
namespace {

// kTitle's %1 is the signed-in account name, and every page of a report must carry it.
// initTestCase looks kWeb up as the type of both records.
const std::string kMaster = "Print master 2024";
const std::string kUser = "pruser";
const std::string kNoPrint = "prnoprint";
const std::string kPassword = "Pr-Pass-2024";
constexpr const char* kWeb = "0000000000000012";
const QString kTitle = QStringLiteral("Tessarin Enterprise Print Report for %1");

using Command = CTessarinDesktopView::Command;
using Presentation = CTessarinDesktopView::Presentation;

// Bank's note is these lines for 1 to 120. The tests look for the first and last of them to see
// where the note falls across pages.
QString noteLine(int i)
{
    return QStringLiteral("note line %1").arg(i);
}

// The pages of a PDF file as text, in their layout.
QStringList pdfPages(const QString& path)
{
    // pdftotext with -layout keeps column positions and writes to standard output ("-"). It ends
    // each page with a form feed, so splitting on it gives one string per page, and SkipEmptyParts
    // drops the empty piece after the last one.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
    // A process that fails to start or runs past 30 seconds yields no pages, which the tests' page
    // checks then reject.
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
}

} // namespace

// Registered so the data-driven tests can put presentations and commands in QTest columns.
Q_DECLARE_METATYPE(Presentation)
Q_DECLARE_METATYPE(Command)

class TestPrintCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    // Holds every PDF written during the run; it is removed with the test object.
    QTemporaryDir m_output;
    std::unique_ptr<TestSafe> m_safe;
    std::unique_ptr<SignedInSession> m_session;
    std::unique_ptr<ScopedMessages> m_messages;
    int m_printed = 0; // print dialogs answered
    // Preview hooks answered; printNeedsTheRight and refusedOutsideTheList check that these stay
    // at 0.
    int m_previewed = 0;
    // Incremented before use, so the first file is print-1.pdf and no test overwrites an earlier
    // file.
    int m_pdfNumber = 0;
    // Path of the newest PDF. The tests read it back and cleanup copies it out.
    QString m_lastPdf;

    // Valid only after SignIn has created a session.
    CTessarinDesktopView& View() { return m_session->View(); }

    void SignIn(const std::string& account)
    {
        // Replaces any session an earlier step in the same test left.
        m_session = std::make_unique<SignedInSession>(account, kPassword, kMaster);
        QVERIFY(m_session->Started());
        // Every test starts in List View; those that need another presentation switch after
        // signing in.
        View().SetPresentation(CTessarinDesktopView::List);
    }

    QString NextPdf()
    {
        // Stores the new path and returns it in one step.
        return m_lastPdf = m_output.filePath(QStringLiteral("print-%1.pdf").arg(++m_pdfNumber));
    }

    void PrintToPdf(QPrinter& printer)
    {
        // Sends the printer's output to a fresh PDF file, whichever hook got it.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(NextPdf());
    }

private slots:
    void initTestCase()
    {
        UsePrivateSettings(m_settings);
        // Without pdftotext no report can be read back, so the whole test case is skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed (poppler-utils)");
        // Without a configured server no safe is built here; init's TESSARIN_REQUIRE_SERVER runs
        // before each test.
        if (!TestServer::IsConfigured())
            return;
        m_safe = std::make_unique<TestSafe>(TestSafeOptions { kMaster, {} });
        const std::string alpha = m_safe->AddGroup("Alpha");
        m_safe->AddAccount(kUser, kPassword, { 7, 7, 7, 63 }, { "Alpha" });
        // 63 & ~1 is 62, one bit fewer than kUser's rights. printNeedsTheRight shows that this
        // account cannot print.
        m_safe->AddAccount(kNoPrint, kPassword, { 7, 7, 7, 63 & ~1 }, { "Alpha" });
        // Turns auto-lock off on every preference row.
        m_safe->Exec("UPDATE APPPREFTABLE SET AUTOLOCK = 0");
        QCOMPARE(SignInShared(kUser, kPassword, kMaster), 0);
        CDatabaseObj database;
        QCOMPARE(database.LoadDatabase(), 0);
        const CTypeItem* web = database.GetTypes().FindType(CUID::FromString(kWeb));
        // Field 2 must be masked, because the tests expect "Zq7" only in unmasked output.
        QVERIFY(web && web->IsMasked(2));
        QStringList note;
        // 120 lines make the note long enough to carry a report and a record sheet onto a second
        // page.
        for (int i = 1; i <= 120; ++i)
            note << noteLine(i);
        for (const char* name : { "Bank", "Shop" }) {
            CRecord record;
            record.SetUID(GenerateUID());
            record.SetType(web);
            record.SetGroupUID(CUID::FromString(alpha));
            record.SetFieldText(0, name);
            // Bank gets user ann and the long note; Shop gets bob and no note. Both share the
            // password "Zq7" and a modified date in field 9.
            record.SetFieldText(1, std::string(name) == "Bank" ? "ann" : "bob");
            record.SetFieldText(2, "Zq7");
            record.SetFieldText(9, "March 14, 2024");
            if (std::string(name) == "Bank")
                record.SetNote(note.join(QLatin1Char('\n')).toStdString());
            QVERIFY(database.GetItemWriter().AddRecord(record));
        }
    }

    void init()
    {
        TESSARIN_REQUIRE_SERVER();
        m_messages = std::make_unique<ScopedMessages>();
        m_printed = m_previewed = 0;
        m_lastPdf.clear();
        // choosePrinter counts the dialog, sends the output to a new PDF and returns true so
        // printing goes on. preview does the same and paints the report at once, so a PDF exists
        // without any window.
        PrintHooks hooks;
        hooks.choosePrinter = [this](QPrinter& printer, QWidget*) {
            ++m_printed;
            PrintToPdf(printer);
            return true;
        };
        hooks.preview = [this](QPrinter& printer, QWidget*, const std::function<void(QPrinter*)>& paint) {
            ++m_previewed;
            PrintToPdf(printer);
            paint(&printer);
        };
        SetPrintHooks(hooks);
    }

    void cleanup()
    {
        // With TESSARIN_SCREENSHOT_DIR set, the last PDF of each test is kept
        // there for people to look at.
        const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
        // The file is named after the test and its data tag, with spaces made dashes, e.g.
        // printsTheListAsShown-masked.pdf. The old copy is removed first because QFile::copy does
        // not overwrite.
        if (!folder.isEmpty() && QFile::exists(m_lastPdf)) {
            QString name = QString::fromLatin1(QTest::currentTestFunction());
            if (QTest::currentDataTag())
                name += QLatin1Char('-')
                    + QString::fromLatin1(QTest::currentDataTag())
                          .replace(QLatin1Char(' '), QLatin1Char('-'));
            QFile::remove(folder + QLatin1Char('/') + name + QStringLiteral(".pdf"));
            QFile::copy(m_lastPdf, folder + QLatin1Char('/') + name + QStringLiteral(".pdf"));
        }
        // The session goes before the message catcher. Clearing the hooks leaves the next test to
        // install its own, or none.
        m_session.reset();
        m_messages.reset();
        SetPrintHooks({});
    }

    // Outside the list, Print and Print Preview only say so, before any
    // question of rights.
    void refusedOutsideTheList_data()
    {
        QTest::addColumn<Presentation>("presentation");
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("message");
        const QString print = QStringLiteral("Printing is available only in \"List View\".");
        const QString preview = QStringLiteral("Print preview is available only in \"List View\".");
        QTest::newRow("print, panel") << CTessarinDesktopView::Panel << Command::Print << print;
        QTest::newRow("print, tree") << CTessarinDesktopView::Tree << Command::Print << print;
        QTest::newRow("preview, panel") << CTessarinDesktopView::Panel << Command::PrintPreview << preview;
        QTest::newRow("preview, tree") << CTessarinDesktopView::Tree << Command::PrintPreview << preview;
    }

    void refusedOutsideTheList()
    {
        QFETCH(Presentation, presentation);
        QFETCH(Command, command);
        QFETCH(QString, message);
        // The account without the print right. The message being about List View, not privilege,
        // shows the presentation check runs first.
        SignIn(kNoPrint);
        View().SetPresentation(presentation);
        // The action stays enabled outside the list; the refusal comes as a message when it is
        // triggered.
        QVERIFY(View().GetAction(command)->isEnabled());
        View().GetAction(command)->trigger();
        QCOMPARE((*m_messages)->Texts(), QStringList { message });
        QCOMPARE(m_printed + m_previewed, 0);
    }

    void printNeedsTheRight_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("the list") << Command::Print;
        QTest::newRow("the selected record") << Command::PrintRecord;
    }

    void printNeedsTheRight()
    {
        QFETCH(Command, command);
        SignIn(kNoPrint);
        // Bank is selected so the record command has a record; both commands get the same refusal
        // and no dialog.
        QVERIFY(m_session->Select("Bank"));
        View().RunCommand(command);
        QCOMPARE((*m_messages)->Texts(), QStringList { "You don't have privilege to print record." });
        QCOMPARE(m_printed, 0);
    }

    void previewNeedsNoRight()
    {
        SignIn(kNoPrint);
        QVERIFY(m_session->Select("Bank"));
        View().RunCommand(Command::PrintPreview);
        QVERIFY((*m_messages)->Texts().isEmpty());
        // The preview hook ran once. The report carries kNoPrint's name and Shop's user, bob.
        QCOMPARE(m_previewed, 1);
        const QStringList pages = pdfPages(m_lastPdf);
        QVERIFY(!pages.isEmpty());
        QVERIFY(pages[0].contains(kTitle.arg(QString::fromStdString(kNoPrint))));
        QVERIFY(pages.join(QLatin1Char('\n')).contains(QStringLiteral("bob")));
    }

    void printsTheListAsShown_data()
    {
        QTest::addColumn<bool>("unmasked");
        QTest::newRow("masked") << false;
        QTest::newRow("unmasked") << true;
    }

    void printsTheListAsShown()
    {
        QFETCH(bool, unmasked);
        SignIn(kUser);
        QVERIFY(m_session->Select("Bank"));
        // Mask toggles the list into its unmasked state; the next line checks that state before
        // printing.
        if (unmasked)
            View().RunCommand(Command::Mask);
        QCOMPARE(View().IsUnmasked(), unmasked);
        View().GetAction(Command::Print)->trigger();
        QVERIFY((*m_messages)->Texts().isEmpty());
        QCOMPARE(m_printed, 1);
        // Bank's note is printed in full in its cell and takes the rows over pages.
        const QStringList pages = pdfPages(m_lastPdf);
        QVERIFY(pages.size() >= 2);
        for (int i = 0; i < pages.size(); ++i) {
            QVERIFY(pages[i].contains(kTitle.arg(QString::fromStdString(kUser))));
            // Pages are numbered from 1, and each one repeats the title.
            QVERIFY(pages[i].contains(QStringLiteral("Page %1").arg(i + 1)));
        }
        // The narrow note cell breaks "note line 120" into its words; Shop's row follows it.
        QVERIFY(pages.back().contains(QRegularExpression(QStringLiteral("\\b120\\n[\\s\\S]*Shop"))));
        const QString page = pages.join(QLatin1Char('\n'));
        for (const char* text : { "Bank", "Shop", "ann", "bob", "Alpha" })
            QVERIFY2(page.contains(QLatin1String(text)), text);
        // The password's text appears only when unmasked; otherwise the mask stars stand in its
        // place.
        QCOMPARE(page.contains(QStringLiteral("Zq7")), unmasked);
        QCOMPARE(page.contains(QStringLiteral("****")), !unmasked);
        // The file holds the safe's texts: its owner's alone.
        namespace fs = std::filesystem;
        // Exactly read and write for the owner, no other permission bits.
        QCOMPARE(fs::status(QFile::encodeName(m_lastPdf).toStdString()).permissions(),
                 fs::perms::owner_read | fs::perms::owner_write);
    }

    void unwritableFileIsReported()
    {
        SignIn(kUser);
        // The "missing" folder does not exist, so the PDF cannot be written there. The message
        // quotes the path, and no file appears.
        const QString path = m_output.filePath(QStringLiteral("missing/report.pdf"));
        PrintHooks hooks;
        hooks.choosePrinter = [&path](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        };
        SetPrintHooks(hooks);
        View().RunCommand(Command::Print);
        QCOMPARE((*m_messages)->Texts(),
                 QStringList { "The report could not be printed on \"" + path + "\"." });
        QVERIFY(!QFile::exists(path));
    }

    // Without a printer the desktop's own dialog offers a PDF file, and the
    // report lands in the file the user names there.
    void printsThroughTheDesktopDialog()
    {
        SignIn(kUser);
        // With no hooks the view opens Qt's real QPrintDialog, answered by the WhenModal handler
        // below.
        SetPrintHooks({});
        const QString path = m_output.filePath(QStringLiteral("chosen.pdf"));
        bool offered = false;
        WhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
            // "printers" and "filename" are the object names of controls inside the desktop's
            // print dialog. If either is missing the handler rejects the dialog, and offered stays
            // false so the test fails.
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            const int pdf = printers ? printers->findText(QStringLiteral("Print to File (PDF)")) : -1;
            offered = pdf >= 0 && file;
            if (!offered) {
                dialog->reject();
                return;
            }
            printers->setCurrentIndex(pdf); // never a real printer of the machine running the tests
            file->setText(path);
            dialog->accept();
        });
        View().RunCommand(Command::Print);
        QVERIFY(offered);
        QVERIFY((*m_messages)->Texts().isEmpty());
        const QStringList pages = pdfPages(path);
        QVERIFY(!pages.isEmpty());
        QVERIFY(pages[0].contains(kTitle.arg(QString::fromStdString(kUser))));
    }

    // The context menu's "&Print" and the tool button print the detail sheet;
    // its long note runs onto a second page under a header of its own.
    void printsTheSelectedRecord_data()
    {
        QTest::addColumn<bool>("fromContextMenu");
        QTest::newRow("tool button") << false;
        QTest::newRow("context menu") << true;
    }

    void printsTheSelectedRecord()
    {
        QFETCH(bool, fromContextMenu);
        SignIn(kUser);
        // Record printing works in Panel, unlike list printing, which needs List View.
        View().SetPresentation(CTessarinDesktopView::Panel);
        QVERIFY(m_session->Select("Bank"));
        if (fromContextMenu) {
            auto menu = View().CreateContextMenu();
            QAction* print = nullptr;
            // The menu entry is found by its text with its mnemonic, "&Print".
            for (QAction* action : menu->actions()) {
                if (action->text() == QLatin1String("&Print"))
                    print = action;
            }
            QVERIFY(print && print->isEnabled());
            print->trigger();
        } else {
            QVERIFY(View().ToolBar()->actions().contains(View().GetAction(Command::PrintRecord)));
            QCOMPARE(View().GetAction(Command::PrintRecord)->toolTip(), QStringLiteral("Print"));
            View().GetAction(Command::PrintRecord)->trigger();
        }
        QVERIFY((*m_messages)->Texts().isEmpty());
        QCOMPARE(m_printed, 1);
        const QStringList pages = pdfPages(m_lastPdf);
        QVERIFY(pages.size() >= 2);
        const QString all = pages.join(QLatin1Char('\n'));
        QVERIFY(pages[0].contains(QRegularExpression(QStringLiteral("Group: +Alpha"))));
        // The password is labelled and printed as stars, and the real text "Zq7" appears on no
        // page.
        QVERIFY(pages[0].contains(QRegularExpression(QStringLiteral("Password: +\\*\\*\\*\\*"))));
        QVERIFY(!all.contains(QStringLiteral("Zq7")));
        QVERIFY(pages[0].contains(QStringLiteral("Note:")));
        for (int i = 0; i < pages.size(); ++i) {
            QVERIFY(pages[i].contains(kTitle.arg(QString::fromStdString(kUser))));
            QVERIFY(pages[i].contains(QStringLiteral("Page %1").arg(i + 1)));
        }
        QVERIFY(pages[0].contains(noteLine(1) + QLatin1Char('\n')));
        QVERIFY(pages.back().contains(noteLine(120)));
        // The last line is not on the first page, so the note did run onto a later one.
        QVERIFY(!pages[0].contains(noteLine(120)));
    }

    void editorPrintsWhatItSaved()
    {
        SignIn(kUser);
        QVERIFY(m_session->Select("Shop"));
        bool clicked = false;
        // Handles the edit dialog once it opens. It clicks an enabled Print button; otherwise it
        // rejects the dialog, and clicked stays false.
        WhenModal<CDetailViewDlg>([&clicked](CDetailViewDlg* editor) {
            auto* print = editor->findChild<QPushButton*>(QStringLiteral("printButton"));
            clicked = print && print->isEnabled();
            if (clicked)
                print->click();
            else
                editor->reject();
        });
        View().RunCommand(Command::EditItem);
        QVERIFY(clicked);
        QCOMPARE(m_printed, 1);
        const QStringList pages = pdfPages(m_lastPdf);
        // Shop has no note, so its sheet fits one page and has no Note: section.
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains(QStringLiteral("bob")));
        QVERIFY(!pages[0].contains(QStringLiteral("Note:")));
    }

    // The page chosen in the set-up stays for the session's printing.
    void pageSetupIsKept()
    {
        SignIn(kUser);
        PrintHooks hooks;
        // Starts at Portrait, so the test fails unless the landscape set-up reaches the print
        // dialog.
        QPageLayout::Orientation printedIn = QPageLayout::Portrait;
        hooks.setUpPage = [](QPrinter& printer, QWidget*) {
            printer.setPageOrientation(QPageLayout::Landscape);
            return true;
        };
        hooks.choosePrinter = [&printedIn](QPrinter& printer, QWidget*) {
            printedIn = printer.pageLayout().orientation();
            // Returning false cancels the print, so no PDF is written; only the orientation seen
            // is recorded.
            return false;
        };
        SetPrintHooks(hooks);
        View().RunCommand(Command::PrintSetup);
        View().RunCommand(Command::Print);
        QCOMPARE(printedIn, QPageLayout::Landscape);
    }

    // The desktop's own preview window shows the report's pages.
    void previewWindow()
    {
        SignIn(kUser);
        SetPrintHooks({});
        int pages = 0;
        QString title;
        WhenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
            auto* widget = preview->findChild<QPrintPreviewWidget*>();
            // QTRY waits until the preview has laid out its pages. A screenshot is saved only when
            // the folder variable is set, and rejecting the dialog lets RunCommand return.
            QTRY_VERIFY(widget && widget->pageCount() > 0);
            pages = widget->pageCount();
            const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
            if (!folder.isEmpty()) {
                widget->fitInView();
                QTest::qWait(200);
                preview->grab().save(folder + QStringLiteral("/print-preview.png"));
            }
            preview->reject();
        });
        View().RunCommand(Command::PrintPreview);
        // The 120-line note makes the report at least two pages long.
        QVERIFY(pages >= 2);
    }
};

// Creates the application and runs each private slot, with init and cleanup around it.
QTEST_MAIN(TestPrintCommands)
#include "TestPrintCommands.moc"
