/*
 * Rijndael with 16-, 24- or 32-byte keys and blocks, driven by lookup tables computed at compile
 * time. MakeTables derives the S-boxes, the combined round tables and the round constants once
 * into kTables. SetKey checks the lengths, expands the encryption key, derives the
 * equivalent-inverse decryption key, and only then marks the object keyed. The encrypt and decrypt
 * entry points check that flag, and for ECB the length, then dispatch by block length to a
 * CipherBlock specialisation that runs every round over the state words.
 */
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

// SetKeyFromText always builds a 16-byte key for a 16-byte block, which gives 10 rounds.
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

// Multiplies by x in GF(2^8): shift left and, when the top bit falls out, reduce with 0x1b; for
// example 0x80 becomes 0x1b.
constexpr uint8_t Times2(uint8_t a)
{
    return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
}

// Shift-and-add multiplication. For each set bit of b it XORs in the current multiple of a,
// doubling a at every step; for example, Multiply(0x57, 0x13) gives 0xfe.
constexpr uint8_t Multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    for (; b; b >>= 1, a = Times2(a))
        if (b & 1)
            product ^= a;
    return product;
}

// Callers pass n from 1 to 4, so neither shift reaches 8.
constexpr uint8_t RotateByte(uint8_t v, int n)
{
    return static_cast<uint8_t>((v << n) | (v >> (8 - n)));
}

// The n == 0 case avoids a shift by 32, which is undefined for a 32-bit value.
constexpr uint32_t RotateLeft(uint32_t v, int n)
{
    return n == 0 ? v : (v << n) | (v >> (32 - n));
}

// Row 0 goes in the low byte, the same layout Load produces.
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
        // Multiplies p by 3 in the field, stepping through every non-zero byte before p returns to
        // 1.
        p = static_cast<uint8_t>(p ^ (p << 1) ^ ((p & 0x80) ? 0x1b : 0));
        // These three shifts and the reduction below divide q by 3, so q stays the field inverse
        // of p throughout.
        q = static_cast<uint8_t>(q ^ (q << 1));
        q = static_cast<uint8_t>(q ^ (q << 2));
        q = static_cast<uint8_t>(q ^ (q << 4));
        if (q & 0x80)
            q ^= 0x09;
        // The affine transform is q XOR its left rotations by 1 to 4, then XOR 0x63.
        const uint8_t s = static_cast<uint8_t>(q ^ RotateByte(q, 1) ^ RotateByte(q, 2) ^ RotateByte(q, 3)
                                               ^ RotateByte(q, 4) ^ 0x63);
        t.sbox[p] = s;
    } while (p != 1);
    // 0 has no inverse and the loop never reaches it; its entry is the affine transform of 0,
    // which is 0x63.
    t.sbox[0] = 0x63;
    // The forward box is a permutation by now, so reversing it fills every inverse entry.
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
        // The encryption entry for x is the MixColumns column of S(x) standing in row 0, with
        // multiples 2, 1, 1, 3. Rows 1 to 3 take the same word rotated left by 8 bits per row.
        const uint32_t mix = Column(Multiply(s, 2), s, s, Multiply(s, 3));
        // The decryption entry is the InvMixColumns column of InvS(x), with multiples 14, 9, 13,
        // 11.
        const uint32_t inverseMix = Column(Multiply(i, 14), Multiply(i, 9), Multiply(i, 13), Multiply(i, 11));
        for (int row = 0; row < 4; ++row) {
            t.encrypt[row][x] = RotateLeft(mix, 8 * row);
            t.decrypt[row][x] = RotateLeft(inverseMix, 8 * row);
        }
    }
    // roundConstants[k] is x^(k-1): 1, 2, 4, ..., 0x80, then 0x1b. Entry 0 is never used because
    // the key schedule indexes with i / Nk, which is at least 1; the largest index, 119 / 4 = 29,
    // fits the 32 entries.
    uint8_t rcon = 1;
    for (size_t k = 1; k < t.roundConstants.size(); ++k, rcon = Times2(rcon))
        t.roundConstants[k] = rcon;
    return t;
}

