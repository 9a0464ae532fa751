/*
 * Opens an administrative MySQL connection over TCP or a Unix socket and wraps the driver's calls
 * so that server errors surface through WithServerErrors under a short label of what was being
 * done. Plain statements go through Execute, ExecuteUpdate and Query, while QueryInt, QueryRows
 * and ExecuteWith bind their texts as string parameters of a prepared statement. UseSafe must run
 * before statements that name tables without a schema, since it checks for TESSARINDB and makes it
 * current. CTransaction begins on construction and rolls back in its destructor unless Commit
 * succeeded.
 */
#include "AdminConnection.h"

#include <cppconn/prepared_statement.h>
#include <cppconn/resultset.h>
#include <cppconn/resultset_metadata.h>
#include <cppconn/statement.h>
#include <cstdlib>
#include <mysql_connection.h>
#include <mysql_driver.h>

namespace {

constexpr const char* kSafeSchema = "TESSARINDB";

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    // An unset variable and one set to the empty string both give the fallback.
    return value && *value ? std::string(value) : fallback;
}

std::string HostUrl(const CConnectionOptions& options)
{
    if (!options.host.empty())
        return "tcp://" + options.host + ":" + std::to_string(options.port);
    return "unix://" + (options.socket.empty() ? DefaultServerSocket() : options.socket);
}

} // namespace

// With HOME=/home/u and neither XDG variable nor TESSARIN_SERVER_DIR set this gives
// /home/u/.local/share/tessarin/server/mysqld.sock; TESSARIN_SERVER_DIR replaces the whole
// directory.
std::string DefaultServerSocket()
{
    const std::string home = EnvOr("HOME", "");
    const std::string dataHome = EnvOr("XDG_DATA_HOME", home + "/.local/share");
    return EnvOr("TESSARIN_SERVER_DIR", dataHome + "/tessarin/server") + "/mysqld.sock";
}

// Produces text such as "query failed: <driver message> (error N)", where N is the server's error
// code.
std::string ServerErrorText(std::string_view doing, const sql::SQLException& error)
{
    std::string text(doing);
    text += ": ";
    text += error.what();
    text += " (error " + std::to_string(error.getErrorCode()) + ")";
    return text;
}

std::unique_ptr<CAdminConnection> CAdminConnection::Open(const CConnectionOptions& options)
{
    const std::string url = HostUrl(options);
    sql::ConnectOptionsMap map;
    map["hostName"] = sql::SQLString(url);
    map["userName"] = sql::SQLString(options.user);
    map["password"] = sql::SQLString(options.password);
    // Together with the results setting below, texts travel in latin1 both ways.
    map["OPT_CHARSET_NAME"] = sql::SQLString("latin1");
    // Without this the driver leaves the results in the server's character set (utf8mb4):
    // names read back would not be the bytes that were written.
    map["characterSetResults"] = sql::SQLString("latin1");
    map["OPT_CONNECT_TIMEOUT"] = 10;
    // A dropped connection is not reopened behind the caller's back, which would lose the schema
    // chosen by UseSafe and any open transaction.
    map["OPT_RECONNECT"] = false;
    try {
        std::unique_ptr<sql::Connection> connection(sql::mysql::get_driver_instance()->connect(map));
        // A null connection is reported like any other connect failure.
        if (!connection)
            throw CAdminError("cannot connect to " + url + ": the driver gave no connection");
        return std::make_unique<CAdminConnection>(std::move(connection));
    } catch (const sql::SQLException& error) {
        // The message names the URL and user, never the password.
        throw CAdminError(ServerErrorText("cannot connect to " + url + " as " + options.user, error));
    }
}

CAdminConnection::CAdminConnection(std::unique_ptr<sql::Connection> connection)
    : m_connection(std::move(connection))
{
}

CAdminConnection::~CAdminConnection() = default;

void CAdminConnection::Execute(const std::string& statement)
{
    WithServerErrors("statement failed", [&] {
        std::unique_ptr<sql::Statement> plain(m_connection->createStatement());
        // execute is true when the statement produced a result set; the temporary unique_ptr frees
        // it at once.
        if (plain->execute(statement))
            std::unique_ptr<sql::ResultSet>(plain->getResultSet()); // rows nobody asked for
    });
}

uint64_t CAdminConnection::ExecuteUpdate(const std::string& statement)
{
    return WithServerErrors("statement failed", [&] {
        std::unique_ptr<sql::Statement> plain(m_connection->createStatement());
        return static_cast<uint64_t>(plain->executeUpdate(statement));
    });
}

std::unique_ptr<sql::ResultSet> CAdminConnection::Query(const std::string& statement)
{
    return WithServerErrors("query failed", [&] {
        std::unique_ptr<sql::Statement> plain(m_connection->createStatement());
        return std::unique_ptr<sql::ResultSet>(plain->executeQuery(statement));
    });
}

std::unique_ptr<sql::PreparedStatement> CAdminConnection::Prepare(const std::string& statement)
{
    return WithServerErrors("statement failed", [&] {
        return std::unique_ptr<sql::PreparedStatement>(m_connection->prepareStatement(statement));
    });
}

