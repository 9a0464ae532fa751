/*
 * Tests CEntryLimit, which attaches to a QLineEdit or QPlainTextEdit with a byte budget, and the
 * budgets EntryLimits takes from the safe's writer. Each data-driven case fills a box, then types,
 * pastes or sets more text, and compares the box's text and the count of Refused signals. Text is
 * measured in Windows-1252 bytes: an accented letter costs one byte, a character with no
 * Windows-1252 byte is refused whatever room is left, and in the note a line break costs two. A
 * refused change leaves the box's text, selection and cursor as they were.
 */
#include "storage/DBConnector.h"
#include "storage/StoredText.h"
#include "workspace/EntryLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// Types the text key by key as a keyboard would, characters beyond ASCII included.
void TypeText(QWidget* box, const QString& text)
{
    // Each character is sent as its own key click with Qt::Key_unknown and the character as the
    // event text, so the box sees one insertion per character, as from a keyboard.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// The entry limit of value boxes and the note: what the safe cannot store can
// be neither typed, pasted nor set, and the box keeps what it had.
class TestEntryLimit : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls each _data slot before its test slot to build the rows that the test then reads
    // with QFETCH.
    void fieldLimitFollowsTheSafe_data();
    void fieldLimitFollowsTheSafe();
    void lineEditTyping_data();
    void lineEditTyping();
    void lineEditPasteAndSetText_data();
    void lineEditPasteAndSetText();
    void noteTyping_data();
    void noteTyping();
    void notePasteAndSetText_data();
    void notePasteAndSetText();
};

void TestEntryLimit::fieldLimitFollowsTheSafe_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<int>("limit");
    // A TINYBLOB takes 255 bytes; under the cipher a text takes whole 16-byte blocks.
    QTest::newRow("plain safe") << false << 255;
    // The encrypted budget is the largest whole number of 16-byte blocks that fits in 255 bytes:
    // 15 × 16 = 240, while 16 blocks would need 256.
    QTest::newRow("encrypted safe") << true << 240;
}

void TestEntryLimit::fieldLimitFollowsTheSafe()
{
    QFETCH(bool, encrypted);
    QFETCH(int, limit);
    auto writer = CDBConnector::GetInstance()->GetWriter();
    // The writer comes from a shared instance, so its setting is saved and put back before any
    // QCOMPARE, because a failing QCOMPARE returns at once and would leave the changed setting for
    // later tests.
    const bool before = writer->IsEncrypted();
    writer->SetEncrypted(encrypted);
    const std::size_t bytes = EntryLimits::FieldBytes();
    writer->SetEncrypted(before);
    QCOMPARE(int(bytes), limit);
    // The note's budget is the same in both rows, so encryption does not change it.
    QCOMPARE(int(EntryLimits::NoteBytes()), int(StoredTextLimit::kLongTextBytes));
}

void TestEntryLimit::lineEditTyping_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("refused");
    // The limit is 5 bytes.
    QTest::newRow("fits") << "abc"
                          << "de"
                          << "abcde" << false;
    // The box already holds exactly 5 bytes, so one more byte is refused and the text stays as it
    // was.
    QTest::newRow("one byte over") << "abcde"
                                   << "f"
                                   << "abcde" << true;
    // "é" is two bytes in UTF-8 but one in Windows-1252: it still fits.
    QTest::newRow("accented fits as one byte")
        << "abcd" << QString::fromUtf8("é") << QString::fromUtf8("abcdé") << false;
    // abcdé already counts 4 + 1 = 5 bytes, so a second é would make 6 and is refused.
    QTest::newRow("accented one byte over")
        << QString::fromUtf8("abcdé") << QString::fromUtf8("é") << QString::fromUtf8("abcdé") << true;
    QTest::newRow("euro sign is Windows-1252")
        << "ab" << QString::fromUtf8("€") << QString::fromUtf8("ab€") << false;
    // Ω has no Windows-1252 byte, so it is refused even though only 2 of the 5 bytes are used.
    QTest::newRow("outside Windows-1252") << "ab" << QString::fromUtf8("Ω") << "ab" << true;
}

void TestEntryLimit::lineEditTyping()
{
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(bool, refused);
    QLineEdit box;
    CEntryLimit* limit = CEntryLimit::Attach(&box, 5);
    // Of must find the same object that Attach returned for this box.
    QCOMPARE(CEntryLimit::Of(&box), limit);
    box.setText(start);
    // The spy starts after the start text is set, so it counts only refusals caused by the typing.
    QSignalSpy refusals(limit, &CEntryLimit::Refused);
    // The cursor goes after the start text so that typed characters are appended, which is what
    // the expected column assumes.
    box.setCursorPosition(int(box.text().size()));
    TypeText(&box, typed);
    QCOMPARE(box.text(), expected);
    QCOMPARE(refusals.size(), refused ? 1 : 0);
}

void TestEntryLimit::lineEditPasteAndSetText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("too long") << "abcdef"
                              << "5";
    // The refusal message is expected to name the limit in the first row and the refused character
    // as a U+ code point in the second.
    QTest::newRow("outside Windows-1252") << QString::fromUtf8("ab✓") << "U+2713";
}

