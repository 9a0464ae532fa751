/*
 * Tests the modal progress window that runs a job. Run and RunCancellable hand the work to a
 * worker thread and block the caller until it ends, while the user interface thread shows a modal
 * QProgressDialog. The work reads or changes what the window shows through RunOnGuiThread, and the
 * tests read the results only after Run has returned. The title, text, progress, cancel request
 * and running flag are static state shared by every window, so nested windows must keep the outer
 * window's values apart. RunWhenIdle defers requests made during a job until the outermost job and
 * its caller have finished.
 */
#include "app/BasicProgressBar.h"
#include "platform/GuiThread.h"

#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>

class TestBasicProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void modeTexts_data();
    void modeTexts();
    void unknownModeReadsAsPleaseWait();
    void workRunsOnAWorkerBehindAModalWindow();
    void workCanChangeTheTextAndReachTheUserInterface();
    void escapeDoesNotCloseTheWindow();
    void requestsWaitUntilTheJobHasEnded();
    void requestsOfADestroyedContextAreDropped();
    void progressShowsDoneOfTotal();
    void cancelAsksTheWorkToStopAndWaitsForIt_data();
    void cancelAsksTheWorkToStopAndWaitsForIt();
    void aWindowWithoutCancelIgnoresTheRequest();
    void anInnerWindowLeavesTheOuterProgressAlone();
};

namespace {

// Looks for the bar inside whatever modal window is active, so it gives null between jobs.
QProgressBar* shownBar()
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal->findChild<QProgressBar*>() : nullptr;
}

// Finds the cancel button by its object name. A window opened with plain Run has none, so this
// gives null there.
QPushButton* cancelButton()
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal->findChild<QPushButton*>(QStringLiteral("progressCancel")) : nullptr;
}

// Waits on the worker until the user interface thread sees check() true.
bool waitForGui(const std::function<bool()>& check)
{
    // 500 tries with 10 ms pauses give the user interface thread about five seconds. seen is read
    // as soon as RunOnGuiThread returns, so this relies on that call having run the check before
    // it returns.
    for (int i = 0; i < 500; ++i) {
        bool seen = false;
        RunOnGuiThread([&] { seen = check(); });
        if (seen)
            return true;
        QThread::msleep(10);
    }
    return false;
}

} // namespace

void TestBasicProgressBar::modeTexts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Modes 6 and 7 share a title and differ only in their text. Mode 8 is the generic wording
    // that unknown modes also get.
    QTest::newRow("0") << 0 << "Import Records"
                       << "Import is in progress...";
    QTest::newRow("1") << 1 << "Export Records"
                       << "Export is in progress...";
    QTest::newRow("2") << 2 << "Reload Database"
                       << "Database reload is in progress...";
    QTest::newRow("3") << 3 << "Delete Records"
                       << "Deleting records...";
    QTest::newRow("4") << 4 << "Update User"
                       << "Updating user...";
    QTest::newRow("5") << 5 << "Load Database"
                       << "Database load is in progress...";
    QTest::newRow("6") << 6 << "Set Master password"
                       << "Encrypting database...";
    QTest::newRow("7") << 7 << "Set Master password"
                       << "Decrypting database...";
    QTest::newRow("8") << 8 << "Operation is in progress"
                       << "Please wait...";
}

void TestBasicProgressBar::modeTexts()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QCOMPARE(CBasicProgressBar::Title(mode), title);
    QCOMPARE(CBasicProgressBar::Text(mode), text);

    // The window shows them while the work runs.
    QString shownTitle, shownText;
    // Run blocks until the work ends, which is why the values captured from the user interface
    // thread can be compared right after it.
    CBasicProgressBar::Run(mode, [&] {
        RunOnGuiThread([&] {
            shownTitle = CBasicProgressBar::CurrentTitle();
            shownText = CBasicProgressBar::CurrentText();
        });
    });
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownText, text);
}

void TestBasicProgressBar::unknownModeReadsAsPleaseWait()
{
    // Both an out-of-range mode above the table (9) and a negative one fall back to mode 8's
    // wording.
    QCOMPARE(CBasicProgressBar::Title(9), QStringLiteral("Operation is in progress"));
    QCOMPARE(CBasicProgressBar::Text(-1), QStringLiteral("Please wait..."));
}

