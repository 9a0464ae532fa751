#pragma once

#include "AdminError.h"
#include "storage/SqlSupport.h"

#include <cppconn/exception.h>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace sql {
class Connection;
class ResultSet;
class PreparedStatement;
} // namespace sql

// Where the administration tool connects and as whom.
struct CConnectionOptions
{
    std::string host; // empty: through the socket
    unsigned port = 3306;
    std::string socket; // with an empty host; empty: the default local server's socket
    std::string user = "root";
    std::string password;
};

// The socket of the local safe server in its default folder (see scripts/local-server).
std::string DefaultServerSocket();

// One administrator connection. Every text travels as Windows-1252 (the server's latin1).
// Server errors leave it as CAdminError with the server's message.
class CAdminConnection
{
public:
    static std::unique_ptr<CAdminConnection> Open(const CConnectionOptions& options);
    explicit CAdminConnection(std::unique_ptr<sql::Connection> connection);
    ~CAdminConnection();

    CAdminConnection(const CAdminConnection&) = delete;
    CAdminConnection& operator=(const CAdminConnection&) = delete;

    sql::Connection& Raw() { return *m_connection; }

    void Execute(const std::string& statement);
    uint64_t ExecuteUpdate(const std::string& statement);
    std::unique_ptr<sql::ResultSet> Query(const std::string& statement);
    std::unique_ptr<sql::PreparedStatement> Prepare(const std::string& statement);

    // The first column of the first row as a number; 0 when no row or NULL.
    int64_t QueryInt(const std::string& statement);
    // The first column of every row, as text.
    std::vector<std::string> QueryTexts(const std::string& statement);

    // The same with texts bound to the statement's ? markers, in order.
    using Texts = std::vector<std::string>;
    int64_t QueryInt(const std::string& statement, const Texts& parameters);
    std::vector<Texts> QueryRows(const std::string& statement, const Texts& parameters);
    uint64_t ExecuteWith(const std::string& statement, const Texts& parameters);

    // A quoted string literal of text that can stand in any statement, for the statements
    // that take no parameters (account names and passwords in CREATE USER, GRANT...).
    std::string Quote(std::string_view text);

    bool SafeExists();
    // Makes TESSARINDB the default schema; fails with a clear message when there is none.
    void UseSafe();

private:
    std::unique_ptr<sql::Connection> m_connection;
};

// A hexadecimal literal (x'..') of the bytes: injects nothing, whatever the bytes.
std::string HexLiteral(std::string_view bytes);

// Statements between the constructor and Commit() form one transaction; without
// Commit() (an exception) they are rolled back.
class CTransaction
{
public:
    explicit CTransaction(CAdminConnection& connection);
    ~CTransaction();
    void Commit();

    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;

private:
    CAdminConnection& m_connection;
    bool m_open = true;
};

// The message of a server error, for CAdminError: "<doing>: <server text> (error <code>)".
std::string ServerErrorText(std::string_view doing, const sql::SQLException& error);

// Runs work and turns a connector exception into CAdminError that says what was being done.
template<typename Work> auto WithServerErrors(std::string_view doing, Work&& work) -> decltype(work())
{
    try {
        return work();
    } catch (const sql::SQLException& error) {
        throw CAdminError(ServerErrorText(doing, error));
    }
}
