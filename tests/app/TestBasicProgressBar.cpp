#include "app/BasicProgressBar.h"
#include "platform/GuiThread.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTest>
#include <QThread>
#include <atomic>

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
};

void TestBasicProgressBar::modeTexts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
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
    QCOMPARE(CBasicProgressBar::Title(9), QStringLiteral("Operation is in progress"));
    QCOMPARE(CBasicProgressBar::Text(-1), QStringLiteral("Please wait..."));
}

void TestBasicProgressBar::workRunsOnAWorkerBehindAModalWindow()
{
    std::atomic<bool> onWorker { false };
    bool modalWhileWorking = false;
    QVERIFY(!CBasicProgressBar::IsRunning());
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
        CBasicProgressBar::SetText(QStringLiteral("Importing 3 of 10..."));
        // The text arrives through the event loop; wait until it is there.
        for (int i = 0; i < 100 && shown != QStringLiteral("Importing 3 of 10..."); ++i) {
            QThread::msleep(10);
            RunOnGuiThread([&] { shown = CBasicProgressBar::CurrentText(); });
        }
    });
    QCOMPARE(shown, QStringLiteral("Importing 3 of 10..."));
    CBasicProgressBar::SetText(QStringLiteral("ignored without a window"));
}

void TestBasicProgressBar::escapeDoesNotCloseTheWindow()
{
    bool stillUp = false;
    CBasicProgressBar::Run(CBasicProgressBar::DeleteRecords, [&] {
        RunOnGuiThread([&] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal);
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
    CBasicProgressBar::RunWhenIdle(&context, [&] { order << QStringLiteral("idle: at once"); });
    QCOMPARE(order, QStringList { "idle: at once" });

    bool ranDuringAJob = false;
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
    QTRY_COMPARE(order.size(), 5);
    QCOMPARE(order, QStringList({ "idle: at once", "job ends", "caller goes on", "first", "second" }));
    QVERIFY(!ranDuringAJob);
}

void TestBasicProgressBar::requestsOfADestroyedContextAreDropped()
{
    bool ran = false;
    CBasicProgressBar::Run(CBasicProgressBar::DeleteRecords, [&] {
        RunOnGuiThread([&] {
            QObject gone;
            CBasicProgressBar::RunWhenIdle(&gone, [&] { ran = true; });
        });
    });
    // A request that did run would have come before this one.
    bool later = false;
    QObject context;
    CBasicProgressBar::Run(CBasicProgressBar::DeleteRecords, [&] {
        RunOnGuiThread([&] { CBasicProgressBar::RunWhenIdle(&context, [&] { later = true; }); });
    });
    QTRY_VERIFY(later);
    QVERIFY(!ran);
}

QTEST_MAIN(TestBasicProgressBar)
#include "TestBasicProgressBar.moc"
