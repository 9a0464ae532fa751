/*
 * Qt unit tests for the exchange text format: the hex cipher that carries protected text, the
 * password check made on a file's opening lines, the writer's exact bytes, and the reader on
 * written, hand-written and randomly damaged texts. Most tests are data-driven: each _data slot
 * declares columns and adds rows, and QTest runs the slot of the same name once per row, which
 * takes its values with QFETCH. The helpers in the anonymous namespace build typical type and
 * record items and read every item of a text. They also turn items into hex-encoded descriptions,
 * so a failed comparison prints the differing bytes.
 */
#include "exchange/HexCipher.h"
#include "exchange/VidFile.h"

#include <QTest>
#include <random>
#include <string>
#include <vector>

// Registers the three enums with Qt's meta-type system; without this they could not be QTest
// column types or be taken with QFETCH.
Q_DECLARE_METATYPE(ExchangeFormat)
Q_DECLARE_METATYPE(VidPasswordCheck)
Q_DECLARE_METATYPE(VidOpenStatus)

using namespace std::string_literals;

namespace {

// Copies with an explicit length, so embedded zero bytes and high bytes survive; building from
// constData() alone would stop at the first zero byte.
std::string str(const QByteArray& a)
{
    return std::string(a.constData(), static_cast<std::size_t>(a.size()));
}

// Calls Next until it returns false, reusing one CVidItem; push_back copies it each time, so the
// vector holds one snapshot per item. An empty password means the text is read as unprotected.
std::vector<CVidItem> readAll(std::string_view text, ExchangeFormat format, std::string_view password = {})
{
    CVidReader reader(text, format, password);
    std::vector<CVidItem> items;
    CVidItem item;
    while (reader.Next(item))
        items.push_back(item);
    return items;
}

// Pads or cuts the texts to 11 entries, the count a written type line holds (two texts plus nine
// empty fields in writtenLines). This lets a built item compare equal with what the reader yields
// in roundTrip.
CVidItem typeItem(uint32_t icon, std::vector<std::string> texts, uint16_t mask)
{
    CVidItem item;
    item.kind = VidItemKind::Type;
    item.icon = icon;
    item.texts = std::move(texts);
    item.texts.resize(11);
    item.mask = mask;
    return item;
}

// Pads or cuts the fields to 10, the count a 3.0 record line carries before its mask. It also
// fills ten labels and a group, so every part of the record line is written.
CVidItem recordItem(uint32_t icon, std::vector<std::string> fields, uint16_t mask, std::string note,
                    std::string group = "Shared")
{
    CVidItem item;
    item.kind = VidItemKind::Record;
    item.icon = icon;
    item.texts = std::move(fields);
    item.texts.resize(10);
    item.mask = mask;
    // Gives labels "Label 1" to "Label 10", matching the ten label values expected in
    // writtenLines.
    for (int i = 1; i <= 10; ++i)
        item.labels.push_back("Label " + std::to_string(i));
    item.groupName = std::move(group);
    item.note = std::move(note);
    return item;
}

// Bytes 1 to 255 in ascending order; byte zero is left out.
std::string everyByte()
{
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

// One-line summary for failure messages: "T" for a type, "F" otherwise, and mask -1 when absent.
// Texts and note are hex-encoded, so control and high bytes print readably; the attachment triple
// is joined with "|".
QString describe(const CVidItem& item)
{
    QString out = item.kind == VidItemKind::Type ? "T" : "F";
    out += QString(" icon %1 mask %2 texts [").arg(item.icon).arg(item.mask ? int(*item.mask) : -1);
    for (const std::string& t : item.texts)
        out += QString::fromLatin1(QByteArray::fromStdString(t).toHex()) + ",";
    out += "] labels " + QString::number(item.labels.size()) + " group "
        + QString::fromLatin1(item.groupName.c_str()) + " note "
        + QString::fromLatin1(QByteArray::fromStdString(item.note).toHex()) + " att "
        + QString::fromLatin1((item.attachmentName + "|" + item.attachmentKey + "|" + item.attachmentStem).c_str());
    return out;
}

// Checks the sizes first, then compares descriptions only for pairs that differ, so a failure
// shows both items in full. QCOMPARE returns only from this helper; QTest still records the
// failure for the running test.
void compareItems(const std::vector<CVidItem>& got, const std::vector<CVidItem>& expected)
{
    QCOMPARE(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (!(got[i] == expected[i]))
            QCOMPARE(describe(got[i]), describe(expected[i]));
    }
}

} // namespace

class TestVidFile : public QObject
{
    Q_OBJECT

private slots:
    // Expected hex digits are 16 per 8-byte block, with one block more than the full blocks of
    // text. For example, 7 bytes give 0+1 blocks = 16 digits, 8 bytes give 1+1 = 32, and 4095
    // gives 511+1 = 512 blocks = 8192. 5000 bytes are first cut to 4095, so they also give 8192.
    void hexCipherLength_data()
    {
        QTest::addColumn<int>("textLength");
        QTest::addColumn<int>("digits");
        QTest::newRow("empty") << 0 << 16;
        QTest::newRow("7 bytes") << 7 << 16;
        QTest::newRow("8 bytes") << 8 << 32;
        QTest::newRow("15 bytes") << 15 << 32;
        QTest::newRow("4095 bytes") << 4095 << 8192;
        QTest::newRow("cut at 4095") << 5000 << 8192;
    }

