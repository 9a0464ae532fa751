/*
 * Checks the Rijndael block cipher class against published vectors and against OpenSSL's AES, and
 * pins down its error texts, its keys made from text, copying and use from several threads at
 * once. Each test keys a CRijndael through the keyed helper, then drives EncryptOne, DecryptOne,
 * EncryptEcb or DecryptEcb over QByteArray buffers reached through the bytes helpers. Random
 * inputs come from std::mt19937 engines with fixed seeds or seeds derived from the row's lengths,
 * so every run sees the same data. Errors are read as CRijndaelError texts captured by errorOf, so
 * each test compares messages instead of catching exceptions itself.
 */
#include "security/Rijndael.h"

#include <QByteArray>
#include <QTest>
#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <random>
#include <thread>
#include <vector>

namespace {

// Views a QByteArray's storage as the unsigned bytes the cipher calls take; this const overload
// serves inputs, the next one outputs and in-place buffers.
const unsigned char* bytes(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}

unsigned char* bytes(QByteArray& a)
{
    return reinterpret_cast<unsigned char*>(a.data());
}

// The key length passed to SetKey is the array's own size, so a key of a length the cipher refuses
// makes this helper throw instead of returning.
CRijndael keyed(const QByteArray& key, int blockLength)
{
    CRijndael cipher;
    cipher.SetKey(bytes(key), nullptr, key.size(), blockLength);
    return cipher;
}

// Returns the what() text of a CRijndaelError the action throws; exceptions of any other type are
// not caught here.
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CRijndaelError& e) {
        return QString::fromLatin1(e.what());
    }
    // A marker that no expected message equals, so an action that throws nothing shows up as a
    // plain mismatch.
    return QStringLiteral("<no error>");
}

// Takes the low 8 bits of each successive engine output, so the bytes depend only on the seed and
// the order of calls.
QByteArray randomBytes(std::mt19937& engine, int n)
{
    QByteArray out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(engine() & 0xff);
    return out;
}

// AES in ECB mode without padding, as OpenSSL computes it.
QByteArray openSslEcb(const QByteArray& key, const QByteArray& data, bool encrypt)
{
    // Any key length other than 16 or 24 falls to AES-256, so callers pass only 16, 24 or 32
    // bytes.
    const EVP_CIPHER* type = key.size() == 16 ? EVP_aes_128_ecb()
        : key.size() == 24                    ? EVP_aes_192_ecb()
                                              : EVP_aes_256_ecb();
    // The deleter frees the context on every return path, the early failure return included.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    QByteArray out(data.size(), '\0');
    int written = 0;
    // With padding off, one update over whole blocks writes all data.size() bytes and no final
    // call is needed; any failure or short write returns an empty array, which matchesOpenSsl
    // checks for.
    if (!EVP_CipherInit_ex(ctx.get(), type, nullptr, bytes(key), nullptr, encrypt ? 1 : 0)
        || !EVP_CIPHER_CTX_set_padding(ctx.get(), 0)
        || !EVP_CipherUpdate(ctx.get(), bytes(out), &written, bytes(data), data.size())
        || written != data.size())
        return {};
    return out;
}

} // namespace

class TestRijndael : public QObject
{
    Q_OBJECT

private slots:
    void publishedVectors_data();
    void publishedVectors();
    void roundCounts_data();
    void roundCounts();
    void matchesOpenSsl_data();
    void matchesOpenSsl();
    void ecbProcessesBlocksIndependently_data();
    void ecbProcessesBlocksIndependently();
    void errorMessages_data();
    void errorMessages();
    void failedSetKeyLeavesNoKey();
    void keyTextForms_data();
    void keyTextForms();
    void nullKeyTextGivesNoKey();
    void copiesEncryptAlike();
    void keyedObjectServesSeveralThreads();
};

