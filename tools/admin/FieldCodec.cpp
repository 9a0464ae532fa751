/*
 * Turns item texts into their stored form and back, and reads, writes and checks the DBPASSWORD
 * row. CFieldCodec holds a cipher only for a non-empty master password; without one, texts pass
 * through unchanged. The row itself is kept under the separate stored-secret cipher, not under the
 * field cipher.
 */
#include "FieldCodec.h"

#include "AdminConnection.h"

#include <cppconn/prepared_statement.h>
#include <cppconn/resultset.h>

namespace {

// Clients copy the master password into a 40-byte buffer with its terminating zero.
constexpr size_t kMaxMasterPasswordLength = 39;

} // namespace

CFieldCodec::CFieldCodec(std::string_view masterPassword)
{
    // An empty password leaves no cipher, so IsEncrypted is false.
    if (!masterPassword.empty())
        m_cipher.emplace(masterPassword);
}

std::string CFieldCodec::Encode(std::string_view text) const
{
    return m_cipher ? m_cipher->EncryptText(text) : std::string(text);
}

std::string CFieldCodec::Decode(std::string_view stored) const
{
    if (m_cipher)
        return m_cipher->DecryptText(stored);
    // Plain texts are zero-terminated strings for the clients.
    return std::string(stored.substr(0, stored.find('\0')));
}

std::optional<std::string> CFieldCodec::DecodeStrict(std::string_view stored) const
{
    std::string text = Decode(stored);
    // For example, in plain mode the stored bytes "abc\0x" decode to "abc", which encodes back to
    // "abc" and so is refused.
    if (Encode(text) != stored)
        return std::nullopt;
    return text;
}

namespace MasterPasswordRow {

std::string Read(CAdminConnection& connection)
{
    auto rows = connection.Query("SELECT VALUE FROM DATABASEINFOTABLE WHERE NAME='DBPASSWORD'");
    return WithServerErrors("cannot read the master password", [&]() -> std::string {
        // A missing row reads as an empty password, the same as a safe without one.
        if (!rows->next())
            return {};
        return StoredSecretCipher().DecryptText(ReadBlob(*rows, 1));
    });
}

void Write(CAdminConnection& connection, std::string_view masterPassword)
{
    WithServerErrors("cannot store the master password", [&] {
        // Deleting the row keeps Read's empty result meaning "no master password".
        if (masterPassword.empty()) {
            connection.Execute("DELETE FROM DATABASEINFOTABLE WHERE NAME='DBPASSWORD'");
            return;
        }
        // REPLACE overwrites an existing DBPASSWORD row or inserts one.
        auto statement = connection.Prepare("REPLACE INTO DATABASEINFOTABLE VALUES('DBPASSWORD', ?)");
        BlobBinder binder;
        binder.Bind(*statement, 1, StoredSecretCipher().EncryptText(masterPassword));
        statement->executeUpdate();
    });
}

std::optional<std::string> Check(std::string_view masterPassword)
{
    // The length counts bytes, so a 39-byte password passes and a 40-byte one is refused.
    if (masterPassword.size() > kMaxMasterPasswordLength)
        return "a master password may have at most " + std::to_string(kMaxMasterPasswordLength)
            + " characters";
    // A zero byte would cut the password short where clients read it as a zero-terminated string.
    if (masterPassword.find('\0') != std::string_view::npos)
        return std::string("a master password cannot hold a zero byte");
    return std::nullopt;
}

} // namespace MasterPasswordRow
