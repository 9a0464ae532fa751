#include "platform/MessageBoxes.h"

#include <QApplication>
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

private:
    // Presses Return in the message box as soon as it is up.
    static void PressReturnWhenShown()
    {
        QTimer::singleShot(50, [] {
            QWidget* box = QApplication::activeModalWidget();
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
    QTest::newRow("ok") << int(MessageButtons::Ok) << false << int(MessageAnswer::Ok);
    QTest::newRow("yes/no") << int(MessageButtons::YesNo) << false << int(MessageAnswer::Yes);
    QTest::newRow("yes/no, destructive") << int(MessageButtons::YesNo) << true << int(MessageAnswer::No);
}

void TestMessageBoxes::returnKeyAnswer()
{
    QFETCH(int, buttons);
    QFETCH(bool, noIsDefault);
    QFETCH(int, expected);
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
    sink->QueueAnswer(MessageAnswer::No);
    QCOMPARE(ShowMessage(nullptr, QStringLiteral("first"), MessageIcon::Question, {}, MessageButtons::YesNo),
             MessageAnswer::No);
    // An empty queue answers as a person accepting the box would.
    QCOMPARE(ShowMessage(nullptr, QStringLiteral("second"), MessageIcon::Question, {}, MessageButtons::YesNo),
             MessageAnswer::Yes);
    QCOMPARE(sink->Texts(), QStringList({ "first", "second" }));
    SetMessageSink(nullptr);
}

QTEST_MAIN(TestMessageBoxes)
#include "TestMessageBoxes.moc"