    // Besides the length, checks that only upper-case hex digits are written and that decrypting
    // returns the text cut to its first 4095 bytes.
    void hexCipherLength()
    {
        QFETCH(int, textLength);
        QFETCH(int, digits);
        const CBlowfish cipher("password");
        const std::string text(static_cast<std::size_t>(textLength), 'x');
        const std::string hex = EncryptHexText(cipher, text);
        QCOMPARE(int(hex.size()), digits);
        QVERIFY(hex.find_first_not_of("0123456789ABCDEF") == std::string::npos);
        QCOMPARE(DecryptHexText(cipher, hex), text.substr(0, 4095));
    }

    // The ciphertexts are made with the same "key" cipher used in hexCipherReading. "hello" takes
    // one block (16 digits) and "abcdefgh" two (32 digits), following the rule shown in
    // hexCipherLength_data.
    void hexCipherReading_data()
    {
        QTest::addColumn<QByteArray>("digits");
        QTest::addColumn<QByteArray>("expected");

        const CBlowfish cipher("key");
        const QByteArray hello = QByteArray::fromStdString(EncryptHexText(cipher, "hello"));
        const QByteArray two = QByteArray::fromStdString(EncryptHexText(cipher, "abcdefgh"));
        QTest::newRow("whole") << hello << QByteArray("hello");
        QTest::newRow("lower-case digits are no digits") << hello.toLower() << QByteArray();
        // "G" is no hex digit, so reading stops after the first copy and the second is never
        // decoded.
        QTest::newRow("run ends at the first other character") << (hello + "G" + hello) << QByteArray("hello");
        // Fourteen digits fall short of one 16-digit block, so nothing is decoded.
        QTest::newRow("partial block ignored") << hello.left(14) << QByteArray();
        QTest::newRow("lone last digit ignored") << (hello + "A") << QByteArray("hello");
        // The first 16 of the 32 digits decode to the whole text even though the block that
        // follows the text is missing.
        QTest::newRow("first of two blocks, no terminator") << two.left(16) << QByteArray("abcdefgh");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void hexCipherReading()
    {
        QFETCH(QByteArray, digits);
        QFETCH(QByteArray, expected);
        const CBlowfish cipher("key");
        QCOMPARE(QByteArray::fromStdString(DecryptHexText(cipher, str(digits))), expected);
    }

    // Files come from CVidWriter with no items: the protected one has a "T," protection line, the
    // plain one an "F" line. The hasPassword column expects VidHasPassword to follow the T or F of
    // the second line even where CheckVidPassword gives NotVid, as in the two rows without a
    // usable header.
    void checkPassword_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<VidPasswordCheck>("expected");
        QTest::addColumn<bool>("hasPassword");

        const QByteArray prot = QByteArray::fromStdString(CVidWriter(ExchangeFormat::Vid3, "secret").Text());
        const QByteArray plain = QByteArray::fromStdString(CVidWriter(ExchangeFormat::Vid3, "").Text());
        QTest::newRow("right password") << prot << QByteArray("secret") << VidPasswordCheck::Accepted << true;
        QTest::newRow("wrong password") << prot << QByteArray("Secret") << VidPasswordCheck::Refused << true;
        QTest::newRow("no password given") << prot << QByteArray() << VidPasswordCheck::Refused << true;
        QTest::newRow("unprotected") << plain << QByteArray("any") << VidPasswordCheck::Accepted << false;
        QTest::newRow("no vid header") << QByteArray("Name,Login\r\nT,0123\r\n") << QByteArray("x")
                                       << VidPasswordCheck::NotVid << true;
        QTest::newRow("future version") << QByteArray("Tessarin vID File -v9.0\r\nF\r\n") << QByteArray()
                                        << VidPasswordCheck::NotVid << false;
        // Keeps "T," and 38 of the 80 digits, fewer than the full protection line, so even the
        // right password is refused.
        QTest::newRow("protection line cut short")
            << prot.left(prot.indexOf("T,") + 40) << QByteArray("secret") << VidPasswordCheck::Refused << true;
        // Lower-cases the whole file, then restores the header and the "T," flag, so that only the
        // cipher digits differ in case.
        QTest::newRow("lower-case cipher digits")
            << prot.toLower().replace("tessarin vid file -v3.0", "Tessarin vID File -v3.0").replace("t,", "T,")
            << QByteArray("secret") << VidPasswordCheck::Refused << true;
        QTest::newRow("header only") << QByteArray("Tessarin vID File -v2.0") << QByteArray()
                                     << VidPasswordCheck::Accepted << false;
    }