// A constexpr variable, so all tables are constant-initialised and no table-building code runs at
// start-up.
constexpr CipherTables kTables = MakeTables();

constexpr const Table& Td0 = kTables.decrypt[0];
constexpr const Table& Td1 = kTables.decrypt[1];
constexpr const Table& Td2 = kTables.decrypt[2];
constexpr const Table& Td3 = kTables.decrypt[3];
constexpr const std::array<uint8_t, 256>& Sbox = kTables.sbox;

// Assembles the word from individual bytes, so the result is the same on any machine byte order.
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

inline uint32_t InverseMixColumn(uint32_t w)
{
    // The decryption tables contain the inverse S-box, so feeding them S(b) cancels it. What is
    // left is InvMixColumns of the word, which the decryption key schedule needs.
    return Td0[Sbox[B0(w)]] ^ Td1[Sbox[B1(w)]] ^ Td2[Sbox[B2(w)]] ^ Td3[Sbox[B3(w)]];
}

bool IsValidLength(int length)
{
    return length == 16 || length == 24 || length == 32;
}

// Rounds are max(Nk, Nb) + 6 counted in words: a longer length of 16 gives 10, 24 gives 12 and 32
// gives 14.
int RoundsFor(int keyLength, int blockLength)
{
    const int longer = keyLength > blockLength ? keyLength : blockLength;
    return longer / 4 + 6;
}

// ShiftRows: row r of column c comes from column c + offset[r] (mod Nb); the inverse
// takes it from column c - offset[r].
struct RowOffsets
{
    int r1, r2, r3;
};

// Only 32-byte blocks use offsets 1, 3, 4; 16- and 24-byte blocks use 1, 2, 3.
constexpr RowOffsets OffsetsFor(int columns)
{
    return columns == 8 ? RowOffsets { 1, 3, 4 } : RowOffsets { 1, 2, 3 };
}

// One block of Nb columns through all rounds, the table-driven Rijndael round with the
// row offsets of that block length. With Nb fixed at compile time the column loops
// unroll and the state stays in registers: for 16-byte blocks this is the classic
// four-table implementation.
template<int Nb, bool Inverse>
inline void CipherBlock(const unsigned char* in, unsigned char* out, const uint32_t* rk, int rounds)
{
    constexpr RowOffsets offset = OffsetsFor(Nb);
    // Example with Nb = 4: when encrypting, column 0 takes row 1 from column 1, row 2 from column
    // 2 and row 3 from column 3. When decrypting, it takes row 1 from column 3.
    constexpr auto from = [](int c, int shift) { return Inverse ? (c + Nb - shift) % Nb : (c + shift) % Nb; };
    const auto& table = Inverse ? kTables.decrypt : kTables.encrypt;
    const auto& box = Inverse ? kTables.inverseSbox : kTables.sbox;

    uint32_t s[Nb];
    uint32_t t[Nb];
    // This is the initial AddRoundKey. The whole input block is read into s before anything is
    // stored, so in and out may be the same buffer.
    for (int c = 0; c < Nb; ++c)
        s[c] = Load(in + 4 * c) ^ rk[c];
    // Rounds 1 to rounds - 1 are full rounds. One table lookup per byte does substitution, row
    // shift and column mix together, then the round key is added. Results go into t so that every
    // column reads the previous state.
    for (int round = 1; round < rounds; ++round) {
        rk += Nb;
        for (int c = 0; c < Nb; ++c)
            t[c] = table[0][B0(s[c])] ^ table[1][B1(s[from(c, offset.r1)])]
                ^ table[2][B2(s[from(c, offset.r2)])] ^ table[3][B3(s[from(c, offset.r3)])] ^ rk[c];
        for (int c = 0; c < Nb; ++c)
            s[c] = t[c];
    }
    // The final round has no column mix. It uses the plain box (the inverse box when decrypting)
    // and the last round key.
    rk += Nb;
    for (int c = 0; c < Nb; ++c)
        Store(out + 4 * c,
              Column(box[B0(s[c])], box[B1(s[from(c, offset.r1)])], box[B2(s[from(c, offset.r2)])],
                     box[B3(s[from(c, offset.r3)])])
                  ^ rk[c]);
}

