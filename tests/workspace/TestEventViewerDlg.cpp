/*
 * Drives CEventViewerDlg over the seeded log with mouse and keys, finding its widgets by object
 * name through Part. SaveAnswers replaces the save chooser for as long as it lives, so Export
 * writes to a path the test picks, and ScopedMessages collects the messages the dialog would show.
 * The reload is a function given to the dialog; NoReload returns an empty optional, which the
 * dialog reports as a failed read. MakeDialog puts a model tester on each dialog's shown rows.
 */
#include "../app/AppTestSupport.h"
#include "EventLogTestData.h"
#include "app/BasicProgressBar.h"
#include "platform/DesktopFiles.h"
#include "resources/Strings.h"
#include "workspace/EventLogModel.h"
#include "workspace/EventViewerDlg.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <unistd.h>

namespace {

// The file chooser answers with a path set by the test.
class SaveAnswers
{
public:
    // The hook records the filter and suffix it is asked with and answers with file, read at call
    // time, so a test can change the answer between exports.
    SaveAnswers()
    {
        DesktopFileHooks hooks;
        hooks.chooseSaveFile
            = [this](QWidget*, const QString&, const QString& filter, const QString& suffix) {
                  filters << filter;
                  suffixes << suffix;
                  return file;
              };
        SetDesktopFileHooks(hooks);
    }
    // Clearing the hooks on destruction keeps the hook, which captures this, from outliving the
    // object.
    ~SaveAnswers() { SetDesktopFileHooks({}); }

    QString file; // empty: cancelled
    QStringList filters;
    QStringList suffixes;
};

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be read comes back as <missing>, which no expected content equals, so the
    // comparison fails with a readable value.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

template<typename T> T* Part(const QDialog& dialog, const char* name)
{
    T* part = dialog.findChild<T*>(QLatin1String(name));
    // qFatal ends the whole run, since no later step means anything without the widget.
    if (!part)
        qFatal("no part %s", name);
    return part;
}

QStringList Column(const QAbstractItemModel& model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.data(model.index(row, column)).toString();
    return texts;
}

EventLogReload NoReload()
{
    // An empty optional stands for a read that failed.
    return [] { return std::optional<std::vector<CLogEventPtr>>(); };
}

} // namespace

// The event viewer driven as a person would: newest entries first, the header
// sorts, the filter box and the two ends of the range narrow the rows, Export
// writes what is shown, Reload takes a new snapshot behind the progress window,
// and a lock closes the window even while a reload runs.
class TestEventViewerDlg : public QObject
{
    Q_OBJECT

private:
    std::vector<CLogEventPtr> m_events;