    // Checks both the full password check and the cheaper test for protection on the same text.
    void checkPassword()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, password);
        QFETCH(VidPasswordCheck, expected);
        QFETCH(bool, hasPassword);
        QCOMPARE(CheckVidPassword(str(file), str(password)), expected);
        QCOMPARE(VidHasPassword(str(file)), hasPassword);
    }

    // The size is the 23-character header and its CR LF (25), then "T," (2), 80 upper-case hex
    // digits (five 16-digit blocks) and a final CR LF (2).
    void protectedHeader()
    {
        const std::string text = CVidWriter(ExchangeFormat::Vid3, "pw").Text();
        QVERIFY(text.starts_with("Tessarin vID File -v3.0\r\nT,"));
        QCOMPARE(text.size(), std::size_t(25 + 2 + 80 + 2));
        QCOMPARE(CVidWriter(ExchangeFormat::Vid4, "").Text(), "Tessarin vID File -v4.0\r\nF\r\n"s);
    }

    // The written lines, byte for byte, of an unprotected file.
    void writtenLines()
    {
        // Expected: fields with commas or quotes are quoted and inner quotes doubled, and the type
        // line ends with a comma after the mask. The record line runs fields, mask, ten labels,
        // group and note, and the note's CR LF is written as a single \x0b.
        CVidWriter writer(ExchangeFormat::Vid3, "");
        writer.WriteItem(typeItem(5, { "Web, \"site\"", "User" }, 2));
        CVidItem record = recordItem(7, { "a", "b" }, 2, "line 1\r\nline 2", "G");
        writer.WriteItem(record);
        QCOMPARE(writer.Text(),
                 "Tessarin vID File -v3.0\r\nF\r\n"
                 "T,5,\"Web, \"\"site\"\"\",User,,,,,,,,,,2,\r\n"
                 "F,7,a,b,,,,,,,,,2,Label 1,Label 2,Label 3,Label 4,Label 5,Label 6,Label 7,Label 8,Label 9,"
                 "Label 10,G,line 1\x0bline 2\r\n"s);

        // Version 4.0 puts the attachment name, key and stem between the ten fields and the mask,
        // quoting the key because it holds a comma.
        CVidWriter four(ExchangeFormat::Vid4, "");
        record.attachmentName = "a.txt";
        record.attachmentKey = "Key,1";
        record.attachmentStem = "00010AFF12345678";
        four.WriteItem(record);
        QVERIFY(four.Text().find("F,7,a,b,,,,,,,,,a.txt,\"Key,1\",00010AFF12345678,2,Label 1,")
                != std::string::npos);
    }

    // Passwords with a comma and quotes, high bytes, and 32 characters check that any password
    // bytes survive the protection line.
    void roundTrip_data()
    {
        QTest::addColumn<ExchangeFormat>("version");
        QTest::addColumn<QByteArray>("password");

        QTest::newRow("3.0 plain") << ExchangeFormat::Vid3 << QByteArray();
        QTest::newRow("3.0 protected") << ExchangeFormat::Vid3 << QByteArray("Pa55, \"word\"");
        QTest::newRow("3.0 protected high bytes") << ExchangeFormat::Vid3 << QByteArray("\xe9t\xe9\xff");
        QTest::newRow("4.0 plain") << ExchangeFormat::Vid4 << QByteArray();
        QTest::newRow("4.0 protected 32 characters") << ExchangeFormat::Vid4 << QByteArray(32, 'p');
    }

    void roundTrip()
    {
        QFETCH(ExchangeFormat, version);
        QFETCH(QByteArray, password);
        const bool isProtected = !password.isEmpty();

        std::vector<CVidItem> items;
        // A comma plus quotes in a type text and a mask using ten bits (0x3FF) must come back
        // unchanged.
        items.push_back(typeItem(64, { "Web Site", "URL", "User", "", "Date, \"Mod\"" }, 0x3FF));
        // Leading and trailing blanks, an empty field and a comma inside a date must all be kept
        // exactly.
        items.push_back(recordItem(0, { "a,b", "\"quoted\"", " lead", "tail ", "", "6", "7", "8", "9", "May 01, 2025" },
                                   5, "first\r\nsecond\r\n\r\nlast"));
        // Line breaks come back as CR LF in the escaped form; every other byte as it was.
        std::string bytes = everyByte();
        // Only the plain form needs this: there a lone CR, LF or \x0b would not come back as it
        // was, while the protected form returns every byte of everyByte unchanged.
        if (!isProtected)
            std::erase_if(bytes, [](char c) { return c == '\r' || c == '\n' || c == '\x0b'; });
        // Puts nonzero bytes in a field, the note and the group; the second field starts at the
        // 101st byte.
        items.push_back(recordItem(31, { bytes, bytes.substr(100) }, 0, bytes, bytes));
        items.push_back(typeItem(1, { "Other" }, 0));
        items.push_back(recordItem(12, {}, 0, "", ""));
        CVidItem withAttachment = recordItem(3, { "x" }, 1, "n");
        // Only 4.0 lines carry the attachment triple, so in a 3.0 round trip these values would be
        // lost and the comparison would fail.
        if (version == ExchangeFormat::Vid4) {
            withAttachment.attachmentName = "photo, 1.png";
            withAttachment.attachmentKey = "aB3$eF6&hI9*kL2@";
            withAttachment.attachmentStem = "00010AFF12345678";
        }
        items.push_back(withAttachment);

        CVidWriter writer(version, str(password));
        for (const CVidItem& item : items)
            writer.WriteItem(item);
        const std::string text = writer.Text();
        // The written header must be recognised as the version it was written with, and the
        // writer's own password must pass the check before reading.
        QCOMPARE(DetectFormat(text), version);
        QCOMPARE(CheckVidPassword(text, str(password)), VidPasswordCheck::Accepted);

        CVidReader reader(text, version, str(password));
        QCOMPARE(reader.Status(), VidOpenStatus::Ok);
        QCOMPARE(reader.IsProtected(), isProtected);
        std::vector<CVidItem> read;
        CVidItem item;
        while (reader.Next(item))
            read.push_back(item);
        compareItems(read, items);
    }

    // A wrong or missing password opens nothing and yields no item at all.
    void wrongPasswordDecodesNothing_data()
    {
        // The "longer" row has the right password plus one character, so the check must compare
        // the whole password, not a prefix of it.
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<VidOpenStatus>("status");
        QTest::newRow("wrong") << QByteArray("secreT") << VidOpenStatus::WrongPassword;
        QTest::newRow("longer") << QByteArray("secret!") << VidOpenStatus::WrongPassword;
        QTest::newRow("none") << QByteArray() << VidOpenStatus::PasswordNeeded;
    }

    // The file is protected with "secret" and holds one type and one record, neither of which may
    // be returned.
    void wrongPasswordDecodesNothing()
    {
        QFETCH(QByteArray, password);
        QFETCH(VidOpenStatus, status);
        CVidWriter writer(ExchangeFormat::Vid3, "secret");
        writer.WriteItem(typeItem(31, { "T" }, 0));
        writer.WriteItem(recordItem(31, { "f" }, 0, "n"));
        CVidReader reader(writer.Text(), ExchangeFormat::Vid3, str(password));
        QCOMPARE(reader.Status(), status);
        CVidItem item;
        QVERIFY(!reader.Next(item));
        // Next must leave the item untouched when it yields nothing, so its texts stay empty.
        QVERIFY(item.texts.empty());
    }

    // The text is a valid 3.0 file; the status comes from the format passed to the reader, not
    // from the header in the text.
    void openStatus_data()
    {
        QTest::addColumn<ExchangeFormat>("format");
        QTest::addColumn<VidOpenStatus>("status");
        QTest::newRow("future") << ExchangeFormat::FutureVid << VidOpenStatus::FutureVersion;
        QTest::newRow("csv") << ExchangeFormat::CsvExport << VidOpenStatus::NotVid;
        QTest::newRow("not text") << ExchangeFormat::NotText << VidOpenStatus::NotVid;
    }

    void openStatus()
    {
        QFETCH(ExchangeFormat, format);
        QFETCH(VidOpenStatus, status);
        CVidReader reader("Tessarin vID File -v3.0\r\nF\r\nF,31,a\r\n", format);
        QCOMPARE(reader.Status(), status);
        CVidItem item;
        QVERIFY(!reader.Next(item));
    }

    // Hand-written files of the older versions and lines of unusual shape, read
    // into the expected items.
    void readLines_data()
    {
        // Each row gives a file, the version to read it as, and one description per expected item
        // in the format that readLines builds.
        QTest::addColumn<ExchangeFormat>("version");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<QByteArray>>("expected"); // one description per item

        using L = QList<QByteArray>;
        // In 1.0 a type line has seven texts and no mask, and a record line has six fields
        // followed by the note. The \x0b in the note comes back as CR LF, and a quoted field loses
        // its quotes.
        QTest::newRow("1.0")
            << ExchangeFormat::Vid1
            << QByteArray("Tessarin vID File -v1.0\r\nF\r\n"
                          "T,12,Bank,Account,PIN,Branch,Phone,Web,Other\r\n"
                          "F,12,1234,9999,Main St,555,\"bank.example, inc\",x,Note\x0bline 2\r\n")
            << L { "T icon 12 mask - texts [Bank|Account|PIN|Branch|Phone|Web|Other] labels [] group  note  att ||",
                   "F icon 12 mask - texts [1234|9999|Main St|555|bank.example, inc|x] labels [] group  note Note\r\nline 2 att ||" };
        // In 2.0, lines may end in LF alone. A type line adds a mask after seven texts; a record
        // line has six fields, a mask, six labels, a group and the note.
        QTest::newRow("2.0")
            << ExchangeFormat::Vid2
            << QByteArray("Tessarin vID File -v2.0\nF\n"
                          "T,3,Mail,Address,Password,Server,Port,Web,Other,2,\n"
                          "F,3,me@x,pw,imap,993,w,o,2,Address,Password,Server,Port,Web,Other,Home,the note\n")
            << L { "T icon 3 mask 2 texts [Mail|Address|Password|Server|Port|Web|Other] labels [] group  note  att ||",
                   "F icon 3 mask 2 texts [me@x|pw|imap|993|w|o] labels [Address|Password|Server|Port|Web|Other] "
                   "group Home note the note att ||" };
        // A one-text type line followed by a mask is taken as a short form with mask 0, while the
        // record line after it has no mask.
        QTest::newRow("unfiled short type line of other clients")
            << ExchangeFormat::Vid3
            << QByteArray("Tessarin vID File -v3.0\r\nF\r\nT,31,Unfiled,0,\r\nF,31,a\r\n")
            << L { "T icon 31 mask 0 texts [Unfiled] labels [] group  note  att ||",
                   "F icon 31 mask - texts [a] labels [] group  note  att ||" };
        // Here the last value is text, not a number, so all three are texts and no mask is read.
        QTest::newRow("type line ended early is no short form")
            << ExchangeFormat::Vid3 << QByteArray("Tessarin vID File -v3.0\r\nF\r\nT,31,Web,URL,User\r\n")
            << L { "T icon 31 mask - texts [Web|URL|User] labels [] group  note  att ||" };
        // Blank lines and a lone CR produce no item, and the last line is read without a line end.
        QTest::newRow("empty lines and lone CR between items")
            << ExchangeFormat::Vid3 << QByteArray("Tessarin vID File -v3.0\r\nF\r\n\r\n\r\nF,1,a\r\r\n\nF,2,b")
            << L { "F icon 1 mask - texts [a] labels [] group  note  att ||",
                   "F icon 2 mask - texts [b] labels [] group  note  att ||" };
        QTest::newRow("record line ends in the labels")
            << ExchangeFormat::Vid3
            << QByteArray("Tessarin vID File -v3.0\r\nF\r\nF,4,1,2,3,4,5,6,7,8,9,10,1,L1,L2\r\n")
            << L { "F icon 4 mask 1 texts [1|2|3|4|5|6|7|8|9|10] labels [L1|L2] group  note  att ||" };
        QTest::newRow("4.0 line ends in the attachment triple")
            << ExchangeFormat::Vid4
            << QByteArray("Tessarin vID File -v4.0\r\nF\r\nF,4,1,2,3,4,5,6,7,8,9,10,name.txt\r\n")
            << L { "F icon 4 mask - texts [1|2|3|4|5|6|7|8|9|10] labels [] group  note  att name.txt||" };
        QTest::newRow("flag only and garbage icon")
            << ExchangeFormat::Vid3 << QByteArray("Tessarin vID File -v3.0\r\nF\r\nT\r\nF,abc,x\r\n")
            << L { "T icon 0 mask - texts [] labels [] group  note  att ||",
                   "F icon 0 mask - texts [x] labels [] group  note  att ||" };
        // Numbers too large for 16 bits are clamped to 65535, e.g. the 20-digit icon and the
        // 11-digit mask both become 65535.
        QTest::newRow("huge numbers saturate")
            << ExchangeFormat::Vid3
            << QByteArray("Tessarin vID File -v3.0\r\nF\r\nT,99999999999999999999,N,,,,,,,,,,,77777777777,\r\n")
            << L { "T icon 65535 mask 65535 texts [N||||||||||] labels [] group  note  att ||" };
        // With no header line the first line is already an item.
        QTest::newRow("file without header starts with its items")
            << ExchangeFormat::Vid3 << QByteArray("F,5,x\r\n")
            << L { "F icon 5 mask - texts [x] labels [] group  note  att ||" };
        // The header is skipped although its version differs from the one the text is read as.
        QTest::newRow("header of another version is skipped too")
            << ExchangeFormat::Vid2 << QByteArray("Tessarin vID File -v3.0\r\nF\r\nF,5,x\r\n")
            << L { "F icon 5 mask - texts [x] labels [] group  note  att ||" };
        // An unclosed quote runs to the end of the text, taking the CR LF and the following line
        // into one field.
        QTest::newRow("unclosed quote takes the rest")
            << ExchangeFormat::Vid3 << QByteArray("Tessarin vID File -v3.0\r\nF\r\nF,5,\"x,\r\nF,6,y")
            << L { "F icon 5 mask - texts [x,\r\nF,6,y] labels [] group  note  att ||" };
        // Values past the 1.0 note are dropped, and the next line is still read as its own item.
        QTest::newRow("extra values are skipped with their line")
            << ExchangeFormat::Vid1
            << QByteArray("Tessarin vID File -v1.0\r\nF\r\nF,5,1,2,3,4,5,6,note,more,more\r\nF,6,z\r\n")
            << L { "F icon 5 mask - texts [1|2|3|4|5|6] labels [] group  note note att ||",
                   "F icon 6 mask - texts [z] labels [] group  note  att ||" };
        QTest::newRow("empty file") << ExchangeFormat::Vid3 << QByteArray() << L {};
        QTest::newRow("header and protection only")
            << ExchangeFormat::Vid3 << QByteArray("Tessarin vID File -v3.0\r\nF") << L {};
    }

    // Builds each description from the raw bytes, not hex, joining texts and labels with "|" and
    // writing "-" when no mask was read.
    void readLines()
    {
        QFETCH(ExchangeFormat, version);
        QFETCH(QByteArray, file);
        QFETCH(QList<QByteArray>, expected);
        QList<QByteArray> got;
        for (const CVidItem& item : readAll(str(file), version)) {
            QByteArray line = item.kind == VidItemKind::Type ? "T" : "F";
            line += " icon " + QByteArray::number(item.icon) + " mask "
                + (item.mask ? QByteArray::number(*item.mask) : QByteArray("-")) + " texts [";
            for (std::size_t i = 0; i < item.texts.size(); ++i)
                line += (i ? "|" : "") + QByteArray::fromStdString(item.texts[i]);
            line += "] labels [";
            for (std::size_t i = 0; i < item.labels.size(); ++i)
                line += (i ? "|" : "") + QByteArray::fromStdString(item.labels[i]);
            line += "] group " + QByteArray::fromStdString(item.groupName) + " note "
                + QByteArray::fromStdString(item.note) + " att "
                + QByteArray::fromStdString(item.attachmentName + "|" + item.attachmentKey + "|"
                                            + item.attachmentStem);
            got.append(line);
        }
        QCOMPARE(got, expected);
    }

    // The expected result is ten fields, followed by the note as an eleventh entry when there is
    // one. 1.0 and 2.0 give six fields padded with four empty ones, plus the note; the 2.0 labels
    // and group are not included.
    void normalisedRecordTexts_data()
    {
        QTest::addColumn<ExchangeFormat>("version");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QList<QByteArray>>("texts");

        using L = QList<QByteArray>;
        QTest::newRow("1.0") << ExchangeFormat::Vid1 << QByteArray("F,1,a,b,c,d,e,f,the note")
                             << L { "a", "b", "c", "d", "e", "f", "", "", "", "", "the note" };
        QTest::newRow("2.0 keeps the note, fields 7-10 empty")
            << ExchangeFormat::Vid2 << QByteArray("F,1,a,b,c,d,e,f,0,l1,l2,l3,l4,l5,l6,G,the note")
            << L { "a", "b", "c", "d", "e", "f", "", "", "", "", "the note" };
        // With no note after the mask, exactly ten entries come back.
        QTest::newRow("3.0 without note") << ExchangeFormat::Vid3 << QByteArray("F,1,1,2,3,4,5,6,7,8,9,10,0")
                                          << L { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" };
        // A record with one field is padded to ten entries.
        QTest::newRow("short line") << ExchangeFormat::Vid3 << QByteArray("F,1,a")
                                    << L { "a", "", "", "", "", "", "", "", "", "" };
    }

    void normalisedRecordTexts()
    {
        QFETCH(ExchangeFormat, version);
        QFETCH(QByteArray, line);
        QFETCH(QList<QByteArray>, texts);
        // Each one-line text has no header and is read as one item of the given version.
        const std::vector<CVidItem> items = readAll(str(line), version);
        QCOMPARE(items.size(), std::size_t(1));
        QList<QByteArray> got;
        for (const std::string& text : NormalisedRecordTexts(items[0]))
            got.append(QByteArray::fromStdString(text));
        QCOMPARE(got, texts);
    }

    // Random bytes and random damage to a valid file: the reader must come to
    // the end without reading outside the text (the sanitizers watch) and
    // without yielding more items than the text has lines.
    void survivesDamagedFiles()
    {
        // The protected 4.0 text holds every nonzero byte in its records; the plain 3.0 text holds
        // quotes, commas and note line breaks.
        CVidWriter writer(ExchangeFormat::Vid4, "pw");
        writer.WriteItem(typeItem(3, { "Type", "L1" }, 1));
        for (int i = 0; i < 20; ++i)
            writer.WriteItem(recordItem(3, { "field", everyByte() }, 1, "note\r\nx"));
        const std::string valid = writer.Text();
        CVidWriter plainWriter(ExchangeFormat::Vid3, "");
        plainWriter.WriteItem(typeItem(3, { "Type", "L1" }, 1));
        for (int i = 0; i < 20; ++i)
            plainWriter.WriteItem(recordItem(3, { "a,\"b\"", "c" }, 1, "note\r\nx"));
        const std::string plain = plainWriter.Text();

        // A fixed seed makes the 1000 rounds the same on every run, so a failure can be repeated.
        std::mt19937 engine(4711);
        const std::vector<ExchangeFormat> versions { ExchangeFormat::Vid1, ExchangeFormat::Vid2, ExchangeFormat::Vid3,
                                                     ExchangeFormat::Vid4 };
        for (int round = 0; round < 1000; ++round) {
            // Every third round starts from the protected text, the others from the plain one.
            std::string text = round % 3 == 0 ? valid : plain;
            // Every fifth round replaces the text with up to 299 characters drawn from 25 that
            // matter to the format: flags, comma, quote, line ends, hex digits, \x0b, blank and
            // tab.
            if (round % 5 == 0) {
                text.resize(engine() % 300);
                for (char& c : text)
                    c = "TF,\"\r\n0123456789ABCDEF\x0b \t"[engine() % 25];
            } else {
                // Otherwise 1 to 8 random bytes are overwritten, then the text is cut to a random
                // length from 0 to its full size.
                for (int damage = 0; damage < 1 + round % 8; ++damage)
                    text[engine() % text.size()] = static_cast<char>(engine());
                text.resize(engine() % (text.size() + 1));
            }
            // A loose upper bound: CR and LF are counted separately, so a CR LF counts twice, and
            // one is added for a last line with no line end.
            const std::size_t lines = std::count(text.begin(), text.end(), '\n')
                + std::count(text.begin(), text.end(), '\r') + 1;
            // The read version cycles through all four, and every other round supplies the
            // password.
            const std::vector<CVidItem> items = readAll(text, versions[round % 4], round % 2 ? "pw" : "");
            QVERIFY(items.size() <= lines);
        }
    }
};

// Generates main without creating an application object.
QTEST_APPLESS_MAIN(TestVidFile)
#include "TestVidFile.moc"