// AES: FIPS-197 appendices B and C. Wider blocks: the Rijndael reference vectors
// (key 2b7e1516..., plain text the digits of pi), as published by Brian Gladman and
// reproduced by several independent libraries.
void TestRijndael::publishedVectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("blockLength");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");

    // Vectors are kept as lower-case hex text; publishedVectors decodes them and compares its
    // outputs with toHex, which also writes lower case.
    const QByteArray pi16 = "3243f6a8885a308d313198a2e0370734";
    const QByteArray pi24 = "3243f6a8885a308d313198a2e03707344a4093822299f31d";
    const QByteArray pi32 = "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8";
    const QByteArray k16 = "2b7e151628aed2a6abf7158809cf4f3c";
    const QByteArray k24 = "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da5";
    const QByteArray k32 = "2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe";

    QTest::newRow("AES-128 appendix B")
        << k16 << 16 << pi16 << QByteArray("3925841d02dc09fbdc118597196a0b32");
    QTest::newRow("AES-128 appendix C.1")
        << QByteArray("000102030405060708090a0b0c0d0e0f") << 16
        << QByteArray("00112233445566778899aabbccddeeff") << QByteArray("69c4e0d86a7b0430d8cdb78070b4c55a");
    QTest::newRow("AES-192 appendix C.2")
        << QByteArray("000102030405060708090a0b0c0d0e0f1011121314151617") << 16
        << QByteArray("00112233445566778899aabbccddeeff") << QByteArray("dda97ca4864cdfe06eaf70a0ec0d7191");
    QTest::newRow("AES-256 appendix C.3")
        << QByteArray("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f") << 16
        << QByteArray("00112233445566778899aabbccddeeff") << QByteArray("8ea2b7ca516745bfeafc49904b496089");
    // These rows keep appendix B's key and plain-text prefixes but use 24- and 32-byte blocks,
    // which no AES implementation can check.
    QTest::newRow("block 24, key 16")
        << k16 << 24 << pi24 << QByteArray("b24d275489e82bb8f7375e0d5fcdb1f481757c538b65148a");
    QTest::newRow("block 24, key 24")
        << k24 << 24 << pi24 << QByteArray("725ae43b5f3161de806a7c93e0bca93c967ec1ae1b71e1cf");
    QTest::newRow("block 24, key 32")
        << k32 << 24 << pi24 << QByteArray("0ebacf199e3315c2e34b24fcc7c46ef4388aa475d66c194c");
    QTest::newRow("block 32, key 16")
        << k16 << 32 << pi32
        << QByteArray("7d15479076b69a46ffb3b3beae97ad8313f622f67fedb487de9f06b9ed9c8f19");
    QTest::newRow("block 32, key 24")
        << k24 << 32 << pi32
        << QByteArray("5d7101727bb25781bf6715b0e6955282b9610e23a43c2eb062699f0ebf5887b2");
    QTest::newRow("block 32, key 32")
        << k32 << 32 << pi32
        << QByteArray("a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a");
}

void TestRijndael::publishedVectors()
{
    QFETCH(QByteArray, key);
    QFETCH(int, blockLength);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    const QByteArray plainBytes = QByteArray::fromHex(plain);
    const QByteArray cipherBytes = QByteArray::fromHex(cipher);
    const CRijndael rijndael = keyed(QByteArray::fromHex(key), blockLength);
    // Confirms that the block length given to SetKey is in force before a buffer of that size is
    // used.
    QCOMPARE(rijndael.BlockLength(), blockLength);

    QByteArray out(blockLength, '\0');
    rijndael.EncryptOne(bytes(plainBytes), bytes(out));
    // Comparing hex text makes a mismatch print readably.
    QCOMPARE(out.toHex(), cipher);
    rijndael.DecryptOne(bytes(cipherBytes), bytes(out));
    QCOMPARE(out.toHex(), plain);

    // In place, as the stored-form ciphers use it.
    QByteArray buffer = plainBytes;
    rijndael.EncryptOne(bytes(buffer), bytes(buffer));
    QCOMPARE(buffer, cipherBytes);
    rijndael.DecryptOne(bytes(buffer), bytes(buffer));
    QCOMPARE(buffer, plainBytes);
}

