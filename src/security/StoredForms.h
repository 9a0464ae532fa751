#pragma once

#include "security/Rijndael.h"

#include <string>
#include <string_view>

// The bytes stored for every encrypted column and for the remembered master
// password. All ciphers run Rijndael in electronic-codebook mode, so equal plain
// text under one key always gives equal stored bytes: items are looked up by the
// cipher text of their name.
//
// Texts are zero-terminated 8-bit strings: a text is taken up to its first zero
// byte, which the stored forms cannot hold. None of these functions throws; a
// cipher failure gives the empty (or zero-filled) result described per function.

// The fixed key text of the stored-secret cipher (user passwords, the master
// password). Only its first 16 bytes form the key.
extern const char kStoredSecretKeyText[];

// The field cipher and the stored-secret cipher: key from a text (its first 16
// bytes, blank filled), 16-byte blocks, zero padding.
class CTextCipher
{
public:
    CTextCipher(); // without a key every call returns the empty string
    explicit CTextCipher(std::string_view keyText);

    void SetKeyFromText(std::string_view keyText);
    bool HasKey() const { return m_cipher.HasKey(); }

    // 16 * ceil(n / 16) bytes for a text of n bytes; the empty text gives no bytes.
    std::string EncryptText(std::string_view text) const;
    // The decrypted blocks up to the first zero byte; a length that is not a
    // multiple of 16 reads as the empty text.
    std::string DecryptText(std::string_view stored) const;

private:
    CRijndael m_cipher;
};

// The stored-secret cipher, keyed with kStoredSecretKeyText; made once, safe to
// use from any thread.
const CTextCipher& StoredSecretCipher();

// Attachment contents: padded with zero bytes to 24 * ceil(n / 24) and encrypted in
// 24-byte blocks under the attachment's key text (at most 23 characters, zero filled).
std::string EncryptAttachment(std::string_view keyText, std::string_view data);
// Returns exactly as many bytes as stored, padding included. Stored bytes that are
// not whole 24-byte blocks give that many zero bytes.
std::string DecryptAttachment(std::string_view keyText, std::string_view stored);

// Password-hint texts: b = 16 * ceil(n / 16) bytes of cipher text followed by one
// zero byte, under a key of the text's first 16 bytes filled with zero bytes.
std::string EncryptHint(std::string_view keyText, std::string_view text);
// Decrypts each whole 16-byte block and joins each block's bytes up to its first zero.
std::string DecryptHint(std::string_view keyText, std::string_view stored);

// Upper-case hexadecimal, two digits per byte: the form in which a cipher text is
// placed into a name look-up statement.
std::string ToHex(std::string_view bytes);
