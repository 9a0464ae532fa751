/*
 * Builds the stored byte forms of field texts, stored secrets, hints and attachments on top of
 * CRijndael in ECB mode. The forms differ in key construction and block size. CTextCipher
 * blank-fills its key text to 16 bytes, while attachment and hint keys are zero-filled to their
 * block length, 24 and 16. EncryptPadded zero-pads the plain bytes to whole blocks, so text
 * decryption recovers the text by cutting at the first zero byte; attachment decryption instead
 * returns every decrypted byte, padding included.
 */
#include "security/StoredForms.h"

#include <cstring>

const char kStoredSecretKeyText[] = "Lanterns (q) 1987 by Orchidfalls, Ltd. ";

namespace {

constexpr size_t kTextBlock = 16;
constexpr size_t kAttachmentBlock = 24;
// One byte less than the key length, so the last key byte is always zero.
constexpr size_t kAttachmentKeyCharacters = kAttachmentBlock - 1;

// Texts end at their first zero byte, as everywhere in the stored forms.
std::string_view UpToZero(std::string_view text)
{
    const size_t end = text.find('\0');
    return end == std::string_view::npos ? text : text.substr(0, end);
}

// Example: 17 bytes in 16-byte blocks round up to 32, and 0 stays 0.
size_t RoundUp(size_t n, size_t block)
{
    return (n + block - 1) / block * block;
}

unsigned char* Bytes(std::string& s)
{
    return reinterpret_cast<unsigned char*>(s.data());
}

// A key of keyLength bytes: the text's first characters (at most maxCharacters),
// the rest zero bytes.
std::string ZeroFilledKey(std::string_view keyText, size_t keyLength, size_t maxCharacters)
{
    std::string key(keyLength, '\0');
    // The text is cut at its first zero, then to maxCharacters; the remaining bytes of key keep
    // their zero fill.
    const std::string_view used = UpToZero(keyText).substr(0, maxCharacters);
    std::memcpy(key.data(), used.data(), used.size());
    return key;
}

CRijndael ZeroFilledKeyCipher(std::string_view keyText, size_t blockLength, size_t maxCharacters)
{
    // Key length equals block length: 24 bytes for attachments (12 rounds) and 16 bytes for hints
    // (10 rounds).
    std::string key = ZeroFilledKey(keyText, blockLength, maxCharacters);
    const std::string chain(blockLength, '\0');
    CRijndael cipher;
    cipher.SetKey(Bytes(key), reinterpret_cast<const unsigned char*>(chain.data()),
                  static_cast<int>(blockLength), static_cast<int>(blockLength));
    return cipher;
}

// Plain bytes padded with zero bytes to whole blocks, encrypted in place. On a
// cipher failure the buffer is zero filled again.
std::string EncryptPadded(const CRijndael& cipher, std::string_view plain, size_t blockLength)
{
    std::string buffer(RoundUp(plain.size(), blockLength), '\0');
    // Empty plain text gives no blocks, because EncryptEcb refuses zero bytes.
    if (buffer.empty())
        return buffer;
    std::memcpy(buffer.data(), plain.data(), plain.size());
    try {
        cipher.EncryptEcb(Bytes(buffer), Bytes(buffer), buffer.size());
    } catch (const CRijndaelError&) {
        buffer.assign(buffer.size(), '\0');
    }
    return buffer;
}

} // namespace

CTextCipher::CTextCipher() = default;

CTextCipher::CTextCipher(std::string_view keyText)
{
    SetKeyFromText(keyText);
}

void CTextCipher::SetKeyFromText(std::string_view keyText)
{
    // Cutting at the first zero and at 16 bytes before the char* overload keeps the resulting key
    // independent of anything past that point in the view.
    const std::string key(UpToZero(keyText).substr(0, kTextBlock));
    m_cipher.SetKeyFromText(key.c_str());
}

std::string CTextCipher::EncryptText(std::string_view text) const
{
    if (!HasKey())
        return {};
    return EncryptPadded(m_cipher, UpToZero(text), kTextBlock);
}

std::string CTextCipher::DecryptText(std::string_view stored) const
{
    // These checks return the empty text where DecryptEcb would otherwise throw.
    if (!HasKey() || stored.empty() || stored.size() % kTextBlock != 0)
        return {};
    std::string plain(stored);
    try {
        m_cipher.DecryptEcb(Bytes(plain), Bytes(plain), plain.size());
    } catch (const CRijndaelError&) {
        return {};
    }
    // Drops the zero padding. A zero byte inside the decrypted text also ends it there.
    plain.resize(UpToZero(plain).size());
    return plain;
}

const CTextCipher& StoredSecretCipher()
{
    // C++ runs a function-local static's initialisation once, even with concurrent first callers;
    // afterwards only const methods read it.
    static const CTextCipher cipher(kStoredSecretKeyText);
    return cipher;
}

std::string EncryptAttachment(std::string_view keyText, std::string_view data)
{
    const CRijndael cipher = ZeroFilledKeyCipher(keyText, kAttachmentBlock, kAttachmentKeyCharacters);
    return EncryptPadded(cipher, data, kAttachmentBlock);
}

std::string DecryptAttachment(std::string_view keyText, std::string_view stored)
{
    std::string plain(stored);
    // Empty input returns empty, because DecryptEcb refuses zero bytes.
    if (plain.empty())
        return plain;
    try {
        const CRijndael cipher = ZeroFilledKeyCipher(keyText, kAttachmentBlock, kAttachmentKeyCharacters);
        cipher.DecryptEcb(Bytes(plain), Bytes(plain), plain.size());
    } catch (const CRijndaelError&) {
        plain.assign(plain.size(), '\0');
    }
    return plain;
}

std::string EncryptHint(std::string_view keyText, std::string_view text)
{
    const CRijndael cipher = ZeroFilledKeyCipher(keyText, kTextBlock, kTextBlock);
    std::string stored = EncryptPadded(cipher, UpToZero(text), kTextBlock);
    // The extra zero byte makes the stored form b + 1 bytes long. DecryptHint reads only whole
    // blocks, so it skips this byte.
    stored.push_back('\0');
    return stored;
}

std::string DecryptHint(std::string_view keyText, std::string_view stored)
{
    const CRijndael cipher = ZeroFilledKeyCipher(keyText, kTextBlock, kTextBlock);
    std::string text;
    unsigned char block[kTextBlock];
    // Only whole 16-byte blocks are read, so the trailing zero byte and any partial tail are
    // ignored. Each block is cut at its own first zero before the pieces are joined.
    for (size_t at = 0; at + kTextBlock <= stored.size(); at += kTextBlock) {
        cipher.DecryptOne(reinterpret_cast<const unsigned char*>(stored.data()) + at, block);
        text.append(UpToZero(std::string_view(reinterpret_cast<const char*>(block), kTextBlock)));
    }
    return text;
}

std::string ToHex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // High nibble first, so byte 0x3C becomes "3C".
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0f]);
    }
    return hex;
}