    std::unique_ptr<CEventViewerDlg> MakeDialog(EventLogReload reload = NoReload())
    {
        // The dialog is given the seeded events and the reload function it calls on Reload.
        auto dialog = std::make_unique<CEventViewerDlg>(m_events, std::move(reload));
        new QAbstractItemModelTester(dialog->Shown(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     dialog.get());
        return dialog;
    }

private slots:
    void initTestCase() { m_events = SeededLog(); }

    void opensNewestFirst()
    {
        ScopedMessages messages;
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(dialog->windowTitle(), QString("Event Viewer"));
        QVERIFY(!dialog->isModal());

        QTableView* table = dialog->Table();
        QHeaderView* header = table->horizontalHeader();
        // The dialog opens sorted by date, newest first, with the header showing that.
        QCOMPARE(header->sortIndicatorSection(), int(EventLogColumn::Date));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(Column(*table->model(), EventLogColumn::Date),
                 QStringList({ "2026-01-01 00:00:05", "2026-01-01 00:00:00", "2025-12-31 23:59:59",
                               "2025-12-31 00:00:00", "2025-03-10 08:15:00", "2024-07-04 12:00:00" }));
        QVERIFY(table->isSortingEnabled());
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The date is shown whole.
        QVERIFY(header->sectionSize(EventLogColumn::Date)
                >= table->fontMetrics().horizontalAdvance("2025-12-31 23:59:59"));

        auto* count = Part<QLabel>(*dialog, "countLabel");
        QCOMPARE(count->text(), QString("6 of 6 entries"));
        // As plain text, the label shows its characters as they are.
        QCOMPARE(count->textFormat(), Qt::PlainText);
        QVERIFY(Part<QLineEdit>(*dialog, "filterBox")->isClearButtonEnabled());
        QVERIFY(!Part<QLineEdit>(*dialog, "filterBox")->placeholderText().isEmpty());
        // Unticked ends start at the log's first and last day.
        QVERIFY(!Part<QDateEdit>(*dialog, "fromDate")->isEnabled());
        QCOMPARE(Part<QDateEdit>(*dialog, "fromDate")->date(), QDate(2024, 7, 4));
        QCOMPARE(Part<QDateEdit>(*dialog, "toDate")->date(), QDate(2026, 1, 1));

        // A click on a row selects the whole row; a double click edits nothing.
        const QRect cell = table->visualRect(table->model()->index(2, EventLogColumn::User));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(table->selectionModel()->isRowSelected(2, {}));
        QCOMPARE(table->selectionModel()->selectedRows(), QModelIndexList({ table->model()->index(2, 0) }));
        // Neither a double click nor F2 may open an editor, so the table has no line edit child
        // and the cell is unchanged.
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::keyClick(table, Qt::Key_F2);
        QVERIFY(!table->findChild<QLineEdit*>());
        QCOMPARE(table->model()->data(table->model()->index(2, EventLogColumn::User)).toString(),
                 QString("Bob"));
        QVERIFY(messages->Requests().empty());
    }

    void headerClickSorts()
    {
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QHeaderView* header = dialog->Table()->horizontalHeader();
        // The point is the middle of the User section in the header's viewport.
        const QPoint user(header->sectionViewportPosition(EventLogColumn::User)
                              + header->sectionSize(EventLogColumn::User) / 2,
                          header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, user);
        QCOMPARE(dialog->Shown()->SortColumn(), int(EventLogColumn::User));
        const QStringList ascending = Column(*dialog->Table()->model(), EventLogColumn::User);
        // Users sort ignoring case, and the accented capital sorts after the unaccented names
        // here.
        QCOMPARE(ascending,
                 QStringList({ "ann", "ann", "Bob", "carl", "Dora", QString::fromUtf8("\u00C9LODIE") }));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, user);
        // A second click reverses the order, and the filter's order follows the header's
        // indicator.
        QCOMPARE(dialog->Shown()->SortOrder(), header->sortIndicatorOrder());
        QCOMPARE(Column(*dialog->Table()->model(), EventLogColumn::User).first(),
                 QString::fromUtf8("\u00C9LODIE"));
    }

    void filterBoxAndDateRange()
    {
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* filter = Part<QLineEdit>(*dialog, "filterBox");
        auto* count = Part<QLabel>(*dialog, "countLabel");
        auto* fromCheck = Part<QCheckBox>(*dialog, "fromCheck");
        auto* fromDate = Part<QDateEdit>(*dialog, "fromDate");
        auto* toCheck = Part<QCheckBox>(*dialog, "toCheck");
        auto* toDate = Part<QDateEdit>(*dialog, "toDate");
        QAbstractItemModel* model = dialog->Table()->model();

        // The filter ignores case, so this keeps entries 0, 1 and 3, newest first.
        QTest::keyClicks(filter, "RECORD");
        QCOMPARE(Column(*model, EventLogColumn::User), QStringList({ "ann", "Bob", "Dora" }));
        QCOMPARE(count->text(), QString("3 of 6 entries"));

        fromCheck->setChecked(true);
        QVERIFY(fromDate->isEnabled());
        // From 2025-12-31 drops the 2024 entry.
        fromDate->setDate(QDate(2025, 12, 31));
        QCOMPARE(Column(*model, EventLogColumn::User), QStringList({ "ann", "Bob" }));
        toCheck->setChecked(true);
        // To 2025-12-31 then drops the 2026 entry, leaving only entry 1.
        toDate->setDate(QDate(2025, 12, 31));
        QCOMPARE(Column(*model, EventLogColumn::User), QStringList({ "Bob" }));
        QCOMPARE(count->text(), QString("1 of 6 entries"));

        // Unticking an end opens it again, whatever date it holds.
        fromCheck->setChecked(false);
        QVERIFY(!fromDate->isEnabled());
        QCOMPARE(Column(*model, EventLogColumn::User), QStringList({ "Bob", "Dora" }));
        toCheck->setChecked(false);
        filter->clear();
        QCOMPARE(model->rowCount(), 6);
        QCOMPARE(count->text(), QString("6 of 6 entries"));

        // Nothing shown: nothing to export.
        QTest::keyClicks(filter, "no such entry");
        QCOMPARE(count->text(), QString("0 of 6 entries"));
        // With no rows shown, Export is disabled.
        QVERIFY(!Part<QPushButton>(*dialog, "exportButton")->isEnabled());
    }

