#pragma once

#include "security/StoredForms.h"

#include <optional>
#include <string>
#include <string_view>

class CAdminConnection;

// The stored form of the safe's item texts (names, labels, values, notes, attachment
// names and keys): the field cipher keyed with the master password, or the plain bytes
// when the safe has no master password.
class CFieldCodec
{
public:
    explicit CFieldCodec(std::string_view masterPassword);

    bool IsEncrypted() const { return m_cipher.has_value(); }
    std::string Encode(std::string_view text) const;
    std::string Decode(std::string_view stored) const;

    // The decoded text when stored is exactly what Encode makes of it, or nothing: bytes
    // written under another key, cut short or padded wrongly do not survive the round trip.
    std::optional<std::string> DecodeStrict(std::string_view stored) const;

private:
    std::optional<CTextCipher> m_cipher;
};

namespace MasterPasswordRow {

// The master password of the safe (the DBPASSWORD row under the stored-secret cipher);
// empty when there is no row. Needs the schema selected.
std::string Read(CAdminConnection& connection);

// Writes or, for an empty password, deletes the row. Needs the schema selected.
void Write(CAdminConnection& connection, std::string_view masterPassword);

// Why this text cannot be a master password, or nothing when it can.
std::optional<std::string> Check(std::string_view masterPassword);

} // namespace MasterPasswordRow
