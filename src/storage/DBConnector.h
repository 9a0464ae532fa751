#pragma once

#include "security/StoredForms.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace sql {
class Connection;
}
class CUserItem;

// Whether stored texts are under the field cipher. Set by every full load from the
// master password: on when it is not empty.
class CDBReader
{
public:
    bool IsEncrypted() const { return m_encrypted.load(); }
    void SetEncrypted(bool on) { m_encrypted.store(on); }

private:
    std::atomic<bool> m_encrypted { false };
};

class CDBWriter
{
public:
    bool IsEncrypted() const { return m_encrypted.load(); }
    void SetEncrypted(bool on) { m_encrypted.store(on); }

private:
    std::atomic<bool> m_encrypted { false };
};

// The shared field cipher, keyed with the master password while the safe loads
// and used read-only afterwards.
class CDBEncrypter
{
public:
    void SetKeyFromText(std::string_view masterPassword) { m_cipher.SetKeyFromText(masterPassword); }
    std::string EncryptText(std::string_view text) const { return m_cipher.EncryptText(text); }
    std::string DecryptText(std::string_view stored) const { return m_cipher.DecryptText(stored); }

private:
    CTextCipher m_cipher;
};

// Result codes of the connection steps that are not the server's own.
namespace ConnectResult {
constexpr int Ok = 0;
constexpr int WrongMasterPassword = 256;
constexpr int NoConnection = 257;
constexpr int SchemaRefused = 258;
constexpr int DriverGaveNothing = 2005;
} // namespace ConnectResult

// The one server connection of the process and what goes with it.
class CDBConnector
{
public:
    static std::shared_ptr<CDBConnector> GetInstance();

    CDBConnector(const CDBConnector&) = delete;
    CDBConnector& operator=(const CDBConnector&) = delete;

    void SetConnectionInfo(const std::string& host, const std::string& user, const std::string& password,
                           uint16_t port);

    // The connection, made on first use when host, user and port are all set;
    // an empty handle otherwise.
    std::shared_ptr<sql::Connection> GetConnection();

    // Drops the present connection and connects again: 0, the driver's error code,
    // or 2005 when the driver gave no connection.
    int Reconnect();

    // Makes TESSARINDB the default schema: 0, 257 without a connection, 258 when refused.
    int UseSchema();

    std::shared_ptr<CDBReader> GetReader() const { return m_reader; }
    std::shared_ptr<CDBWriter> GetWriter() const { return m_writer; }
    std::shared_ptr<CDBEncrypter> GetEncrypter() const { return m_encrypter; }

    void SetCurrentUser(CUserItem* user) { m_currentUser = user; }
    CUserItem* GetCurrentUser() const { return m_currentUser; }

    const std::string& UserName() const { return m_user; }
    const std::string& Host() const { return m_host; }

    // Connects within this many seconds or reports the host unreachable.
    static constexpr int ConnectTimeoutSeconds = 10;

    // How long one read from or write to the server may wait before the statement
    // fails as a lost connection (2013 or 2006), so that a server that stops
    // answering (a dropped VPN) does not hang the window until TCP gives up.
    // The client library applies it to each wait once, without retries: a stopped
    // server is reported after this many seconds. Long enough for every legitimate
    // wait: the server ends a lock wait itself after innodb_lock_wait_timeout
    // (50 s by default) with an error of its own; the full load of a large safe
    // streams rows, so no single read waits long; a big attachment goes out in
    // many writes, each of which only waits for the network to take some bytes.
    // Short enough that a lost connection is reported within about a minute.
    static constexpr int IoTimeoutSeconds = 60;
    // Applies to the next connect. Tests shorten it to see a stopped server quickly.
    void SetIoTimeoutSeconds(int seconds);

private:
    CDBConnector() = default;
    int Connect();

    std::mutex m_mutex; // guards the handle while a worker thread replaces it
    std::shared_ptr<sql::Connection> m_connection;
    std::shared_ptr<CDBReader> m_reader = std::make_shared<CDBReader>();
    std::shared_ptr<CDBWriter> m_writer = std::make_shared<CDBWriter>();
    std::shared_ptr<CDBEncrypter> m_encrypter = std::make_shared<CDBEncrypter>();
    CUserItem* m_currentUser = nullptr;
    std::string m_host;
    std::string m_user;
    std::string m_password;
    uint16_t m_port = 0;
    int m_ioTimeoutSeconds = IoTimeoutSeconds;
};

// The master password of the safe, read once per process from DATABASEINFOTABLE.
class CMasterPwdMgr
{
public:
    static std::shared_ptr<CMasterPwdMgr> GetInstance();

    // True exactly when text equals the master password, byte for byte.
    bool IsValid(const std::string& text) const { return m_loaded && text == m_password; }
    const std::string& Password() const { return m_password; }
    // False when the read failed (no connection, refused): then nothing is valid.
    bool IsLoaded() const { return m_loaded; }

    // Forgets the password so the next GetInstance reads it again (tests, a new sign-in).
    static void Reset();

private:
    CMasterPwdMgr() = default;
    void Load();

    std::string m_password;
    bool m_loaded = false;
};

// The master password stored in DATABASEINFOTABLE: empty when there is no row.
// Returns false when the statement failed.
bool ReadMasterPassword(std::string& password);

// The same on a given connection, for callers that handle the connector's
// exceptions themselves (the full load).
std::string ReadStoredMasterPassword(sql::Connection& connection);
