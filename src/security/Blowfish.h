#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The Blowfish block cipher as published: 64-bit blocks taken as two big-endian
// 32-bit halves, sixteen rounds, P-array and S-boxes initialised from the digits
// of pi and then keyed by the published key schedule, which cycles through the
// key bytes. Offered block by block and in electronic-codebook mode, which is
// what the vID exchange files use for their texts and attachment files.
//
// The object is plain data. Once keyed it is only read, so one keyed object may
// serve several threads.
class CBlowfish
{
public:
    static constexpr std::size_t kBlockSize = 8;
    // The published key range is 1 to 56 bytes; the schedule reads at most 72
    // (the P-array's size), and longer keys are cut there as other
    // implementations do. An empty key leaves the P-array as initialised.
    static constexpr std::size_t kMaxKeyBytes = 72;

    explicit CBlowfish(std::string_view key);

    void EncryptBlock(uint32_t& left, uint32_t& right) const;
    void DecryptBlock(uint32_t& left, uint32_t& right) const;

    // Electronic-codebook mode over every whole 8-byte block of the data; a
    // partial block at the end is left as it is (callers pad first).
    void EncryptEcb(unsigned char* data, std::size_t length) const;
    void DecryptEcb(unsigned char* data, std::size_t length) const;

private:
    uint32_t Round(uint32_t half) const;

    std::array<uint32_t, 18> m_p;
    std::array<std::array<uint32_t, 256>, 4> m_s;
};
