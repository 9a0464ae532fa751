/*
 * Keys the Blowfish cipher and runs it over 8-byte blocks. The constructor loads the initial
 * tables, mixes the key into the P-array, and then rewrites every table entry by encrypting with
 * the tables as they stand, so keying finishes before any block is processed. The ECB methods
 * split each block into two big-endian words, run the sixteen-round block functions on them and
 * store the result in place.
 */
#include "security/Blowfish.h"

#include <algorithm>

namespace {

#include "security/BlowfishTables.inc"

uint32_t LoadBigEndian(const unsigned char* p)
{
    // Bytes 01 02 03 04 give 0x01020304.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void StoreBigEndian(uint32_t value, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

} // namespace

CBlowfish::CBlowfish(std::string_view key)
{
    std::copy(std::begin(kInitialP), std::end(kInitialP), m_p.begin());
    std::copy(std::begin(kInitialS0), std::end(kInitialS0), m_s[0].begin());
    std::copy(std::begin(kInitialS1), std::end(kInitialS1), m_s[1].begin());
    std::copy(std::begin(kInitialS2), std::end(kInitialS2), m_s[2].begin());
    std::copy(std::begin(kInitialS3), std::end(kInitialS3), m_s[3].begin());

    // With a 3-byte key k0 k1 k2, the first P word takes k0 k1 k2 k0 and the next takes k1 k2 k0
    // k1.
    key = key.substr(0, kMaxKeyBytes);
    if (!key.empty()) {
        std::size_t next = 0;
        for (uint32_t& p : m_p) {
            uint32_t word = 0;
            for (int i = 0; i < 4; ++i) {
                word = (word << 8) | static_cast<unsigned char>(key[next]);
                next = (next + 1) % key.size();
            }
            p ^= word;
        }
    }

    // Each subkey pair is the encryption of the previous pair, starting from zero.
    uint32_t left = 0;
    uint32_t right = 0;
    // Nine encryptions rewrite the 18 P entries and 512 more rewrite the S-boxes, with the
    // left/right chain running on without reset.
    for (std::size_t i = 0; i < m_p.size(); i += 2) {
        EncryptBlock(left, right);
        m_p[i] = left;
        m_p[i + 1] = right;
    }
    for (auto& box : m_s) {
        for (std::size_t i = 0; i < box.size(); i += 2) {
            EncryptBlock(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

uint32_t CBlowfish::Round(uint32_t half) const
{
    // Sums wrap modulo 2^32, and the half's top byte indexes the first box.
    return ((m_s[0][half >> 24] + m_s[1][(half >> 16) & 0xFF]) ^ m_s[2][(half >> 8) & 0xFF]) + m_s[3][half & 0xFF];
}

void CBlowfish::EncryptBlock(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left;
    uint32_t r = right;
    for (int i = 0; i < 16; i += 2) {
        l ^= m_p[i];
        r ^= Round(l);
        r ^= m_p[i + 1];
        l ^= Round(r);
    }
    // The output halves are crossed and whitened with P[17] and P[16].
    left = r ^ m_p[17];
    right = l ^ m_p[16];
}

void CBlowfish::DecryptBlock(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left;
    uint32_t r = right;
    for (int i = 17; i > 1; i -= 2) {
        l ^= m_p[i];
        r ^= Round(l);
        r ^= m_p[i - 1];
        l ^= Round(r);
    }
    left = r ^ m_p[0];
    right = l ^ m_p[1];
}

void CBlowfish::EncryptEcb(unsigned char* data, std::size_t length) const
{
    // For a length of 20, the blocks at 0 and 8 change and the last 4 bytes stay as they are.
    for (std::size_t at = 0; at + kBlockSize <= length; at += kBlockSize) {
        uint32_t left = LoadBigEndian(data + at);
        uint32_t right = LoadBigEndian(data + at + 4);
        EncryptBlock(left, right);
        StoreBigEndian(left, data + at);
        StoreBigEndian(right, data + at + 4);
    }
}

void CBlowfish::DecryptEcb(unsigned char* data, std::size_t length) const
{
    for (std::size_t at = 0; at + kBlockSize <= length; at += kBlockSize) {
        uint32_t left = LoadBigEndian(data + at);
        uint32_t right = LoadBigEndian(data + at + 4);
        DecryptBlock(left, right);
        StoreBigEndian(left, data + at);
        StoreBigEndian(right, data + at + 4);
    }
}
