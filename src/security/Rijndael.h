#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

// Raised by CRijndael for every misuse. The message is one of five fixed texts:
// "Empty key", "Incorrect key length", "Incorrect block length",
// "Object not Initialized", "Data not multiple of Block Size".
class CRijndaelError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The Rijndael block cipher (AES is its 16-byte-block case) with key and block
// lengths of 16, 24 or 32 bytes, offered block by block and in electronic-codebook
// mode. Every stored secret of the system is built on it.
//
// The object is plain data: copy it freely. Once keyed, the encrypt and decrypt
// operations only read the object, so one keyed object may serve several threads.
class CRijndael
{
public:
    static constexpr int kMaxBlockLength = 32;
    static constexpr int kMaxRounds = 14;

    CRijndael();
    // Null: no key. Otherwise keys the object from the text (see SetKeyFromText).
    explicit CRijndael(const char* keyText);
    virtual ~CRijndael();

    CRijndael(const CRijndael&) = default;
    CRijndael& operator=(const CRijndael&) = default;

    // The key is the first 16 bytes of the text, filled up with blanks (0x20) when
    // the text is shorter; key length 16, block length 16, zero chain block.
    // A null text leaves the object without a key.
    void SetKeyFromText(const char* keyText);

    // Expands the key for both directions. A null chain means a zero chain block.
    // Throws CRijndaelError; after a failure the object has no key.
    void SetKey(const unsigned char* key, const unsigned char* chain, int keyLength, int blockLength);

    // One block of BlockLength() bytes. in and out may be the same buffer.
    void EncryptOne(const unsigned char* in, unsigned char* out) const;
    void DecryptOne(const unsigned char* in, unsigned char* out) const;

    // n bytes, a non-zero multiple of BlockLength(), each block on its own.
    void EncryptEcb(const unsigned char* in, unsigned char* out, size_t n) const;
    void DecryptEcb(const unsigned char* in, unsigned char* out, size_t n) const;

    bool HasKey() const { return m_keyReady; }
    int BlockLength() const { return m_blockLength; }
    int KeyLength() const { return m_keyLength; }
    int Rounds() const { return m_rounds; }

private:
    static constexpr int kMaxRoundKeyWords = (kMaxRounds + 1) * (kMaxBlockLength / 4);

    void RequireKey() const;
    void RequireWholeBlocks(size_t n) const;
    void ExpandEncryptionKey(const unsigned char* key);
    void DeriveDecryptionKey();

    // Round keys as little-endian column words: round r, column c at r * Nb + c.
    uint32_t m_encryptKey[kMaxRoundKeyWords] = {};
    uint32_t m_decryptKey[kMaxRoundKeyWords] = {};
    unsigned char m_initialChain[kMaxBlockLength] = {};
    unsigned char m_chain[kMaxBlockLength] = {}; // kept as state only: no chaining mode is offered
    int m_keyLength = 16;
    int m_blockLength = 16;
    int m_rounds = 10;
    bool m_keyReady = false;
};
