/*
 * Converts texts to and from their column bytes under one of three settings: plain bytes cut at
 * the first zero, the codec's own Rijndael cipher in ECB mode over zero-padded 16-byte blocks, or
 * the connector's encrypter. The factories either snapshot the connector's flags or key a private
 * cipher. Encode and Decode pick the path from m_encrypted and from whether m_cipher is set.
 */
#include "storage/StoredText.h"

#include "storage/DBConnector.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kCipherBlock = 16;

std::string_view UpToZero(std::string_view text)
{
    const std::size_t end = text.find('\0');
    // A zero byte ends a text: plain storage drops what follows it, and cipher padding is made of
    // zeros.
    return end == std::string_view::npos ? text : text.substr(0, end);
}

} // namespace

CStoredTextCodec CStoredTextCodec::ForWriting()
{
    const auto connector = CDBConnector::GetInstance();
    return CStoredTextCodec(connector->GetEncrypter().get(), connector->GetWriter()->IsEncrypted());
}

CStoredTextCodec CStoredTextCodec::ForReading()
{
    const auto connector = CDBConnector::GetInstance();
    return CStoredTextCodec(connector->GetEncrypter().get(), connector->GetReader()->IsEncrypted());
}

CStoredTextCodec CStoredTextCodec::ForMasterPassword(const std::string& masterPassword)
{
    // An empty password leaves a plain codec; otherwise encryption is on only if the cipher took a
    // key.
    CStoredTextCodec codec(nullptr, false);
    if (!masterPassword.empty()) {
        // The field cipher's key: the password's first 16 bytes, blank filled.
        codec.m_cipher = std::make_shared<const CRijndael>(masterPassword.c_str());
        codec.m_encrypted = codec.m_cipher->HasKey();
    }
    return codec;
}

// A null encrypter forces plain mode, so the encrypter path never runs without one.
CStoredTextCodec::CStoredTextCodec(const CDBEncrypter* encrypter, bool encrypted)
    : m_encrypter(encrypter)
    , m_encrypted(encrypted && encrypter)
{
}

std::size_t CStoredTextCodec::StoredLength(std::size_t textLength) const
{
    if (!m_encrypted)
        return textLength;
    // 17 gives 32, 16 gives 16, 0 gives 0.
    return (textLength + kCipherBlock - 1) / kCipherBlock * kCipherBlock;
}

std::size_t CStoredTextCodec::LongestFitting(std::size_t columnBytes) const
{
    std::size_t n = columnBytes;
    // Under the cipher, for 255 bytes StoredLength is 256 for every n from 241 to 255, so n stops
    // at 240.
    while (n > 0 && StoredLength(n) > columnBytes)
        --n;
    return n;
}

std::string CStoredTextCodec::Encode(std::string_view text) const
{
    if (m_encrypted && m_cipher) {
        text = UpToZero(text);
        // Zero-filled, so the copied text is followed by its padding; the empty text stores as no
        // bytes.
        std::string stored(StoredLength(text.size()), '\0');
        if (stored.empty())
            return stored;
        std::memcpy(stored.data(), text.data(), text.size());
        auto* bytes = reinterpret_cast<unsigned char*>(stored.data());
        try {
            m_cipher->EncryptEcb(bytes, bytes, stored.size());
        } catch (const CRijndaelError&) {
            return {};
        }
        return stored;
    }
    // The connector's encrypter gets the whole view, zero bytes included.
    if (m_encrypted)
        return m_encrypter->EncryptText(text);
    return std::string(UpToZero(text));
}

// Texts are read whole: a note cut short here would be written back cut by the
// next save of its record.
std::string CStoredTextCodec::Decode(std::string_view stored) const
{
    if (!m_encrypted)
        return std::string(UpToZero(stored));
    if (!m_cipher)
        return m_encrypter->DecryptText(stored);
    if (stored.empty() || stored.size() % kCipherBlock != 0)
        return {};
    // Longer cipher texts would not fit the stack buffer below.
    if (stored.size() > StoredTextLimit::kReadBufferBytes)
        return DecryptLong(stored);
    // Decrypted on the stack, so that the text is made once at its own size.
    unsigned char plain[StoredTextLimit::kReadBufferBytes];
    try {
        m_cipher->DecryptEcb(reinterpret_cast<const unsigned char*>(stored.data()), plain, stored.size());
    } catch (const CRijndaelError&) {
        return {};
    }
    const auto* text = reinterpret_cast<const char*>(plain);
    // strnlen stays within the decrypted bytes, because a text filling its last block has no zero,
    // such as 16 characters in 16 bytes.
    return std::string(text, strnlen(text, stored.size()));
}

std::string CStoredTextCodec::DecryptLong(std::string_view stored) const
{
    std::string plain(stored);
    auto* bytes = reinterpret_cast<unsigned char*>(plain.data());
    try {
        m_cipher->DecryptEcb(bytes, bytes, plain.size());
    } catch (const CRijndaelError&) {
        return {};
    }
    plain.resize(UpToZero(plain).size());
    // Drops the padding's leftover capacity.
    plain.shrink_to_fit();
    return plain;
}

std::string CStoredTextCodec::DecodeTaken(std::string stored) const
{
    if (m_encrypted)
        return Decode(stored);
    const std::size_t end = UpToZero(stored).size();
    // Cuts in place, reusing the caller's buffer.
    if (end < stored.size())
        stored.resize(end);
    return stored;
}
