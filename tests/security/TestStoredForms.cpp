/*
 * Pins the byte forms the program stores: field texts under CTextCipher, the shared stored-secret
 * cipher, attachments in 24-byte blocks, hints with a trailing zero byte, and the upper-case hex
 * form. Byte-exact expectations are computed independently by OpenSSL from the key and padding
 * each rule describes, while the other tests fix lengths, round trips and what each decryptor
 * returns for input of a broken length or without a key. No test needs a server or a Qt
 * application object.
 */
#include "security/StoredForms.h"

#include <QTest>
#include <cstring>
#include <memory>
#include <openssl/evp.h>
#include <string>

using namespace std::string_literals;

namespace {

// AES-128 in ECB mode without padding, computed by OpenSSL: the field, stored-secret
// and hint ciphers are exactly that once their key and padding are formed.
std::string openSslAes128(const std::string& key, const std::string& data)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    std::string out(data.size(), '\0');
    int written = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    // A key other than 16 bytes or any OpenSSL failure returns a marker text that no cipher output
    // matches, so such a case fails visibly instead of comparing two empty strings.
    if (key.size() != 16 || !EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, k, nullptr)
        || !EVP_CIPHER_CTX_set_padding(ctx.get(), 0)
        || !EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                              reinterpret_cast<const unsigned char*>(data.data()),
                              static_cast<int>(data.size())))
        return "<openssl failed>";
    return out;
}

// Rounds the length up to a multiple of block with zero bytes: an empty text stays empty, 5 bytes
// with block 16 become 16 and 17 bytes become 32.
std::string zeroPadded(std::string text, size_t block)
{
    text.resize((text.size() + block - 1) / block * block, '\0');
    return text;
}

// Expectations are compared as hex so that a byte mismatch prints readably.
QByteArray hex(const std::string& s)
{
    return QByteArray::fromStdString(ToHex(s));
}

} // namespace

class TestStoredForms : public QObject
{
    Q_OBJECT

private slots:
    void storedTextLength_data();
    void storedTextLength();
    void fieldCipherIsAesUnderBlankFilledKey_data();
    void fieldCipherIsAesUnderBlankFilledKey();
    void equalTextsGiveEqualBytes();
    void onlyFirstSixteenCharactersOfMasterPasswordCount();
    void wrongLengthReadsAsEmpty_data();
    void wrongLengthReadsAsEmpty();
    void cipherWithoutKeyGivesEmpty();
    void textEndsAtFirstZeroByte();
    void storedSecretCipher();
    void attachmentLength_data();
    void attachmentLength();
    void attachmentKeyTakesAtMost23Characters();
    void attachmentOfBrokenLengthDecryptsToZeros();
    void hintLength_data();
    void hintLength();
    void hintKeyIsZeroFilled();
    void hintIgnoresTrailingPartialBlock();
    void hexForm();
};

void TestStoredForms::storedTextLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("storedLength");
    // The rows follow one rule: the text rounded up to whole 16-byte blocks, with empty staying
    // empty, so 17 characters take 32 bytes and 5000 take 5008.
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("1") << 1 << 16;
    QTest::newRow("3") << 3 << 16;
    QTest::newRow("15") << 15 << 16;
    QTest::newRow("16") << 16 << 16;
    QTest::newRow("17") << 17 << 32;
    QTest::newRow("32") << 32 << 32;
    QTest::newRow("4095") << 4095 << 4096;
    QTest::newRow("beyond 4095") << 5000 << 5008;
}

void TestStoredForms::storedTextLength()
{
    QFETCH(int, length);
    QFETCH(int, storedLength);
    std::string text;
    // Characters run from '!' upward and cycle every 200, so the highest is 232 and no zero byte
    // ever appears, which lets the whole text decrypt back.
    for (int i = 0; i < length; ++i)
        text.push_back(static_cast<char>('!' + i % 200)); // includes Windows-1252 bytes above 0x7f
    const CTextCipher cipher("master password");
    const std::string stored = cipher.EncryptText(text);
    QCOMPARE(int(stored.size()), storedLength);
    // DecryptText is expected to drop the zero padding and return exactly the text put in.
    QCOMPARE(cipher.DecryptText(stored), text);
}

void TestStoredForms::fieldCipherIsAesUnderBlankFilledKey_data()
{
    QTest::addColumn<QByteArray>("keyText");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("text");
    // The rows give the field key rule: a short key text filled with blanks to 16, a long one cut
    // at 16, and an empty one turned into 16 spaces.
    QTest::newRow("short key") << QByteArray("abcde") << QByteArray("abcde           ")
                               << QByteArray("user name");
    QTest::newRow("long key") << QByteArray("a master password longer than 16")
                              << QByteArray("a master passwor")
                              << QByteArray("a value of exactly 32 characters");
    QTest::newRow("empty key") << QByteArray("") << QByteArray(16, ' ') << QByteArray("x");
}

