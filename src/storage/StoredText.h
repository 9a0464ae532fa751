#pragma once

#include "security/Rijndael.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class CDBEncrypter;

// Sizes of the byte-string columns that hold texts of records, types and groups.
namespace StoredTextLimit {
// A TINYBLOB column (names, labels, field values, attachment name and key).
constexpr std::size_t kTinyBlobBytes = 255;
// Other clients of the safe read every stored text back through a buffer of
// this many bytes, its terminating zero included.
constexpr std::size_t kReadBufferBytes = 4096;
// The longest note written: the longest text that survives their round trip.
// This client reads longer notes (written by other tools) whole, and writes
// such a note back only unchanged.
constexpr std::size_t kLongTextBytes = kReadBufferBytes - 1;
// Identifier columns that take a user's or group's identifier text.
constexpr std::size_t kIdentifierBytes = 16;
} // namespace StoredTextLimit

// The stored form of a text under the safe's present setting: the field-cipher
// text when the safe has a master password, the plain bytes when it has none.
// A codec is a snapshot of the connector's writer (or reader) flag and its shared
// field cipher; the cipher is only read, so one codec may serve several threads.
class CStoredTextCodec
{
public:
    // The setting texts are written with (the connector's writer flag).
    static CStoredTextCodec ForWriting();
    // The setting texts are read with (the connector's reader flag).
    static CStoredTextCodec ForReading();

    // The setting a load has just read: the field cipher keyed with the master
    // password (none when it is empty). The codec keeps its own copy of the
    // keyed cipher and decodes without going through the shared one.
    static CStoredTextCodec ForMasterPassword(const std::string& masterPassword);

    CStoredTextCodec(const CDBEncrypter* encrypter, bool encrypted);

    bool IsEncrypted() const { return m_encrypted; }

    // Bytes a text of this length takes in a column: 16 * ceil(n / 16) under the
    // cipher, n without.
    std::size_t StoredLength(std::size_t textLength) const;
    // The longest text whose stored form fits a column of this many bytes.
    std::size_t LongestFitting(std::size_t columnBytes) const;

    std::string Encode(std::string_view text) const;
    // Stored bytes back to text, up to the first zero byte, however long. Bytes
    // that are not whole cipher blocks read as the empty text.
    std::string Decode(std::string_view stored) const;
    // The same, taking over the buffer of the stored bytes where it can. The
    // text comes back without spare capacity, ready to be kept.
    std::string DecodeTaken(std::string stored) const;

private:
    // Decode for texts beyond the stack buffer, with the codec's own cipher.
    std::string DecryptLong(std::string_view stored) const;

    const CDBEncrypter* m_encrypter;
    std::shared_ptr<const CRijndael> m_cipher; // set by ForMasterPassword
    bool m_encrypted;
};
