/*
 * Tests the clipboard helper that copies secrets, clears the clipboard and decides whether "Clear
 * Clipboard" is offered. A copy puts plain text on the clipboard with a hint that marks it as
 * secret. After the helper itself clears the clipboard, later text from other programs no longer
 * makes clearing available, but a new copy or the marker text does. A settings call starts or
 * stops a repeating timer whose tick clears the clipboard, whoever put the text there.
 */
#include "platform/ClipboardKeeper.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTimer>

class TestClipboardKeeper : public QObject
{
    Q_OBJECT

private slots:
    // Each test and each data row starts from an empty clipboard, which the "nothing yet" row
    // depends on.
    void init();

    void copyIsPlainTextMarkedSecret();
    void clearClipboardAvailability_data();
    void clearClipboardAvailability();
    void clearingTakesAnyText();
    void timerSettings_data();
    void timerSettings();
    void timerTickClearsTextAnotherProgramCopied();

private:
    static QClipboard* board() { return QApplication::clipboard(); }
    static QString text() { return board()->text(); }
};

void TestClipboardKeeper::init()
{
    board()->clear();
}

void TestClipboardKeeper::copyIsPlainTextMarkedSecret()
{
    CClipboardKeeper keeper;
    keeper.SetClipboardText(QStringLiteral("s3cret \"pass\"\n"));
    const QMimeData* data = board()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), QStringLiteral("s3cret \"pass\"\n"));
    // The hint is the extra format that password-aware clipboard managers read to keep the text
    // out of their history. The plain text must keep its quotes and newline, and no HTML form may
    // be added.
    QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    QVERIFY(!data->hasHtml());
    QVERIFY(!keeper.IsCleared());
}

// What was on the clipboard and what happened, and whether "Clear Clipboard" is offered.
void TestClipboardKeeper::clearClipboardAvailability_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("available");
    // c: copy by the client, x: clear by the client, o: another program copies text,
    // v: another program copies the vID marker, e: the clipboard is emptied
    QTest::newRow("nothing yet") << "" << false;
    // Example: "cxo" is a copy, a clearing and then another program's text, which gives no offer.
    // "o" alone gives an offer, because the helper has not cleared anything yet.
    QTest::newRow("another program's text before any clearing") << "o" << true;
    QTest::newRow("after a copy") << "c" << true;
    QTest::newRow("after clearing") << "cx" << false;
    QTest::newRow("another program's text after clearing") << "cxo" << false;
    QTest::newRow("vID marker after clearing") << "cxv" << true;
    QTest::newRow("a copy after clearing") << "cxc" << true;
    QTest::newRow("emptied by another program") << "ce" << false;
}

void TestClipboardKeeper::clearClipboardAvailability()
{
    QFETCH(QString, steps);
    QFETCH(bool, available);
    CClipboardKeeper keeper;
    for (const QChar step : steps) {
        switch (step.toLatin1()) {
        case 'c':
            keeper.SetClipboardText(QStringLiteral("pw"));
            break;
        case 'x':
            keeper.ClearClipboard();
            break;
        case 'o':
            board()->setText(QStringLiteral("from elsewhere"));
            break;
        case 'v':
            board()->setText(QStringLiteral("Tessarin vID File -v3.0\r\nrest of the file"));
            break;
        case 'e':
            board()->clear();
            break;
        }
    }
    QCOMPARE(keeper.CanClearClipboard(), available);
}

void TestClipboardKeeper::clearingTakesAnyText()
{
    CClipboardKeeper keeper;
    board()->setText(QStringLiteral("another program's"));
    // ClearClipboard empties the clipboard even when the text came from another program and
    // nothing was copied first.
    keeper.ClearClipboard();
    QVERIFY(text().isEmpty());
    QVERIFY(keeper.IsCleared());
}

void TestClipboardKeeper::timerSettings_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("interval");
    QTest::newRow("off") << false << 5 << false << 0;
    QTest::newRow("15 minutes") << true << 15 << true << 15 * 60000;
    QTest::newRow("1 minute") << true << 1 << true << 60000;
    QTest::newRow("no minutes") << true << 0 << false << 0;
    // The interval is minutes × 60000 ms and is capped where an int runs out. 35791 × 60000 =
    // 2,147,460,000 still fits, while 35792 minutes would pass 2,147,483,647, so 100000 minutes
    // becomes 35791.
    QTest::newRow("beyond what a timer counts") << true << 100000 << true << 35791 * 60000;
}

void TestClipboardKeeper::timerSettings()
{
    QFETCH(bool, enabled);
    QFETCH(int, minutes);
    QFETCH(bool, running);
    QFETCH(int, interval);
    CClipboardKeeper keeper;
    // A running 3-minute timer is set first, so each row shows that the second call replaces it.
    // "off" and 0 minutes must stop it.
    keeper.SetClipboardTimer(true, 3);
    keeper.SetClipboardTimer(enabled, minutes);
    QCOMPARE(keeper.IsTimerRunning(), running);
    if (running)
        QCOMPARE(keeper.TimerInterval(), interval);
}

void TestClipboardKeeper::timerTickClearsTextAnotherProgramCopied()
{
    CClipboardKeeper keeper;
    keeper.SetClipboardText(QStringLiteral("ours"));
    keeper.ClearClipboard();
    // This is after the helper's own clearing. The availability rule would not offer clearing
    // here, but the tick still clears this text.
    board()->setText(QStringLiteral("copied by another program"));
    keeper.SetClipboardTimer(true, 1);
    // The tick itself, without waiting a minute.
    auto* timer = keeper.findChild<QTimer*>(QStringLiteral("clipboardTimer"));
    QVERIFY(timer);
    // The timer is found by its object name and restarted with 1 ms so that the tick comes at
    // once. QTRY_VERIFY spins the event loop until the clipboard is empty.
    timer->start(1);
    QTRY_VERIFY(text().isEmpty());
}

QTEST_MAIN(TestClipboardKeeper)
#include "TestClipboardKeeper.moc"