void TestStoredForms::fieldCipherIsAesUnderBlankFilledKey()
{
    QFETCH(QByteArray, keyText);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, text);
    const CTextCipher cipher(keyText.toStdString());
    // The text is zero-padded to whole blocks before AES, so user name becomes one block and the
    // 32-character value two.
    QCOMPARE(hex(cipher.EncryptText(text.toStdString())),
             hex(openSslAes128(key.toStdString(), zeroPadded(text.toStdString(), 16))));
}

void TestStoredForms::equalTextsGiveEqualBytes()
{
    const CTextCipher cipher("master");
    // Equal key and text give equal bytes every time, with no random start, so equal values can be
    // matched by their stored form.
    QCOMPARE(cipher.EncryptText("same value"), cipher.EncryptText("same value"));
    // A change in the last character alone changes the output.
    QVERIFY(cipher.EncryptText("same value") != cipher.EncryptText("same valuE"));
    QVERIFY(CTextCipher("other").EncryptText("same value") != cipher.EncryptText("same value"));
}

void TestStoredForms::onlyFirstSixteenCharactersOfMasterPasswordCount()
{
    // The first two keys share their first 16 characters and differ only after them; the third
    // differs at index 15.
    const CTextCipher first("0123456789abcdefWXYZ");
    const CTextCipher second("0123456789abcdef1234");
    const CTextCipher differentAt16("0123456789abcdeF1234");
    const std::string value = "a stored value that spans two blocks";
    QCOMPARE(first.EncryptText(value), second.EncryptText(value));
    QCOMPARE(second.DecryptText(first.EncryptText(value)), value);
    QVERIFY(differentAt16.EncryptText(value) != first.EncryptText(value));
}

void TestStoredForms::wrongLengthReadsAsEmpty_data()
{
    QTest::addColumn<int>("length");
    // Lengths that are not whole 16-byte blocks, near one and two blocks, each cut from a valid
    // three-block value of 48 bytes.
    for (int length : { 1, 15, 17, 31, 33 })
        QTest::addRow("%d bytes", length) << length;
}

void TestStoredForms::wrongLengthReadsAsEmpty()
{
    QFETCH(int, length);
    const CTextCipher cipher("master");
    const std::string stored = cipher.EncryptText(std::string(48, 'v'));
    // Any length that is not a multiple of 16 decrypts to an empty text, never to a partial value.
    QCOMPARE(cipher.DecryptText(stored.substr(0, length)), ""s);
}

void TestStoredForms::cipherWithoutKeyGivesEmpty()
{
    // A default-built cipher has no key, and both directions then give an empty string; a keyed
    // cipher decrypts empty input to empty too.
    const CTextCipher cipher;
    QVERIFY(!cipher.HasKey());
    QCOMPARE(cipher.EncryptText("value"), ""s);
    QCOMPARE(cipher.DecryptText(std::string(16, 'x')), ""s);
    QCOMPARE(CTextCipher("key").DecryptText(""), ""s);
}

// A stored text cannot hold a zero byte: what follows one is not part of the text,
// so the name look-up by cipher text sees one text, not two.
void TestStoredForms::textEndsAtFirstZeroByte()
{
    const CTextCipher cipher("master");
    // The s suffix keeps the zero byte and what follows it in the string; a plain literal would
    // end at the zero byte when turned into std::string.
    QCOMPARE(cipher.EncryptText("abc\0def"s), cipher.EncryptText("abc"));
    QCOMPARE(cipher.DecryptText(cipher.EncryptText("abc\0def"s)), "abc"s);
}

void TestStoredForms::storedSecretCipher()
{
    // Fixes the key text at 39 characters; only its first 16 key the cipher, as the OpenSSL
    // expectation below shows.
    QCOMPARE(std::strlen(kStoredSecretKeyText), size_t(39));
    QCOMPARE(std::string(kStoredSecretKeyText), "Lanterns (q) 1987 by Orchidfalls, Ltd. "s);
    const CTextCipher& cipher = StoredSecretCipher();
    // Each call returns the same object, so the cipher is built once and shared by every caller.
    QCOMPARE(&cipher, &StoredSecretCipher());
    QVERIFY(cipher.HasKey());
    QCOMPARE(hex(cipher.EncryptText("user password")),
             hex(openSslAes128("Lanterns (q) 198", zeroPadded("user password", 16))));
    QCOMPARE(cipher.DecryptText(cipher.EncryptText("master")), "master"s);
}

void TestStoredForms::attachmentLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("storedLength");
    QTest::newRow("empty") << 0 << 0;
    // The rows show attachments stored in whole 24-byte blocks: 5 bytes take 24, 25 take 48,
    // 100000 take 100008, and empty stays empty.
    QTest::newRow("5") << 5 << 24;
    QTest::newRow("24") << 24 << 24;
    QTest::newRow("25") << 25 << 48;
    QTest::newRow("100000") << 100000 << 100008;
}

