/*
 * Exercises the message-box layer in two ways. With no sink installed, a real QMessageBox comes up
 * and is answered by simulated key presses. With a RecordingMessageSink, requests are recorded and
 * answered from a queue. When a real box is used, a timer is started before ShowMessage, because
 * the box is modal and the timer must fire inside its loop to answer it. The tests check which
 * answer Return gives for each button set, that text and details are shown as plain text in a box
 * wide enough for its caption, and that refusal texts get a warning icon. Every test ends with no
 * sink installed.
 */
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The real message boxes (no sink installed): which button a person gets by
// pressing Return, and what closing the box answers.
class TestMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void returnKeyAnswer_data();
    void returnKeyAnswer();
    void recordingSinkAnswersFromItsQueue();
    void boxShowsPlainTextUnderItsWholeCaption();
    void refusalsAreWarnings_data();
    void refusalsAreWarnings();

private:
    // Presses Return in the message box as soon as it is up.
    static void PressReturnWhenShown()
    {
        // The 50 ms delay lets the box open first; this must be set up before ShowMessage is
        // called, because the answer is given from inside the box's modal loop.
        QTimer::singleShot(50, [] {
            QWidget* box = QApplication::activeModalWidget();
            // Checks that the active modal widget really is a message box before pressing Return
            // in it.
            QVERIFY(qobject_cast<QMessageBox*>(box));
            QTest::keyClick(box, Qt::Key_Return);
        });
    }
};

void TestMessageBoxes::returnKeyAnswer_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("noIsDefault");
    QTest::addColumn<int>("expected");
    // Return picks the default button: Ok when Ok is the only button, Yes for a yes/no box, and No
    // once noIsDefault is set for a destructive question.
    QTest::newRow("ok") << int(MessageButtons::Ok) << false << int(MessageAnswer::Ok);
    QTest::newRow("yes/no") << int(MessageButtons::YesNo) << false << int(MessageAnswer::Yes);
    QTest::newRow("yes/no, destructive") << int(MessageButtons::YesNo) << true << int(MessageAnswer::No);
}

void TestMessageBoxes::returnKeyAnswer()
{
    QFETCH(int, buttons);
    QFETCH(bool, noIsDefault);
    QFETCH(int, expected);
    // With no sink, the request goes to a real box rather than being recorded.
    SetMessageSink(nullptr);
    MessageRequest request;
    request.text = QStringLiteral("Are you really sure you want to delete the selected item(s)?");
    request.icon = MessageIcon::Question;
    request.buttons = MessageButtons(buttons);
    request.noIsDefault = noIsDefault;
    PressReturnWhenShown();
    QCOMPARE(int(ShowMessage(request)), expected);
}

void TestMessageBoxes::recordingSinkAnswersFromItsQueue()
{
    auto sink = std::make_shared<RecordingMessageSink>();
    SetMessageSink(sink);
    // One queued answer: the first question gets No, and the second finds the queue empty.
    sink->QueueAnswer(MessageAnswer::No);
    QCOMPARE(ShowMessage(nullptr, QStringLiteral("first"), MessageIcon::Question, {}, MessageButtons::YesNo),
             MessageAnswer::No);
    // An empty queue answers as a person accepting the box would.
    QCOMPARE(ShowMessage(nullptr, QStringLiteral("second"), MessageIcon::Question, {}, MessageButtons::YesNo),
             MessageAnswer::Yes);
    // The sink keeps every text in the order asked, whether it was answered from the queue or not.
    QCOMPARE(sink->Texts(), QStringList({ "first", "second" }));
    SetMessageSink(nullptr);
}

void TestMessageBoxes::boxShowsPlainTextUnderItsWholeCaption()
{
    SetMessageSink(nullptr);
    MessageRequest request;
    // Names read from the safe may hold anything, markup included.
    request.text = QStringLiteral("Delete <b>Bank</b> <img src=\"file:///etc/hostname\">?");
    request.details = QStringLiteral("<a href=\"https://example.org\">group</a>");
    request.caption = QStringLiteral("A caption that is much longer than the short text under it");
    request.icon = MessageIcon::Warning;
    Qt::TextFormat textFormat = Qt::AutoText;
    Qt::TextFormat detailsFormat = Qt::AutoText;
    QString detailsShown;
    int boxWidth = 0;
    // The timer polls every 10 ms rather than firing once, because the box's look is read only
    // once it is visible. The timer stops itself at that point, so Return is pressed only once.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        textFormat = box->textFormat();
        // The details sit in the box's informative label, found by the object name Qt gives it. If
        // the label is missing, detailsFormat stays AutoText and the comparison below fails.
        if (auto* details = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            detailsFormat = details->textFormat();
            detailsShown = details->text();
        }
        boxWidth = box->width();
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start();
    QCOMPARE(ShowMessage(request), MessageAnswer::Ok);
    QCOMPARE(textFormat, Qt::PlainText);
    QCOMPARE(detailsFormat, Qt::PlainText);
    // The label's text must equal the request unchanged, so nothing was escaped or stripped on the
    // way.
    QCOMPARE(detailsShown, request.details);
    // The caption and, beside it, the window frame's own buttons.
    const int captionWidth
        = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(request.caption);
    // With a caption 300 pixels wide, for example, the box must be at least 400 wide; the failure
    // message prints both widths.
    QVERIFY2(boxWidth >= captionWidth + 100,
             qPrintable(QStringLiteral("box %1, caption %2").arg(boxWidth).arg(captionWidth)));
}

void TestMessageBoxes::refusalsAreWarnings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("shown");
    // Both refusal rows start with "You don't have privilege" and are expected as warnings
    // whatever icon was given, even none. The other texts keep the icon they were given, including
    // none.
    QTest::newRow("refusal without icon") << "You don't have privilege to delete record."
                                          << int(MessageIcon::None) << int(MessageIcon::Warning);
    QTest::newRow("refusal with another icon") << "You don't have privilege to change password."
                                               << int(MessageIcon::Error) << int(MessageIcon::Warning);
    QTest::newRow("other text") << "Invalid Master Password." << int(MessageIcon::Error)
                                << int(MessageIcon::Error);
    QTest::newRow("plain question") << "Do you want to import the file a.csv?" << int(MessageIcon::None)
                                    << int(MessageIcon::None);
}

void TestMessageBoxes::refusalsAreWarnings()
{
    QFETCH(QString, text);
    QFETCH(int, given);
    QFETCH(int, shown);
    auto sink = std::make_shared<RecordingMessageSink>();
    SetMessageSink(sink);
    ShowMessage(nullptr, text, MessageIcon(given));
    SetMessageSink(nullptr);
    // Only the last request is read, which is the one this row's ShowMessage recorded.
    QCOMPARE(int(sink->Requests().back().icon), shown);
}

QTEST_MAIN(TestMessageBoxes)
#include "TestMessageBoxes.moc"