void TestRijndael::roundCounts_data()
{
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<int>("blockLength");
    QTest::addColumn<int>("rounds");
    // The rows follow one rule: the round count comes from the larger of key and block length, 10,
    // 12 or 14 for 16, 24 or 32 bytes, so 16/24 and 24/16 both give 12.
    QTest::newRow("16/16") << 16 << 16 << 10;
    QTest::newRow("16/24") << 16 << 24 << 12;
    QTest::newRow("16/32") << 16 << 32 << 14;
    QTest::newRow("24/16") << 24 << 16 << 12;
    QTest::newRow("24/24") << 24 << 24 << 12;
    QTest::newRow("24/32") << 24 << 32 << 14;
    QTest::newRow("32/16") << 32 << 16 << 14;
    QTest::newRow("32/24") << 32 << 24 << 14;
    QTest::newRow("32/32") << 32 << 32 << 14;
}

void TestRijndael::roundCounts()
{
    QFETCH(int, keyLength);
    QFETCH(int, blockLength);
    QFETCH(int, rounds);
    // Any key bytes do here, since only the lengths and the round count are read back.
    const CRijndael cipher = keyed(QByteArray(keyLength, 'k'), blockLength);
    QCOMPARE(cipher.KeyLength(), keyLength);
    QCOMPARE(cipher.Rounds(), rounds);
}

void TestRijndael::matchesOpenSsl_data()
{
    QTest::addColumn<int>("keyLength");
    QTest::newRow("AES-128") << 16;
    QTest::newRow("AES-192") << 24;
    QTest::newRow("AES-256") << 32;
}

void TestRijndael::matchesOpenSsl()
{
    QFETCH(int, keyLength);
    // Seeding with the key length gives each row its own fixed stream, so a failing row repeats
    // exactly.
    std::mt19937 engine(static_cast<uint32_t>(keyLength));
    // Twenty random keys per key size, each with 64 blocks of plain text, checked against OpenSSL
    // in both directions.
    for (int round = 0; round < 20; ++round) {
        const QByteArray key = randomBytes(engine, keyLength);
        const QByteArray plain = randomBytes(engine, 16 * 64);
        const CRijndael cipher = keyed(key, 16);

        QByteArray ours(plain.size(), '\0');
        cipher.EncryptEcb(bytes(plain), bytes(ours), plain.size());
        const QByteArray theirs = openSslEcb(key, plain, true);
        // Tells an OpenSSL failure apart from a mismatch in the output.
        QVERIFY(!theirs.isEmpty());
        QCOMPARE(ours.toHex(), theirs.toHex());

        QByteArray back(plain.size(), '\0');
        cipher.DecryptEcb(bytes(ours), bytes(back), ours.size());
        QCOMPARE(back, plain);
        // Decrypting this cipher text with OpenSSL checks decryption from the other side as well.
        QCOMPARE(openSslEcb(key, ours, false), plain);
    }
}

void TestRijndael::ecbProcessesBlocksIndependently_data()
{
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<int>("blockLength");
    // All nine pairs of key and block length, including the wide blocks that OpenSSL cannot check.
    for (int keyLength : { 16, 24, 32 })
        for (int blockLength : { 16, 24, 32 })
            QTest::addRow("key %d, block %d", keyLength, blockLength) << keyLength << blockLength;
}

// Each block of an ECB run equals that block encrypted alone, and decryption
// brings every block back: the wide-block paths against themselves.
void TestRijndael::ecbProcessesBlocksIndependently()
{
    QFETCH(int, keyLength);
    QFETCH(int, blockLength);
    // 100 × key length + block length gives each of the nine rows its own seed, for example 2432
    // for key 24 and block 32.
    std::mt19937 engine(static_cast<uint32_t>(keyLength * 100 + blockLength));
    const CRijndael cipher = keyed(randomBytes(engine, keyLength), blockLength);
    // Five blocks show that blocks at different positions do not chain into each other.
    const QByteArray plain = randomBytes(engine, blockLength * 5);

    QByteArray run(plain.size(), '\0');
    cipher.EncryptEcb(bytes(plain), bytes(run), plain.size());
    for (int i = 0; i < plain.size(); i += blockLength) {
        QByteArray single(blockLength, '\0');
        cipher.EncryptOne(bytes(plain) + i, bytes(single));
        QCOMPARE(run.mid(i, blockLength), single);
    }
    // Without this check, an EncryptEcb that left the data as it was would still pass the round
    // trip below.
    QVERIFY(run != plain);
    // Input and output are the same buffer, so this also checks ECB decryption in place.
    cipher.DecryptEcb(bytes(run), bytes(run), run.size());
    QCOMPARE(run, plain);
}

