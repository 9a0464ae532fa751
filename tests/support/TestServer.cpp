/*
 * Reads the test server's settings from the environment and gives tests an administrator
 * connection and a fresh safe over it. The free functions supply the socket, the TCP port and the
 * credentials. TestSafe owns one admin connection and a CSafeAdmin built on it, drops and
 * re-creates the safe when constructed, and forwards statements, account and group creation, and
 * codec calls. Recreate and AddAccount call UseSafe after their safe-level call, so later
 * statements run in the safe's schema.
 */
#include "TestServer.h"

#include "FieldCodec.h"

#include <cppconn/connection.h>
#include <cppconn/exception.h>
#include <cstdlib>
#include <mysql_driver.h>

namespace TestServer {

namespace {

// An unset variable gives the fallback, but a variable set to an empty string gives that empty
// string.
std::string Env(const char* name, const char* fallback = "")
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string(fallback);
}

} // namespace

bool IsConfigured()
{
    // A variable that is set but empty counts as not set.
    return !Env("TESSARIN_TEST_PORT").empty() && !Env("TESSARIN_TEST_SOCKET").empty();
}

int Port()
{
    // atoi gives 0 for a missing or non-numeric value and reports no error.
    return std::atoi(Env("TESSARIN_TEST_PORT", "0").c_str());
}

std::string Socket()
{
    return Env("TESSARIN_TEST_SOCKET");
}

std::string AdminUser()
{
    const std::string user = Env("TESSARIN_TEST_ADMIN_USER");
    // An empty value also falls back to root, whereas an empty password is passed on as it is.
    return user.empty() ? std::string("root") : user;
}

std::string AdminPassword()
{
    return Env("TESSARIN_TEST_ADMIN_PASSWORD");
}

CConnectionOptions AdminOptions()
{
    CConnectionOptions options;
    // The administrator comes in through the socket, not through the TCP port that ConnectAs uses.
    options.socket = Socket();
    options.user = AdminUser();
    options.password = AdminPassword();
    return options;
}

std::unique_ptr<CAdminConnection> ConnectAdmin()
{
    return CAdminConnection::Open(AdminOptions());
}

std::unique_ptr<sql::Connection> ConnectAs(const std::string& account, const std::string& password)
{
    sql::ConnectOptionsMap options;
    options["hostName"] = sql::SQLString("tcp://127.0.0.1:" + std::to_string(Port()));
    options["userName"] = sql::SQLString(account);
    options["password"] = sql::SQLString(password);
    // The connection charset and the result charset are both latin1, so texts travel as single
    // bytes, as a client sends them.
    options["OPT_CHARSET_NAME"] = sql::SQLString("latin1");
    options["characterSetResults"] = sql::SQLString("latin1");
    // The returned unique_ptr takes ownership of the driver's raw pointer.
    return std::unique_ptr<sql::Connection>(sql::mysql::get_driver_instance()->connect(options));
}

bool CanSignIn(const std::string& account, const std::string& password)
{
    try {
        // The connection closes as soon as the temporary unique_ptr is destroyed; only the yes or
        // no outcome is kept.
        return ConnectAs(account, password) != nullptr;
    } catch (const sql::SQLException&) {
        // Only a refusal reported as sql::SQLException becomes false; any other exception
        // propagates.
        return false;
    }
}

} // namespace TestServer

// m_admin is declared before m_safe, so it is built first and CSafeAdmin can be built over it.
// Swapping the two declarations would dereference a null pointer.
TestSafe::TestSafe(const TestSafeOptions& options)
    : m_admin(TestServer::ConnectAdmin())
    , m_safe(std::make_unique<CSafeAdmin>(*m_admin))
{
    Recreate(options);
}

void TestSafe::Recreate(const TestSafeOptions& options)
{
    // The options are stored first, so Encode and Decode use the new master password from now on.
    m_options = options;
    // Dropping first lets Init start from no safe, whatever an earlier test left behind.
    m_safe->DropSafe();
    m_safe->Init({ options.masterPassword, options.policy });
    // Makes the safe's schema the default for later Exec and Query calls.
    m_admin->UseSafe();
}

void TestSafe::Drop()
{
    m_safe->DropSafe();
}

std::string TestSafe::AddAccount(const std::string& name, const std::string& password,
                                 const CPermissions& permissions, const std::vector<std::string>& groups)
{
    // Removes a server account and its user_info row left by an earlier run, so AddUser does not
    // meet a name that already exists.
    m_admin->Execute("DROP USER IF EXISTS " + m_admin->Quote(name) + "@'%'");
    m_admin->ExecuteWith("DELETE FROM mysql.user_info WHERE USER = ?", { name });
    CNewUser user;
    user.name = name;
    user.password = password;
    user.permissions = permissions;
    user.groups = groups;
    const std::string id = m_safe->AddUser(user);
    // Selects the safe's schema again after AddUser, as Recreate does after Init.
    m_admin->UseSafe();
    return id;
}

std::string TestSafe::AddGroup(const std::string& name, int recordPermission, bool permissionPrevails)
{
    return m_safe->AddGroup(name, recordPermission, permissionPrevails);
}

void TestSafe::Exec(const std::string& statement)
{
    m_admin->Execute(statement);
}

int64_t TestSafe::QueryInt(const std::string& statement, const std::vector<std::string>& parameters)
{
    // An empty list goes to the overload that takes no parameters.
    return parameters.empty() ? m_admin->QueryInt(statement) : m_admin->QueryInt(statement, parameters);
}

std::vector<std::vector<std::string>> TestSafe::QueryRows(const std::string& statement,
                                                          const std::vector<std::string>& parameters)
{
    return m_admin->QueryRows(statement, parameters);
}

int TestSafe::KillSessions(const std::string& account)
{
    // Lists the account's sessions and leaves out the administrator's own connection, so it never
    // kills itself.
    const auto sessions = m_admin->QueryRows(
        "SELECT ID FROM information_schema.PROCESSLIST WHERE USER = ? AND ID <> CONNECTION_ID()",
        { account });
    for (const auto& session : sessions) {
        try {
            // The ID is parsed as a number and printed again, so only digits reach the KILL
            // statement.
            m_admin->Execute("KILL CONNECTION " + std::to_string(std::stoll(session.at(0))));
        } catch (const CAdminError&) {
            // The session ended by itself meanwhile.
        }
    }
    // Counts every session found, including any that ended before it could be killed.
    return static_cast<int>(sessions.size());
}

std::string TestSafe::Encode(std::string_view text) const
{
    // Builds a new codec on each call, keyed by the current master password, so after Recreate it
    // follows the new options.
    return CFieldCodec(m_options.masterPassword).Encode(text);
}

std::string TestSafe::Decode(std::string_view stored) const
{
    return CFieldCodec(m_options.masterPassword).Decode(stored);
}
