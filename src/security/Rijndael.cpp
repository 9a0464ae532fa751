#include "security/Rijndael.h"

#include <array>
#include <cstring>

// State and round keys are held as little-endian column words: byte i of a word is
// row i of the column. The combined round tables follow that layout, so a word
// loads straight from memory on little-endian machines without byte swapping.

namespace {

constexpr const char* kEmptyKey = "Empty key";
constexpr const char* kIncorrectKeyLength = "Incorrect key length";
constexpr const char* kIncorrectBlockLength = "Incorrect block length";
constexpr const char* kNotInitialized = "Object not Initialized";
constexpr const char* kNotWholeBlocks = "Data not multiple of Block Size";

constexpr int kTextKeyLength = 16;

using Table = std::array<uint32_t, 256>;

struct CipherTables
{
    std::array<uint8_t, 256> sbox {};
    std::array<uint8_t, 256> inverseSbox {};
    std::array<Table, 4> encrypt {}; // SubBytes + MixColumns, one table per row
    std::array<Table, 4> decrypt {}; // InvSubBytes + InvMixColumns, one table per row
    std::array<uint8_t, 32> roundConstants {};
};

constexpr uint8_t Times2(uint8_t a)
{
    return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
}

constexpr uint8_t Multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    for (; b; b >>= 1, a = Times2(a))
        if (b & 1)
            product ^= a;
    return product;
}

constexpr uint8_t RotateByte(uint8_t v, int n)
{
    return static_cast<uint8_t>((v << n) | (v >> (8 - n)));
}

constexpr uint32_t RotateLeft(uint32_t v, int n)
{
    return n == 0 ? v : (v << n) | (v >> (32 - n));
}

constexpr uint32_t Column(uint8_t r0, uint8_t r1, uint8_t r2, uint8_t r3)
{
    return uint32_t(r0) | uint32_t(r1) << 8 | uint32_t(r2) << 16 | uint32_t(r3) << 24;
}

// The S-box walks the multiplicative group with generator 3: p runs over 3^k and
// q over its inverse 3^-k, so S(p) is the affine transform of q.
constexpr void FillSboxes(CipherTables& t)
{
    uint8_t p = 1;
    uint8_t q = 1;
    do {
        p = static_cast<uint8_t>(p ^ (p << 1) ^ ((p & 0x80) ? 0x1b : 0));
        q = static_cast<uint8_t>(q ^ (q << 1));
        q = static_cast<uint8_t>(q ^ (q << 2));
        q = static_cast<uint8_t>(q ^ (q << 4));
        if (q & 0x80)
            q ^= 0x09;
        const uint8_t s = static_cast<uint8_t>(q ^ RotateByte(q, 1) ^ RotateByte(q, 2) ^ RotateByte(q, 3)
                                               ^ RotateByte(q, 4) ^ 0x63);
        t.sbox[p] = s;
    } while (p != 1);
    t.sbox[0] = 0x63;
    for (int x = 0; x < 256; ++x)
        t.inverseSbox[t.sbox[x]] = static_cast<uint8_t>(x);
}

constexpr CipherTables MakeTables()
{
    CipherTables t;
    FillSboxes(t);
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = t.sbox[x];
        const uint8_t i = t.inverseSbox[x];
        const uint32_t mix = Column(Multiply(s, 2), s, s, Multiply(s, 3));
        const uint32_t inverseMix = Column(Multiply(i, 14), Multiply(i, 9), Multiply(i, 13), Multiply(i, 11));
        for (int row = 0; row < 4; ++row) {
            t.encrypt[row][x] = RotateLeft(mix, 8 * row);
            t.decrypt[row][x] = RotateLeft(inverseMix, 8 * row);
        }
    }
    uint8_t rcon = 1;
    for (size_t k = 1; k < t.roundConstants.size(); ++k, rcon = Times2(rcon))
        t.roundConstants[k] = rcon;
    return t;
}

constexpr CipherTables kTables = MakeTables();