void TestBasicProgressBar::workRunsOnAWorkerBehindAModalWindow()
{
    std::atomic<bool> onWorker { false };
    bool modalWhileWorking = false;
    QVERIFY(!CBasicProgressBar::IsRunning());
    // The checks are taken on the user interface thread while the work is still inside Run, where
    // IsRunning must be true. After Run returns, both the flag and the modal window must be gone.
    CBasicProgressBar::Run(CBasicProgressBar::LoadDatabase, [&] {
        onWorker = QThread::currentThread() != qApp->thread();
        QThread::msleep(150);
        RunOnGuiThread([&] {
            auto* modal = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            modalWhileWorking = modal && modal->isVisible() && CBasicProgressBar::IsRunning();
        });
    });
    QVERIFY(onWorker);
    QVERIFY(modalWhileWorking);
    QVERIFY(!CBasicProgressBar::IsRunning());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestBasicProgressBar::workCanChangeTheTextAndReachTheUserInterface()
{
    QString shown;
    CBasicProgressBar::Run(CBasicProgressBar::ImportRecords, [&] {
        // SetText is called from the worker, so the new text reaches the window only later. The
        // loop polls for up to about one second.
        CBasicProgressBar::SetText(QStringLiteral("Importing 3 of 10..."));
        // The text arrives through the event loop; wait until it is there.
        for (int i = 0; i < 100 && shown != QStringLiteral("Importing 3 of 10..."); ++i) {
            QThread::msleep(10);
            RunOnGuiThread([&] { shown = CBasicProgressBar::CurrentText(); });
        }
    });
    QCOMPARE(shown, QStringLiteral("Importing 3 of 10..."));
    // This is called after the window has closed. The test only needs it to return without a
    // window to change.
    CBasicProgressBar::SetText(QStringLiteral("ignored without a window"));
}

void TestBasicProgressBar::escapeDoesNotCloseTheWindow()
{
    bool stillUp = false;
    CBasicProgressBar::Run(CBasicProgressBar::DeleteRecords, [&] {
        RunOnGuiThread([&] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            // Escape and close() are the two ordinary ways a dialog goes away. Both are sent while
            // the job still runs.
            QTest::keyClick(modal, Qt::Key_Escape);
            modal->close();
        });
        // Whatever the key and the close posted is handled before this call,
        // which the user interface thread takes after them.
        RunOnGuiThread([&] {
            QWidget* modal = QApplication::activeModalWidget();
            stillUp = CBasicProgressBar::IsRunning() && modal && modal->isVisible();
        });
    });
    QVERIFY(stillUp);
}

void TestBasicProgressBar::requestsWaitUntilTheJobHasEnded()
{
    QObject context;
    QStringList order;
    // With no job running, the request runs at once, before RunWhenIdle returns.
    CBasicProgressBar::RunWhenIdle(&context, [&] { order << QStringLiteral("idle: at once"); });
    QCOMPARE(order, QStringList { "idle: at once" });

    bool ranDuringAJob = false;
    // Expected order: the two requests made during the job are held back until after the outer Run
    // returns and the caller has appended its own entry. They then run in the order they were
    // made. The request made inside the nested job counts as made during a job too.
    CBasicProgressBar::Run(CBasicProgressBar::ReloadDatabase, [&] {
        RunOnGuiThread([&] {
            // A timer or another process asks while the job runs, even inside a
            // nested job.
            CBasicProgressBar::RunWhenIdle(&context, [&] {
                ranDuringAJob = ranDuringAJob || CBasicProgressBar::IsRunning();
                order << QStringLiteral("first");
            });
        });
        RunOnGuiThread([&] {
            CBasicProgressBar::Run(CBasicProgressBar::OperationInProgress, [&] {
                RunOnGuiThread([&] {
                    CBasicProgressBar::RunWhenIdle(&context, [&] {
                        ranDuringAJob = ranDuringAJob || CBasicProgressBar::IsRunning();
                        order << QStringLiteral("second");
                    });
                });
            });
        });
        RunOnGuiThread([&] { order << QStringLiteral("job ends"); });
    });
    order << QStringLiteral("caller goes on");
    // The held-back requests arrive through the event loop, so QTRY_COMPARE spins it until all
    // five entries are there.
    QTRY_COMPARE(order.size(), 5);
    QCOMPARE(order, QStringList({ "idle: at once", "job ends", "caller goes on", "first", "second" }));
    QVERIFY(!ranDuringAJob);
}

void TestBasicProgressBar::requestsOfADestroyedContextAreDropped()
{
    bool ran = false;
    CBasicProgressBar::Run(CBasicProgressBar::DeleteRecords, [&] {
        RunOnGuiThread([&] {
            // gone is destroyed when this lambda ends, which is before the job does, so its
            // request must never run.
            QObject gone;
            CBasicProgressBar::RunWhenIdle(&gone, [&] { ran = true; });
        });
    });
    // A request that did run would have come before this one.
    bool later = false;
    // Held-back requests run in the order they were made. Once this later one has run, an earlier
    // surviving one would already have set ran.
    QObject context;
    CBasicProgressBar::Run(CBasicProgressBar::DeleteRecords, [&] {
        RunOnGuiThread([&] { CBasicProgressBar::RunWhenIdle(&context, [&] { later = true; }); });
    });
    QTRY_VERIFY(later);
    QVERIFY(!ran);
}