// The query itself is checked inside Query; only reading the row is wrapped here. No row or a NULL
// both give 0, so an aggregate over no rows reads as 0.
int64_t CAdminConnection::QueryInt(const std::string& statement)
{
    auto rows = Query(statement);
    return WithServerErrors("query failed", [&]() -> int64_t {
        if (!rows->next() || rows->isNull(1))
            return 0;
        return rows->getInt64(1);
    });
}

std::vector<std::string> CAdminConnection::QueryTexts(const std::string& statement)
{
    auto rows = Query(statement);
    return WithServerErrors("query failed", [&] {
        std::vector<std::string> texts;
        while (rows->next())
            texts.push_back(ReadText(*rows, 1));
        return texts;
    });
}

namespace {

// Parameters fill the placeholders in order, all as strings; the driver counts from 1, hence i +
// 1.
std::unique_ptr<sql::PreparedStatement> PrepareWith(sql::Connection& connection, const std::string& statement,
                                                    const std::vector<std::string>& parameters)
{
    std::unique_ptr<sql::PreparedStatement> prepared(connection.prepareStatement(statement));
    for (size_t i = 0; i < parameters.size(); ++i)
        prepared->setString(static_cast<unsigned>(i + 1), sql::SQLString(parameters[i]));
    return prepared;
}

} // namespace

// Unlike the one-argument overload, this prepares a statement on each call; the same zero rule
// applies.
int64_t CAdminConnection::QueryInt(const std::string& statement, const Texts& parameters)
{
    return WithServerErrors("query failed", [&]() -> int64_t {
        auto prepared = PrepareWith(*m_connection, statement, parameters);
        std::unique_ptr<sql::ResultSet> rows(prepared->executeQuery());
        if (!rows->next() || rows->isNull(1))
            return 0;
        return rows->getInt64(1);
    });
}

std::vector<CAdminConnection::Texts> CAdminConnection::QueryRows(const std::string& statement,
                                                                 const Texts& parameters)
{
    return WithServerErrors("query failed", [&] {
        auto prepared = PrepareWith(*m_connection, statement, parameters);
        std::unique_ptr<sql::ResultSet> rows(prepared->executeQuery());
        // The column count is read once, so every row vector holds exactly that many texts.
        const int columns = static_cast<int>(rows->getMetaData()->getColumnCount());
        std::vector<Texts> result;
        while (rows->next()) {
            Texts row;
            for (int column = 1; column <= columns; ++column)
                row.push_back(ReadText(*rows, column));
            result.push_back(std::move(row));
        }
        return result;
    });
}

uint64_t CAdminConnection::ExecuteWith(const std::string& statement, const Texts& parameters)
{
    return WithServerErrors("statement failed", [&] {
        auto prepared = PrepareWith(*m_connection, statement, parameters);
        return static_cast<uint64_t>(prepared->executeUpdate());
    });
}

// The result carries its own surrounding single quotes; only a MySQL_Connection can escape, any
// other driver connection throws.
std::string CAdminConnection::Quote(std::string_view text)
{
    // The driver's own escaping knows the connection's character set and whether the
    // server takes backslashes as escapes.
    auto* native = dynamic_cast<sql::mysql::MySQL_Connection*>(m_connection.get());
    if (!native)
        throw CAdminError("the database driver cannot escape texts");
    const sql::SQLString escaped = native->escapeString(sql::SQLString(text.data(), text.size()));
    return "'" + escaped.asStdString() + "'";
}

bool CAdminConnection::SafeExists()
{
    // The schema name is a constant, so it is concatenated rather than bound.
    return QueryInt(std::string("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '")
                    + kSafeSchema + "'")
        > 0;
}

void CAdminConnection::UseSafe()
{
    if (!SafeExists())
        throw CAdminError(
            "there is no safe on this server (schema TESSARINDB does not exist); run init first");
    // The existence check comes first so the user gets the hint to run init rather than a bare
    // server error.
    WithServerErrors("cannot use schema TESSARINDB", [&] { m_connection->setSchema(kSafeSchema); });
}

// The high nibble comes first: bytes 0x1F 0xA0 give x'1FA0', and no bytes give x''. Two digits per
// byte plus "x" and two quotes explain the reserve.
std::string HexLiteral(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string literal;
    literal.reserve(bytes.size() * 2 + 3);
    literal += "x'";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        literal += kDigits[byte >> 4];
        literal += kDigits[byte & 0x0F];
    }
    literal += '\'';
    return literal;
}

CTransaction::CTransaction(CAdminConnection& connection)
    : m_connection(connection)
{
    // If this throws, construction fails and no destructor will issue a ROLLBACK.
    m_connection.Execute("START TRANSACTION");
}

CTransaction::~CTransaction()
{
    // Nothing is rolled back once Commit has cleared m_open.
    if (!m_open)
        return;
    try {
        m_connection.Execute("ROLLBACK");
    } catch (...) {
        // The connection is gone; the server rolls back by itself.
    }
}

void CTransaction::Commit()
{
    // If COMMIT throws, m_open stays set and the destructor still tries ROLLBACK.
    m_connection.Execute("COMMIT");
    m_open = false;
}