template<int Nb, bool Inverse>
void CipherBlocks(const unsigned char* in, unsigned char* out, size_t n, const uint32_t* roundKeys,
                  int rounds)
{
    // Callers have checked that n is a whole number of blocks. Each block is processed on its own,
    // with no chaining.
    for (size_t at = 0; at < n; at += 4 * Nb)
        CipherBlock<Nb, Inverse>(in + at, out + at, roundKeys, rounds);
}

template<bool Inverse>
void CipherBlocks(int blockLength, const unsigned char* in, unsigned char* out, size_t n,
                  const uint32_t* roundKeys, int rounds)
{
    // SetKey accepts only 16, 24 and 32, so the default branch is the 32-byte block.
    switch (blockLength) {
    case 16:
        return CipherBlocks<4, Inverse>(in, out, n, roundKeys, rounds);
    case 24:
        return CipherBlocks<6, Inverse>(in, out, n, roundKeys, rounds);
    default:
        return CipherBlocks<8, Inverse>(in, out, n, roundKeys, rounds);
    }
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
    // Text longer than 16 bytes is cut to 16, and shorter text keeps the trailing blanks from the
    // memset.
    unsigned char key[kTextKeyLength];
    std::memset(key, ' ', sizeof key);
    std::memcpy(key, keyText, strnlen(keyText, kTextKeyLength));
    const unsigned char zeroChain[kTextKeyLength] = {};
    SetKey(key, zeroChain, kTextKeyLength, kTextKeyLength);
}

void CRijndael::SetKey(const unsigned char* key, const unsigned char* chain, int keyLength, int blockLength)
{
    // Cleared first, so any throw below leaves the object unkeyed.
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
    // Only blockLength bytes of chain are read; the rest of the 32-byte buffer stays zero.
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
    // There are Nb words for each of rounds + 1 round keys. A 16-byte key and block give 4 * 11 =
    // 44 words, while a 16-byte key with a 32-byte block gives 8 * 15 = 120, the full array.
    const int totalWords = (m_blockLength / 4) * (m_rounds + 1);
    uint32_t* w = m_encryptKey;
    for (int i = 0; i < keyWords; ++i)
        w[i] = Load(key + 4 * i);
    for (int i = keyWords; i < totalWords; ++i) {
        uint32_t temp = w[i - 1];
        // Every Nk-th word is rotated by one byte, then substituted and XORed with the round
        // constant for i / Nk. On this column layout, a left rotate by 24 moves row 1 into row 0.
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
        // Decryption round 0 uses the last encryption round key, round 1 the one before it, and so
        // on backwards.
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
    // Empty input also counts as not whole blocks.
    if (n == 0 || n % static_cast<size_t>(m_blockLength) != 0)
        throw CRijndaelError(kNotWholeBlocks);
}

void CRijndael::EncryptOne(const unsigned char* in, unsigned char* out) const
{
    RequireKey();
    CipherBlocks<false>(m_blockLength, in, out, static_cast<size_t>(m_blockLength), m_encryptKey, m_rounds);
}

void CRijndael::DecryptOne(const unsigned char* in, unsigned char* out) const
{
    RequireKey();
    CipherBlocks<true>(m_blockLength, in, out, static_cast<size_t>(m_blockLength), m_decryptKey, m_rounds);
}

void CRijndael::EncryptEcb(const unsigned char* in, unsigned char* out, size_t n) const
{
    RequireKey();
    RequireWholeBlocks(n);
    CipherBlocks<false>(m_blockLength, in, out, n, m_encryptKey, m_rounds);
}

void CRijndael::DecryptEcb(const unsigned char* in, unsigned char* out, size_t n) const
{
    RequireKey();
    RequireWholeBlocks(n);
    CipherBlocks<true>(m_blockLength, in, out, n, m_decryptKey, m_rounds);
}