void TestBasicProgressBar::progressShowsDoneOfTotal()
{
    bool shown = false;
    QString label;
    std::pair<std::size_t, std::size_t> during;
    CBasicProgressBar::Run(CBasicProgressBar::ImportRecords, [&] {
        // A running bar until the work knows how much there is to do.
        RunOnGuiThread([&] { label = shownBar() ? shownBar()->text() : QStringLiteral("no bar"); });
        // With 3 of 10 the bar should reach maximum 10 and value 3, and read "3 of 10".
        CBasicProgressBar::SetProgress(3, 10);
        shown = waitForGui([] {
            QProgressBar* bar = shownBar();
            return bar && bar->maximum() == 10 && bar->value() == 3
                && bar->text() == QStringLiteral("3 of 10");
        });
        RunOnGuiThread([&] { during = CBasicProgressBar::CurrentProgress(); });
    });
    QVERIFY(shown);
    QCOMPARE(during, std::make_pair(std::size_t(3), std::size_t(10)));
    QVERIFY(label.isEmpty());
    // When the window ends, the shared progress goes back to (0, 0).
    QCOMPARE(CBasicProgressBar::CurrentProgress(), std::make_pair(std::size_t(0), std::size_t(0)));
}

void TestBasicProgressBar::cancelAsksTheWorkToStopAndWaitsForIt_data()
{
    QTest::addColumn<bool>("byReject");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Escape or the window's close") << true;
}

void TestBasicProgressBar::cancelAsksTheWorkToStopAndWaitsForIt()
{
    QFETCH(bool, byReject);
    bool sawCancel = false;
    bool upAfterCancel = false;
    bool buttonDisabled = false;
    bool clearAtFirst = false;
    CBasicProgressBar::RunCancellable(CBasicProgressBar::ImportRecords, [&] {
        clearAtFirst = !CBasicProgressBar::IsCancelRequested();
        RunOnGuiThread([&] {
            QPushButton* cancel = cancelButton();
            QVERIFY(cancel && cancel->isVisible());
            // reject() is what Escape and the window's close button lead to. Both paths must count
            // as a cancel request in the same way the button does.
            if (byReject)
                qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject();
            else
                cancel->click();
        });
        // The request is made on the user interface thread, so the worker polls until it sees the
        // flag.
        sawCancel = waitForGui([] { return CBasicProgressBar::IsCancelRequested(); });
        // The window waits for the work to end: nothing goes on behind the user's back.
        RunOnGuiThread([&] {
            // After a cancel the window stays up until the work returns, and the disabled button
            // keeps the request from being made again.
            upAfterCancel = CBasicProgressBar::IsRunning() && QApplication::activeModalWidget()
                && QApplication::activeModalWidget()->isVisible();
            buttonDisabled = cancelButton() && !cancelButton()->isEnabled();
        });
    });
    QVERIFY(clearAtFirst);
    QVERIFY(sawCancel);
    QVERIFY(upAfterCancel);
    QVERIFY(buttonDisabled);
    QVERIFY(!CBasicProgressBar::IsRunning());
    // The next window starts without the request.
    bool fresh = false;
    // The cancel request belongs to one window. A new window must begin with it cleared.
    CBasicProgressBar::RunCancellable(CBasicProgressBar::ImportRecords,
                                      [&] { fresh = !CBasicProgressBar::IsCancelRequested(); });
    QVERIFY(fresh);
}

void TestBasicProgressBar::aWindowWithoutCancelIgnoresTheRequest()
{
    bool cancelled = true;
    bool hasButton = true;
    CBasicProgressBar::Run(CBasicProgressBar::ExportRecords, [&] {
        RunOnGuiThread([&] {
            hasButton = cancelButton() != nullptr;
            // Under plain Run there is no button, and a request made anyway must not reach the
            // work.
            CBasicProgressBar::RequestCancel();
        });
        cancelled = CBasicProgressBar::IsCancelRequested();
    });
    QVERIFY(!hasButton);
    QVERIFY(!cancelled);
}

void TestBasicProgressBar::anInnerWindowLeavesTheOuterProgressAlone()
{
    std::pair<std::size_t, std::size_t> afterInner;
    bool outerCancelKept = false;
    bool innerClear = false;
    CBasicProgressBar::RunCancellable(CBasicProgressBar::ImportRecords, [&] {
        // The outer window's progress is set first, so the test can check that the inner window
        // did not overwrite it.
        CBasicProgressBar::SetProgress(5, 8);
        RunOnGuiThread([&] {
            CBasicProgressBar::RequestCancel();
            // The inner window opens from the user interface thread while the outer job waits on
            // this call. The inner window starts with its own clear cancel flag and its own
            // progress.
            CBasicProgressBar::Run(CBasicProgressBar::OperationInProgress, [&] {
                innerClear = !CBasicProgressBar::IsCancelRequested();
                CBasicProgressBar::SetProgress(1, 2);
            });
        });
        // Back in the outer job, the values must be the outer window's (5, 8), and its earlier
        // cancel request must still be there.
        afterInner = CBasicProgressBar::CurrentProgress();
        outerCancelKept = CBasicProgressBar::IsCancelRequested();
    });
    QCOMPARE(afterInner, std::make_pair(std::size_t(5), std::size_t(8)));
    QVERIFY(outerCancelKept);
    QVERIFY(innerClear);
}

QTEST_MAIN(TestBasicProgressBar)
#include "TestBasicProgressBar.moc"