void TestRijndael::errorMessages_data()
{
    QTest::addColumn<int>("situation");
    QTest::addColumn<QString>("message");
    // situation indexes the actions array in errorMessages, so these rows and those lambdas must
    // stay in the same order.
    QTest::newRow("null key") << 0 << "Empty key";
    QTest::newRow("key length 20") << 1 << "Incorrect key length";
    QTest::newRow("block length 20") << 2 << "Incorrect block length";
    QTest::newRow("encrypt without key") << 3 << "Object not Initialized";
    QTest::newRow("decrypt without key") << 4 << "Object not Initialized";
    QTest::newRow("ECB without key") << 5 << "Object not Initialized";
    QTest::newRow("ECB of 0 bytes") << 6 << "Data not multiple of Block Size";
    QTest::newRow("ECB of 17 bytes") << 7 << "Data not multiple of Block Size";
    QTest::newRow("ECB of 16 bytes, block 24") << 8 << "Data not multiple of Block Size";
}

void TestRijndael::errorMessages()
{
    QFETCH(int, situation);
    QFETCH(QString, message);
    const QByteArray key(16, 'k');
    unsigned char data[48] = {};
    CRijndael empty;
    const CRijndael ready = keyed(key, 16);
    const CRijndael wide = keyed(key, 24);
    // Each lambda reaches a different check: the 0-byte and 17-byte ECB runs show that an empty
    // run is refused like a partial block, and the 24-byte cipher shows that 16 bytes are not a
    // whole block for it.
    const std::function<void()> actions[] = {
        [&] { empty.SetKey(nullptr, nullptr, 16, 16); },
        [&] { empty.SetKey(bytes(key), nullptr, 20, 16); },
        [&] { empty.SetKey(bytes(key), nullptr, 16, 20); },
        [&] { empty.EncryptOne(data, data); },
        [&] { empty.DecryptOne(data, data); },
        [&] { empty.EncryptEcb(data, data, 16); },
        [&] { ready.EncryptEcb(data, data, 0); },
        [&] { ready.DecryptEcb(data, data, 17); },
        [&] { wide.EncryptEcb(data, data, 16); },
    };
    // A situation past the end would index beyond the array, so every new row needs a matching
    // lambda.
    QCOMPARE(errorOf(actions[situation]), message);
}

void TestRijndael::failedSetKeyLeavesNoKey()
{
    const QByteArray key(32, 'k');
    CRijndael cipher;
    QVERIFY(!cipher.HasKey());
    QCOMPARE(errorOf([&] { cipher.SetKey(bytes(key), nullptr, 20, 16); }), QString("Incorrect key length"));
    QVERIFY(!cipher.HasKey());

    // A failed re-key must not leave the previous key in use either.
    cipher.SetKey(bytes(key), nullptr, 16, 16);
    QVERIFY(cipher.HasKey());
    QCOMPARE(errorOf([&] { cipher.SetKey(bytes(key), nullptr, 20, 16); }), QString("Incorrect key length"));
    QVERIFY(!cipher.HasKey());
    unsigned char block[16] = {};
    // A cipher without a key must also refuse to encrypt, not merely report HasKey as false.
    QCOMPARE(errorOf([&] { cipher.EncryptOne(block, block); }), QString("Object not Initialized"));
}

