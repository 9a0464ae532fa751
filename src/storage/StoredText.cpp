#include "storage/StoredText.h"

#include "storage/DBConnector.h"

namespace {

constexpr std::size_t kCipherBlock = 16;

std::string_view UpToZero(std::string_view text)
{
    const std::size_t end = text.find('\0');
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

CStoredTextCodec::CStoredTextCodec(const CDBEncrypter* encrypter, bool encrypted)
    : m_encrypter(encrypter)
    , m_encrypted(encrypted && encrypter)
{
}

std::size_t CStoredTextCodec::StoredLength(std::size_t textLength) const
{
    if (!m_encrypted)
        return textLength;
    return (textLength + kCipherBlock - 1) / kCipherBlock * kCipherBlock;
}

std::string CStoredTextCodec::Encode(std::string_view text) const
{
    if (m_encrypted)
        return m_encrypter->EncryptText(text);
    return std::string(UpToZero(text));
}

std::string CStoredTextCodec::Decode(std::string_view stored) const
{
    std::string text;
    DecodeInto(stored, text);
    return text;
}

void CStoredTextCodec::DecodeInto(std::string_view stored, std::string& text) const
{
    stored = stored.substr(0, StoredTextLimit::kReadBufferBytes);
    if (m_encrypted) {
        text = m_encrypter->DecryptText(stored);
        return;
    }
    // Without the cipher a text is read as a zero-terminated string from a buffer
    // of kReadBufferBytes, so its last byte is always the terminator.
    text.assign(UpToZero(stored.substr(0, StoredTextLimit::kLongTextBytes)));
}
