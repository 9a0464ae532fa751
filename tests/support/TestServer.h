#pragma once

// The test server and fresh safes on it, for the suites that talk to a real server
// (storage, tools, app). scripts/test starts a private server and sets
//   TESSARIN_TEST_PORT, TESSARIN_TEST_SOCKET            where it listens
//   TESSARIN_TEST_ADMIN_USER, TESSARIN_TEST_ADMIN_PASSWORD  its administrator (root, none)
// A suite run without them skips its server tests with a message.

#include "AdminConnection.h"
#include "SafeAdmin.h"

#include <QTest>
#include <cppconn/connection.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TestServer {

bool IsConfigured();
int Port();
std::string Socket();
std::string AdminUser();
std::string AdminPassword();

// The administrator, through the socket.
CConnectionOptions AdminOptions();
std::unique_ptr<CAdminConnection> ConnectAdmin();

// An account's own connection as a client makes it: TCP to 127.0.0.1 on the test
// port, Windows-1252 texts. Throws sql::SQLException when the server refuses.
std::unique_ptr<sql::Connection> ConnectAs(const std::string& account, const std::string& password);
// Whether the server lets the account in with this password.
bool CanSignIn(const std::string& account, const std::string& password);

} // namespace TestServer

#define TESSARIN_REQUIRE_SERVER()                                                                            \
    do {                                                                                                     \
        if (!TestServer::IsConfigured())                                                                     \
            QSKIP("no test server: TESSARIN_TEST_PORT and TESSARIN_TEST_SOCKET are not set (scripts/test "   \
                  "sets them)");                                                                             \
    } while (false)

struct TestSafeOptions
{
    std::string masterPassword; // empty: texts stored in clear
    std::optional<CPasswordPolicy> policy; // nothing: no policy rows
};

// A fresh safe on the test server: whatever safe was there is dropped with its accounts.
// Every helper throws (and so fails the test) when the server refuses.
class TestSafe
{
public:
    explicit TestSafe(const TestSafeOptions& options = {});

    // Drops the safe and re-creates it with other options.
    void Recreate(const TestSafeOptions& options);
    void Drop();

    // Adds an account (server account, grants, rows, personal group) that joins the given
    // groups; a server account of that name left behind by an earlier run is dropped first.
    // Returns the account's identifier.
    std::string AddAccount(const std::string& name, const std::string& password,
                           const CPermissions& permissions = { 7, 7, 7, 63 },
                           const std::vector<std::string>& groups = {});
    std::string AddGroup(const std::string& name, int recordPermission = 7, bool permissionPrevails = false);

    // Administrator statements on the safe (TESSARINDB is the default schema).
    void Exec(const std::string& statement);
    int64_t QueryInt(const std::string& statement, const std::vector<std::string>& parameters = {});
    std::vector<std::vector<std::string>> QueryRows(const std::string& statement,
                                                    const std::vector<std::string>& parameters = {});

    // Ends every session of the account on the server, as a lost connection would.
    // Returns how many there were.
    int KillSessions(const std::string& account);

    // The stored form of an item text under this safe's master password.
    std::string Encode(std::string_view text) const;
    std::string Decode(std::string_view stored) const;

    const std::string& MasterPassword() const { return m_options.masterPassword; }
    CAdminConnection& Admin() { return *m_admin; }
    CSafeAdmin& Safe() { return *m_safe; }

private:
    TestSafeOptions m_options;
    std::unique_ptr<CAdminConnection> m_admin;
    std::unique_ptr<CSafeAdmin> m_safe;
};