void TestRijndael::keyTextForms_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("key");
    // The rows give the rule for text keys: the first 16 characters, filled with blanks on the
    // right when shorter, so abcde becomes abcde plus 11 spaces and an empty text becomes 16
    // spaces.
    QTest::newRow("5 characters") << QByteArray("abcde") << QByteArray("abcde           ");
    QTest::newRow("16 characters") << QByteArray("0123456789abcdef") << QByteArray("0123456789abcdef");
    QTest::newRow("40 characters") << QByteArray("0123456789abcdefghijklmnopqrstuvwxyzABCD")
                                   << QByteArray("0123456789abcdef");
    QTest::newRow("empty") << QByteArray("") << QByteArray(16, ' ');
}

void TestRijndael::keyTextForms()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, key);
    // Guards the table itself: each expected key must be exactly 16 bytes.
    QCOMPARE(key.size(), 16);
    const CRijndael fromText(text.constData());
    const CRijndael expected = keyed(key, 16);
    QVERIFY(fromText.HasKey());
    QCOMPARE(fromText.KeyLength(), 16);
    QCOMPARE(fromText.BlockLength(), 16);

    const QByteArray plain("sixteen byte blk");
    QByteArray a(16, '\0');
    QByteArray b(16, '\0');
    fromText.EncryptOne(bytes(plain), bytes(a));
    expected.EncryptOne(bytes(plain), bytes(b));
    QCOMPARE(a, b);

    // SetKeyFromText on a default-built object must match the constructor; a is reused for its
    // output while b still holds the expected block.
    CRijndael rekeyed;
    rekeyed.SetKeyFromText(text.constData());
    rekeyed.EncryptOne(bytes(plain), bytes(a));
    QCOMPARE(a, b);
}

void TestRijndael::nullKeyTextGivesNoKey()
{
    // A null text leaves no key, whether given at construction or as a re-key of an object that
    // already had one.
    const CRijndael cipher(nullptr);
    QVERIFY(!cipher.HasKey());
    CRijndael rekeyed("secret");
    rekeyed.SetKeyFromText(nullptr);
    QVERIFY(!rekeyed.HasKey());
}

void TestRijndael::copiesEncryptAlike()
{
    const CRijndael original("master password");
    CRijndael copy;
    // Assigning onto an unkeyed object must carry the key over; the ECB run over two blocks
    // compares both.
    copy = original;
    const QByteArray plain(32, 'p');
    QByteArray a(32, '\0');
    QByteArray b(32, '\0');
    original.EncryptEcb(bytes(plain), bytes(a), 32);
    copy.EncryptEcb(bytes(plain), bytes(b), 32);
    QCOMPARE(a, b);
}

void TestRijndael::keyedObjectServesSeveralThreads()
{
    std::mt19937 engine(7);
    // A 32-byte key with blocks of 16 and of 32 bytes, 256 blocks of data each.
    for (int blockLength : { 16, 32 }) {
        const CRijndael cipher = keyed(randomBytes(engine, 32), blockLength);
        const QByteArray plain = randomBytes(engine, blockLength * 256);
        QByteArray expected(plain.size(), '\0');
        cipher.EncryptEcb(bytes(plain), bytes(expected), plain.size());

        // Each thread writes only its own buffers, so the const cipher is the one thing all four
        // share; any state changed inside it during a call would show up as wrong bytes.
        std::vector<QByteArray> results(4, QByteArray(plain.size(), '\0'));
        std::vector<QByteArray> decrypted(4, QByteArray(plain.size(), '\0'));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                // Fifty rounds of encrypt then decrypt per thread widen the window in which calls
                // overlap.
                for (int repeat = 0; repeat < 50; ++repeat) {
                    cipher.EncryptEcb(bytes(plain), bytes(results[t]), plain.size());
                    cipher.DecryptEcb(bytes(results[t]), bytes(decrypted[t]), plain.size());
                }
            });
        // Joining all threads before comparing makes every buffer final and visible to this
        // thread.
        for (auto& thread : threads)
            thread.join();
        for (int t = 0; t < 4; ++t) {
            QCOMPARE(results[t], expected);
            QCOMPARE(decrypted[t], plain);
        }
    }
}

// Runs the slots without any Qt application object.
QTEST_APPLESS_MAIN(TestRijndael)
#include "TestRijndael.moc"