void TestEntryLimit::lineEditPasteAndSetText()
{
    QFETCH(QString, text);
    QFETCH(QString, messagePart);
    QLineEdit box;
    CEntryLimit* limit = CEntryLimit::Attach(&box, 5);
    box.setText(QStringLiteral("xy"));
    QSignalSpy refusals(limit, &CEntryLimit::Refused);

    QApplication::clipboard()->setText(text);
    // Moves the cursor to the end without selecting, so the paste inserts after xy and replaces
    // nothing.
    box.end(false);
    box.paste();
    QCOMPARE(box.text(), QStringLiteral("xy"));
    QCOMPARE(refusals.size(), 1);
    QVERIFY(refusals.at(0).at(0).toString().contains(messagePart));

    // setText goes through the limit as well, so it is the second refusal and the box keeps xy.
    box.setText(text);
    QCOMPARE(box.text(), QStringLiteral("xy"));
    QCOMPARE(refusals.size(), 2);
    // Undo after a refusal does not bring the refused text back.
    box.undo();
    // An empty result from Check means the text passes, so undo must not restore anything the
    // limit refused.
    QVERIFY(limit->Check(box.text()).isEmpty());
}

void TestEntryLimit::noteTyping_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("refused");
    // The limit is 6 bytes; a line break is stored as two.
    QTest::newRow("fits") << "ab"
                          << "cd"
                          << "abcd" << false;
    QTest::newRow("one byte over") << "abcdef"
                                   << "g"
                                   << "abcdef" << true;
    QTest::newRow("accented one byte over")
        << QString::fromUtf8("abcdeé") << QString::fromUtf8("é") << QString::fromUtf8("abcdeé") << true;
    // abcde plus a break is 5 + 2 = 7 bytes, one over 6, while abcd plus a break is 4 + 2 = 6 and
    // fits.
    QTest::newRow("line break counts two") << "abcde"
                                           << "\n"
                                           << "abcde" << true;
    QTest::newRow("line break fits") << "abcd"
                                     << "\n"
                                     << "abcd\n"
                                     << false;
    QTest::newRow("outside Windows-1252") << "ab" << QString::fromUtf8("Ω") << "ab" << true;
}

void TestEntryLimit::noteTyping()
{
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(bool, refused);
    QPlainTextEdit box;
    CEntryLimit* limit = CEntryLimit::Attach(&box, 6);
    box.setPlainText(start);
    box.moveCursor(QTextCursor::End);
    QSignalSpy refusals(limit, &CEntryLimit::Refused);
    // A line break is entered with the Return key, as a user would enter it; every other row types
    // its characters.
    if (typed == QLatin1String("\n"))
        QTest::keyClick(&box, Qt::Key_Return);
    else
        TypeText(&box, typed);
    // The note is read back through NoteText, and the expected text writes the break as \n.
    QCOMPARE(CEntryLimit::NoteText(box), expected);
    QCOMPARE(refusals.size(), refused ? 1 : 0);
    // The cursor must sit at the end of the kept text, so a refused key does not move it.
    QCOMPARE(box.textCursor().position(), int(expected.size()));
}

void TestEntryLimit::notePasteAndSetText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("too long") << "abcdefg"
                              << "6";
    // U+1F511 takes two UTF-16 units, and the message must name the whole code point rather than
    // either half.
    QTest::newRow("outside Windows-1252") << QString::fromUtf8("a\U0001F511") << "U+1F511";
}

void TestEntryLimit::notePasteAndSetText()
{
    QFETCH(QString, text);
    QFETCH(QString, messagePart);
    QPlainTextEdit box;
    CEntryLimit* limit = CEntryLimit::Attach(&box, 6);
    box.setPlainText(QStringLiteral("x\ny"));
    QSignalSpy refusals(limit, &CEntryLimit::Refused);

    // Pasting over a selection: the selection comes back as it was.
    QTextCursor cursor = box.textCursor();
    // The first character is selected so the paste would replace it; after the refusal the note
    // must still read x, break, y.
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
    QApplication::clipboard()->setText(text);
    box.paste();
    QCOMPARE(CEntryLimit::NoteText(box), QStringLiteral("x\ny"));
    QCOMPARE(refusals.size(), 1);
    QVERIFY(refusals.at(0).at(0).toString().contains(messagePart));

    // setPlainText replaces the whole note and is refused the same way, giving the second refusal.
    box.setPlainText(text);
    QCOMPARE(CEntryLimit::NoteText(box), QStringLiteral("x\ny"));
    QCOMPARE(refusals.size(), 2);

    // A no-break space is a Windows-1252 byte of its own and is kept as one.
    box.setPlainText(QString(QChar::Nbsp));
    // The note must hold QChar::Nbsp itself, neither refused nor turned into another character.
    QCOMPARE(CEntryLimit::NoteText(box), QString(QChar::Nbsp));
}

// QTEST_MAIN builds the QApplication that the widgets and the clipboard need.
QTEST_MAIN(TestEntryLimit)
#include "TestEntryLimit.moc"