constexpr const Table& Te0 = kTables.encrypt[0];
constexpr const Table& Te1 = kTables.encrypt[1];
constexpr const Table& Te2 = kTables.encrypt[2];
constexpr const Table& Te3 = kTables.encrypt[3];
constexpr const Table& Td0 = kTables.decrypt[0];
constexpr const Table& Td1 = kTables.decrypt[1];
constexpr const Table& Td2 = kTables.decrypt[2];
constexpr const Table& Td3 = kTables.decrypt[3];
constexpr const std::array<uint8_t, 256>& Sbox = kTables.sbox;
constexpr const std::array<uint8_t, 256>& InverseSbox = kTables.inverseSbox;

inline uint32_t Load(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void Store(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline uint32_t B0(uint32_t v)
{
    return v & 0xff;
}
inline uint32_t B1(uint32_t v)
{
    return (v >> 8) & 0xff;
}
inline uint32_t B2(uint32_t v)
{
    return (v >> 16) & 0xff;
}
inline uint32_t B3(uint32_t v)
{
    return v >> 24;
}

inline uint32_t SubWord(uint32_t w)
{
    return Column(Sbox[B0(w)], Sbox[B1(w)], Sbox[B2(w)], Sbox[B3(w)]);
}

inline uint32_t InverseSubWord(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return Column(InverseSbox[B0(a)], InverseSbox[B1(b)], InverseSbox[B2(c)], InverseSbox[B3(d)]);
}

inline uint32_t ShiftedSubWord(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return Column(Sbox[B0(a)], Sbox[B1(b)], Sbox[B2(c)], Sbox[B3(d)]);
}

inline uint32_t InverseMixColumn(uint32_t w)
{
    return Td0[Sbox[B0(w)]] ^ Td1[Sbox[B1(w)]] ^ Td2[Sbox[B2(w)]] ^ Td3[Sbox[B3(w)]];
}

bool IsValidLength(int length)
{
    return length == 16 || length == 24 || length == 32;
}

int RoundsFor(int keyLength, int blockLength)
{
    const int longer = keyLength > blockLength ? keyLength : blockLength;
    return longer / 4 + 6;
}

// Row r of column c comes from column c + offset[r] (mod Nb) in ShiftRows.
struct RowOffsets
{
    int c1, c2, c3;
};

RowOffsets OffsetsFor(int columns)
{
    return columns == 8 ? RowOffsets { 1, 3, 4 } : RowOffsets { 1, 2, 3 };
}

} // namespace

CRijndael::CRijndael() = default;

CRijndael::CRijndael(const char* keyText)
{
    if (keyText)
        SetKeyFromText(keyText);
}

CRijndael::~CRijndael() = default;

void CRijndael::SetKeyFromText(const char* keyText)
{
    if (!keyText) {
        m_keyReady = false;
        return;
    }
    unsigned char key[kTextKeyLength];
    std::memset(key, ' ', sizeof key);
    std::memcpy(key, keyText, strnlen(keyText, kTextKeyLength));
    const unsigned char zeroChain[kTextKeyLength] = {};
    SetKey(key, zeroChain, kTextKeyLength, kTextKeyLength);
}

void CRijndael::SetKey(const unsigned char* key, const unsigned char* chain, int keyLength, int blockLength)
{
    m_keyReady = false;
    if (!key)
        throw CRijndaelError(kEmptyKey);
    if (!IsValidLength(keyLength))
        throw CRijndaelError(kIncorrectKeyLength);
    if (!IsValidLength(blockLength))
        throw CRijndaelError(kIncorrectBlockLength);

    m_keyLength = keyLength;
    m_blockLength = blockLength;
    m_rounds = RoundsFor(keyLength, blockLength);
    std::memset(m_initialChain, 0, sizeof m_initialChain);
    if (chain)
        std::memcpy(m_initialChain, chain, blockLength);
    std::memcpy(m_chain, m_initialChain, sizeof m_chain);

    ExpandEncryptionKey(key);
    DeriveDecryptionKey();
    m_keyReady = true;
}

void CRijndael::ExpandEncryptionKey(const unsigned char* key)
{
    const int keyWords = m_keyLength / 4;
    const int totalWords = (m_blockLength / 4) * (m_rounds + 1);
    uint32_t* w = m_encryptKey;
    for (int i = 0; i < keyWords; ++i)
        w[i] = Load(key + 4 * i);
    for (int i = keyWords; i < totalWords; ++i) {
        uint32_t temp = w[i - 1];
        if (i % keyWords == 0)
            temp = SubWord(RotateLeft(temp, 24)) ^ kTables.roundConstants[i / keyWords];
        else if (keyWords > 6 && i % keyWords == 4)
            temp = SubWord(temp);
        w[i] = w[i - keyWords] ^ temp;
    }
}

// The equivalent inverse cipher: round keys in reverse order, the inner ones passed
// through InvMixColumns so decryption rounds have the same shape as encryption.
void CRijndael::DeriveDecryptionKey()
{
    const int columns = m_blockLength / 4;
    for (int round = 0; round <= m_rounds; ++round) {
        const uint32_t* from = m_encryptKey + (m_rounds - round) * columns;
        uint32_t* to = m_decryptKey + round * columns;
        const bool inner = round > 0 && round < m_rounds;
        for (int c = 0; c < columns; ++c)
            to[c] = inner ? InverseMixColumn(from[c]) : from[c];
    }
}

void CRijndael::RequireKey() const
{
    if (!m_keyReady)
        throw CRijndaelError(kNotInitialized);
}

void CRijndael::RequireWholeBlocks(size_t n) const
{
    if (n == 0 || n % static_cast<size_t>(m_blockLength) != 0)
        throw CRijndaelError(kNotWholeBlocks);
}

void CRijndael::EncryptOne(const unsigned char* in, unsigned char* out) const
{
    RequireKey();
    if (m_blockLength == 16)
        Encrypt16(in, out);
    else
        EncryptWide(in, out);
}

void CRijndael::DecryptOne(const unsigned char* in, unsigned char* out) const
{
    RequireKey();
    if (m_blockLength == 16)
        Decrypt16(in, out);
    else
        DecryptWide(in, out);
}

void CRijndael::EncryptEcb(const unsigned char* in, unsigned char* out, size_t n) const
{
    RequireKey();
    RequireWholeBlocks(n);
    if (m_blockLength == 16) {
        for (size_t i = 0; i < n; i += 16)
            Encrypt16(in + i, out + i);
    } else {
        for (size_t i = 0; i < n; i += static_cast<size_t>(m_blockLength))
            EncryptWide(in + i, out + i);
    }
}

void CRijndael::DecryptEcb(const unsigned char* in, unsigned char* out, size_t n) const
{
    RequireKey();
    RequireWholeBlocks(n);
    if (m_blockLength == 16) {
        for (size_t i = 0; i < n; i += 16)
            Decrypt16(in + i, out + i);
    } else {
        for (size_t i = 0; i < n; i += static_cast<size_t>(m_blockLength))
            DecryptWide(in + i, out + i);
    }
}

// The 16-byte block: four columns, row offsets 1, 2, 3, fully table driven.
void CRijndael::Encrypt16(const unsigned char* in, unsigned char* out) const
{
    const uint32_t* rk = m_encryptKey;
    uint32_t s0 = Load(in) ^ rk[0];
    uint32_t s1 = Load(in + 4) ^ rk[1];
    uint32_t s2 = Load(in + 8) ^ rk[2];
    uint32_t s3 = Load(in + 12) ^ rk[3];
    for (int round = 1; round < m_rounds; ++round) {
        rk += 4;
        const uint32_t t0 = Te0[B0(s0)] ^ Te1[B1(s1)] ^ Te2[B2(s2)] ^ Te3[B3(s3)] ^ rk[0];
        const uint32_t t1 = Te0[B0(s1)] ^ Te1[B1(s2)] ^ Te2[B2(s3)] ^ Te3[B3(s0)] ^ rk[1];
        const uint32_t t2 = Te0[B0(s2)] ^ Te1[B1(s3)] ^ Te2[B2(s0)] ^ Te3[B3(s1)] ^ rk[2];
        const uint32_t t3 = Te0[B0(s3)] ^ Te1[B1(s0)] ^ Te2[B2(s1)] ^ Te3[B3(s2)] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    Store(out, ShiftedSubWord(s0, s1, s2, s3) ^ rk[0]);
    Store(out + 4, ShiftedSubWord(s1, s2, s3, s0) ^ rk[1]);
    Store(out + 8, ShiftedSubWord(s2, s3, s0, s1) ^ rk[2]);
    Store(out + 12, ShiftedSubWord(s3, s0, s1, s2) ^ rk[3]);
}

void CRijndael::Decrypt16(const unsigned char* in, unsigned char* out) const
{
    const uint32_t* rk = m_decryptKey;
    uint32_t s0 = Load(in) ^ rk[0];
    uint32_t s1 = Load(in + 4) ^ rk[1];
    uint32_t s2 = Load(in + 8) ^ rk[2];
    uint32_t s3 = Load(in + 12) ^ rk[3];
    for (int round = 1; round < m_rounds; ++round) {
        rk += 4;
        const uint32_t t0 = Td0[B0(s0)] ^ Td1[B1(s3)] ^ Td2[B2(s2)] ^ Td3[B3(s1)] ^ rk[0];
        const uint32_t t1 = Td0[B0(s1)] ^ Td1[B1(s0)] ^ Td2[B2(s3)] ^ Td3[B3(s2)] ^ rk[1];
        const uint32_t t2 = Td0[B0(s2)] ^ Td1[B1(s1)] ^ Td2[B2(s0)] ^ Td3[B3(s3)] ^ rk[2];
        const uint32_t t3 = Td0[B0(s3)] ^ Td1[B1(s2)] ^ Td2[B2(s1)] ^ Td3[B3(s0)] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    Store(out, InverseSubWord(s0, s3, s2, s1) ^ rk[0]);
    Store(out + 4, InverseSubWord(s1, s0, s3, s2) ^ rk[1]);
    Store(out + 8, InverseSubWord(s2, s1, s0, s3) ^ rk[2]);
    Store(out + 12, InverseSubWord(s3, s2, s1, s0) ^ rk[3]);
}

// Any block length: the general round with the row offsets of that block length.
void CRijndael::EncryptWide(const unsigned char* in, unsigned char* out) const
{
    const int nb = m_blockLength / 4;
    const RowOffsets offset = OffsetsFor(nb);
    const uint32_t* rk = m_encryptKey;
    uint32_t s[kMaxBlockLength / 4];
    uint32_t t[kMaxBlockLength / 4];
    for (int c = 0; c < nb; ++c)
        s[c] = Load(in + 4 * c) ^ rk[c];
    for (int round = 1; round < m_rounds; ++round) {
        rk += nb;
        for (int c = 0; c < nb; ++c)
            t[c] = Te0[B0(s[c])] ^ Te1[B1(s[(c + offset.c1) % nb])] ^ Te2[B2(s[(c + offset.c2) % nb])]
                ^ Te3[B3(s[(c + offset.c3) % nb])] ^ rk[c];
        std::memcpy(s, t, sizeof(uint32_t) * nb);
    }
    rk += nb;
    for (int c = 0; c < nb; ++c)
        t[c] = ShiftedSubWord(s[c], s[(c + offset.c1) % nb], s[(c + offset.c2) % nb], s[(c + offset.c3) % nb])
            ^ rk[c];
    for (int c = 0; c < nb; ++c)
        Store(out + 4 * c, t[c]);
}

void CRijndael::DecryptWide(const unsigned char* in, unsigned char* out) const
{
    const int nb = m_blockLength / 4;
    const RowOffsets offset = OffsetsFor(nb);
    const uint32_t* rk = m_decryptKey;
    uint32_t s[kMaxBlockLength / 4];
    uint32_t t[kMaxBlockLength / 4];
    for (int c = 0; c < nb; ++c)
        s[c] = Load(in + 4 * c) ^ rk[c];
    for (int round = 1; round < m_rounds; ++round) {
        rk += nb;
        for (int c = 0; c < nb; ++c)
            t[c] = Td0[B0(s[c])] ^ Td1[B1(s[(c + nb - offset.c1) % nb])]
                ^ Td2[B2(s[(c + nb - offset.c2) % nb])] ^ Td3[B3(s[(c + nb - offset.c3) % nb])] ^ rk[c];
        std::memcpy(s, t, sizeof(uint32_t) * nb);
    }
    rk += nb;
    for (int c = 0; c < nb; ++c)
        t[c] = InverseSubWord(s[c], s[(c + nb - offset.c1) % nb], s[(c + nb - offset.c2) % nb],
                              s[(c + nb - offset.c3) % nb])
            ^ rk[c];
    for (int c = 0; c < nb; ++c)
        Store(out + 4 * c, t[c]);
}