    void markupShownLiterally()
    {
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Typing the tag into the filter leaves the one entry whose description holds it.
        QTest::keyClicks(Part<QLineEdit>(*dialog, "filterBox"), "<b>");
        QAbstractItemModel* model = dialog->Table()->model();
        QCOMPARE(model->rowCount(), 1);
        const QModelIndex cell = model->index(0, EventLogColumn::Description);
        QCOMPARE(cell.data().toString(), QString("<b>x</b>"));
        // What the delegate paints is that text, not markup.
        auto* delegate = qobject_cast<QStyledItemDelegate*>(dialog->Table()->itemDelegateForIndex(cell));
        QVERIFY(delegate);
        // displayText returns the tags as characters.
        QCOMPARE(delegate->displayText(cell.data(), QLocale()), QString("<b>x</b>"));
        QVERIFY(!cell.data(Qt::ToolTipRole).toString().contains("<b>"));
    }

    void exportWritesShownRows()
    {
        ScopedMessages messages;
        QTemporaryDir dir;
        SaveAnswers answers;
        answers.file = dir.filePath("events.csv");
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Four entries, by their descriptions from Z to A.
        Part<QCheckBox>(*dialog, "fromCheck")->setChecked(true);
        Part<QDateEdit>(*dialog, "fromDate")->setDate(QDate(2025, 12, 31));
        Part<QLineEdit>(*dialog, "filterBox")->setText("e");
        dialog->Table()->sortByColumn(EventLogColumn::Description, Qt::DescendingOrder);
        // The range keeps entries 0, 1, 4 and 5, each of which contains an e; sorted by
        // description from Z to A they read 5, 4, 1, 0.
        QCOMPARE(dialog->Table()->model()->rowCount(), 4);

        QTest::mouseClick(Part<QPushButton>(*dialog, "exportButton"), Qt::LeftButton);
        // The chooser is asked once, with the csv suffix and a filter for .csv files.
        QCOMPARE(answers.suffixes, QStringList("csv"));
        QVERIFY(answers.filters.first().contains("*.csv"));
        // The header row comes first, then the rows in shown order, each line ending in CRLF; a
        // field with a comma, quote or line break is quoted and its inner quotes are doubled, and
        // an accented letter is one byte.
        const QByteArray expected
            = "Date,User,Computer,Name,Action,Description\r\n"
              "2025-12-31 00:00:00,\xC9LODIE,ws-03,Add group,Group added,"
              "\"Team, \"\"North\"\"\"\r\n"
              "2026-01-01 00:00:00,ann,Laptop-3,Lock application,Application locked,"
              "\"line one\r\nline two\"\r\n"
              "2025-12-31 23:59:59,Bob,ws-02,Delete record,Record deleted,Caf\xE9 Z\xFCrich\r\n"
              "2026-01-01 00:00:05,ann,WS-01,Add record,Record added,Bank of Nowhere\r\n";
        QCOMPARE(ReadFile(answers.file), expected);
        // Only the chosen file is in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList("events.csv"));
        QCOMPARE(messages->Texts(), QStringList(LoadString(StringId::ExportSucceeded)));

        // Cancelling the chooser writes nothing and says nothing.
        answers.file.clear();
        messages->Clear();
        QTest::mouseClick(Part<QPushButton>(*dialog, "exportButton"), Qt::LeftButton);
        QVERIFY(messages->Requests().empty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList("events.csv"));
    }