void TestStoredForms::attachmentLength()
{
    QFETCH(int, length);
    QFETCH(int, storedLength);
    std::string data;
    for (int i = 0; i < length; ++i)
        data.push_back(static_cast<char>(i * 7)); // binary, zero bytes included
    const std::string key = "Ab3$Ab3$Ab3$Ab3$";
    const std::string stored = EncryptAttachment(key, data);
    QCOMPARE(int(stored.size()), storedLength);
    // The leading bytes must differ from the input, proving encryption happened; skipped for empty
    // data, where both are empty.
    if (length > 0)
        QVERIFY(stored.substr(0, length) != data);

    const std::string downloaded = DecryptAttachment(key, stored);
    // Unlike a text, a decrypted attachment keeps its zero padding up to the full stored length,
    // as the next check shows.
    QCOMPARE(int(downloaded.size()), storedLength);
    QVERIFY(downloaded.substr(0, length) == data);
    QCOMPARE(downloaded.substr(length), std::string(storedLength - length, '\0'));
    // A wrong key must not give the data back; with length 0 both sides are empty strings, so that
    // case is let through.
    QVERIFY(DecryptAttachment("another key text", stored).substr(0, length) != data || length == 0);
}

void TestStoredForms::attachmentKeyTakesAtMost23Characters()
{
    const std::string data = "attachment contents";
    const std::string key23 = "abcdefghijklmnopqrstuvw";
    // Characters past the 23rd do not change the result, while dropping the 23rd does.
    QCOMPARE(EncryptAttachment(key23 + "XYZ", data), EncryptAttachment(key23 + "123", data));
    QCOMPARE(EncryptAttachment(key23 + "XYZ", data), EncryptAttachment(key23, data));
    QVERIFY(EncryptAttachment(key23.substr(0, 22), data) != EncryptAttachment(key23, data));
}

void TestStoredForms::attachmentOfBrokenLengthDecryptsToZeros()
{
    // One extra byte makes 25, not a multiple of 24; decryption then returns 25 zero bytes and
    // none of the file.
    const std::string stored = EncryptAttachment("key", "some file") + "x";
    QCOMPARE(DecryptAttachment("key", stored), std::string(25, '\0'));
}

void TestStoredForms::hintLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("storedLength");
    // The rows show hints as whole 16-byte blocks plus one trailing zero byte, so even an empty
    // hint takes that one byte.
    QTest::newRow("empty") << 0 << 1;
    QTest::newRow("5") << 5 << 17;
    QTest::newRow("16") << 16 << 17;
    QTest::newRow("17") << 17 << 33;
}

void TestStoredForms::hintLength()
{
    QFETCH(int, length);
    QFETCH(int, storedLength);
    const std::string text(length, 'q');
    const std::string stored = EncryptHint("hint key", text);
    QCOMPARE(int(stored.size()), storedLength);
    // Each stored hint ends in a zero byte.
    QCOMPARE(stored.back(), '\0');
    QCOMPARE(DecryptHint("hint key", stored), text);
}

void TestStoredForms::hintKeyIsZeroFilled()
{
    const std::string text = "What is the name of my first pet?";
    // The hint key text is filled with zero bytes to 16, not with blanks as field keys are, and
    // the stored form is the AES output followed by one zero byte.
    const std::string expected
        = openSslAes128("hint key"s + std::string(8, '\0'), zeroPadded(text, 16)) + '\0';
    QCOMPARE(hex(EncryptHint("hint key", text)), hex(expected));
    // Eight trailing blanks therefore make a different key from the eight zero bytes the short key
    // gets.
    QVERIFY(EncryptHint("hint key", text) != EncryptHint("hint key        ", text));
    // As with field keys, characters past the sixteenth are ignored.
    QCOMPARE(EncryptHint("0123456789abcdefIGNORED", text), EncryptHint("0123456789abcdef", text));
}

void TestStoredForms::hintIgnoresTrailingPartialBlock()
{
    // answer is stored as one block plus the zero byte, 17 bytes in all.
    const std::string stored = EncryptHint("key", "answer");
    // Bytes past the last whole block, here the zero byte and abc, are ignored, and the first 16
    // bytes alone still decrypt; 15 bytes hold no whole block and give an empty hint.
    QCOMPARE(DecryptHint("key", stored + "abc"), "answer"s);
    QCOMPARE(DecryptHint("key", stored.substr(0, 16)), "answer"s);
    QCOMPARE(DecryptHint("key", stored.substr(0, 15)), ""s);
}

void TestStoredForms::hexForm()
{
    QCOMPARE(ToHex(""), ""s);
    // Two upper-case digits per byte, with no separators.
    QCOMPARE(ToHex("\x00\xff\x1a\x9c"s), "00FF1A9C"s);
    const std::string stored = CTextCipher("master").EncryptText("Group");
    // Group stores as one 16-byte block, so 32 hex digits, and Qt's fromHex reads them back to the
    // same bytes.
    QCOMPARE(ToHex(stored).size(), size_t(32));
    QCOMPARE(QByteArray::fromHex(QByteArray::fromStdString(ToHex(stored))).toStdString(), stored);
}

// Runs the slots without any Qt application object.
QTEST_APPLESS_MAIN(TestStoredForms)
#include "TestStoredForms.moc"