    void failedExportLeavesNoFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder") << "missing/events.csv" << LoadString(StringId::ExportFileNotCreated);
        QTest::newRow("read-only folder")
            << "locked/events.csv" << LoadString(StringId::ExportFileNotCreated);
        // Here the target is an existing folder, and a different message is expected.
        QTest::newRow("a folder in the way") << "taken" << LoadString(StringId::ExportFileNotWritten);
    }

    void failedExportLeavesNoFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, message);
        // Folder permissions do not stop root, so the read-only row cannot fail and is skipped.
        if (target.startsWith("locked") && ::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        ScopedMessages messages;
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("locked"));
        // The owner can read and enter locked but cannot write to it.
        QVERIFY(QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(QDir(dir.path()).mkdir("taken"));
        auto dialog = MakeDialog();
        // ExportTo reports failure by returning false.
        QVERIFY(!dialog->ExportTo(dir.filePath(target)));
        QVERIFY2(messages->Texts().contains(message), qPrintable(messages->Texts().join('\n')));
        QVERIFY(!messages->Texts().contains(LoadString(StringId::ExportSucceeded)));
        // No file, hidden or not, is left beside the two folders or inside them.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({ "locked", "taken" }));
        QVERIFY(QDir(dir.filePath("locked")).isEmpty());
        QVERIFY(QDir(dir.filePath("taken")).isEmpty());
        // Write permission is restored so QTemporaryDir can remove the folder.
        QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void reloadShowsNewSnapshot()
    {
        ScopedMessages messages;
        // Atomic because the reload function sets it from another thread.
        std::atomic<bool> offGuiThread { false };
        // The new snapshot holds seeded entry 2 and one later entry, so both the rows and the last
        // day change.
        std::vector<CLogEventPtr> fresh { m_events[2],
                                          MakeLogEvent({ LogDate(2027, 5, 6, 7, 8, 9), "zoe", "WS-10",
                                                         "Add type", "Type added", "Cards" }) };
        auto dialog = MakeDialog([&] {
            // The reload function records whether it was called away from the GUI thread.
            offGuiThread = QThread::currentThread() != qApp->thread();
            return std::optional<std::vector<CLogEventPtr>>(fresh);
        });
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The filter a matches both entries of the new snapshot.
        Part<QLineEdit>(*dialog, "filterBox")->setText("a");
        QTest::mouseClick(Part<QPushButton>(*dialog, "reloadButton"), Qt::LeftButton);
        // No wait is needed here: the click returns only after the reload has run and the progress
        // window has closed.
        QVERIFY(offGuiThread);
        QVERIFY(!CBasicProgressBar::IsRunning());
        // The filter and the order stay; the rows and the range's ends are the new ones.
        QCOMPARE(Column(*dialog->Table()->model(), EventLogColumn::User), QStringList({ "zoe", "carl" }));
        QCOMPARE(Part<QLabel>(*dialog, "countLabel")->text(), QString("2 of 2 entries"));
        // The to end moves to the new snapshot's last day.
        QCOMPARE(Part<QDateEdit>(*dialog, "toDate")->date(), QDate(2027, 5, 6));
        QVERIFY(messages->Requests().empty());
    }

    void failedReloadKeepsRows_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("the read fails") << false;
        // The client's own reload, signed in nowhere: its read fails the same way.
        QTest::newRow("no connection") << true;
    }

    void failedReloadKeepsRows()
    {
        QFETCH(bool, server);
        ScopedMessages messages;
        // The shared log's count is saved, so a failed reload must leave the held entries
        // unchanged.
        const std::size_t held = CLogEvents::GetInstance()->GetCount();
        auto dialog = MakeDialog(server ? EventLogReload(ReloadEventLogFromServer) : NoReload());
        dialog->Reload();
        QCOMPARE(messages->Texts(), QStringList(LoadString(StringId::EventLogNotRead)));
        QCOMPARE(dialog->Table()->model()->rowCount(), 6);
        QCOMPARE(CLogEvents::GetInstance()->GetCount(), held);

        // Without a reload there is no button for it.
        CEventViewerDlg none(m_events, {});
        QVERIFY(!Part<QPushButton>(none, "reloadButton")->isEnabled());
    }

    void lockClosesIt_data()
    {
        QTest::addColumn<bool>("duringReload");
        QTest::newRow("idle") << false;
        QTest::newRow("during a reload") << true;
    }

    void lockClosesIt()
    {
        QFETCH(bool, duringReload);
        ScopedMessages messages;
        QPointer<CEventViewerDlg> dialog;
        // The lock rejects every open dialog from the event loop of the
        // progress window; the reload still returns its rows afterwards.
        auto* viewer = new CEventViewerDlg(m_events, [&dialog] {
            // The call blocks until the GUI thread runs it, so the dialog is rejected while the
            // reload is still running, before this function returns.
            QMetaObject::invokeMethod(
                dialog.data(), [&dialog] { dialog->reject(); }, Qt::BlockingQueuedConnection);
            return std::optional<std::vector<CLogEventPtr>>(std::vector<CLogEventPtr> {});
        });
        dialog = viewer;
        // Deleting on close lets the QPointer tell when the dialog is gone.
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        if (duringReload)
            QTest::mouseClick(Part<QPushButton>(*viewer, "reloadButton"), Qt::LeftButton);
        else
            viewer->reject();
        // Right after the click or reject the dialog is already gone or hidden, and QTRY waits for
        // the deferred deletion.
        QVERIFY(!dialog || !dialog->isVisible());
        QTRY_VERIFY(dialog.isNull());
        // The empty rows that the reload returns after the close raise no message.
        QVERIFY(messages->Requests().empty());
    }

    void closeButtonCloses()
    {
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTest::mouseClick(Part<QPushButton>(*dialog, "closeButton"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        // Close rejects the dialog.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    // Not a check: with TESSARIN_SCREENSHOT_DIR set, the window with thirty
    // entries is saved as the user would see it.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("TESSARIN_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("set TESSARIN_SCREENSHOT_DIR to save a screenshot of the event viewer");
        const char* const users[] = { "ann.lee", "bob", "Carl Meyer", "dora" };
        const char* const computers[] = { "WS-ACCOUNTS-01", "LAPTOP-7", "ws-front-2" };
        const LogEntryKind kinds[]
            = { LogEntry::LogOnSucceeded, LogEntry::AddRecord, LogEntry::EditRecord,
                LogEntry::DeleteRecord,   LogEntry::AddGroup,  LogEntry::LockApplication,
                LogEntry::LogOnFailed };
        const char* const objects[] = { "Bank of Nowhere", "Caf\xE9 Z\xFCrich Wi-Fi", "Payroll", "Web mail",
                                        "<b>x</b>",        "Team, \"North\"" };
        std::vector<CLogEventPtr> events;
        // The cycles spread the thirty entries: i = 21 gives 2026, month 1 + 105 % 12 = 10, day 1
        // + 147 % 28 = 8, 9:33:09, and kind 21 % 7 = 0.
        for (int i = 0; i < 30; ++i) {
            const LogEntryKind& kind = kinds[i % 7];
            // Log-on and lock entries get an empty description, and the other kinds take the next
            // description in the cycle.
            const bool noObject
                = kind.name == LogEntry::LogOnSucceeded.name || kind.name == LogEntry::LockApplication.name;
            events.push_back(MakeLogEvent({ LogDate(2025 + i / 20, 1 + (i * 5) % 12, 1 + (i * 7) % 28,
                                                    8 + i % 10, (i * 13) % 60, (i * 29) % 60),
                                            users[i % 4], computers[i % 3], std::string(kind.name),
                                            std::string(kind.action), noObject ? "" : objects[i % 6] }));
        }
        CEventViewerDlg dialog(events, NoReload());
        dialog.resize(960, 560);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(200); // the view lays out and paints on its own schedule
        // The window is grabbed as it is drawn and saved as event-viewer.png in the chosen folder.
        QVERIFY(dialog.grab().save(folder + QStringLiteral("/event-viewer.png")));
    }
};

QTEST_MAIN(TestEventViewerDlg)
#include "TestEventViewerDlg.moc"
