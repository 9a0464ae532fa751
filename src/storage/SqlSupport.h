#pragma once

#include <cppconn/exception.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sql {
class ResultSet;
class PreparedStatement;
} // namespace sql

// Where a failing statement ran: the user-list load also treats a refused table
// or column (1142, 1143) as an event, because that is how a removed account shows.
enum class ErrorScope
{
    Normal,
    UserList
};

// Client library codes.
namespace SqlError {
constexpr int ServerGone = 2006; // every statement after the first on a dead connection
constexpr int ConnectionLost = 2013; // the first statement on a dead connection
constexpr int CannotConnectSocket = 2002; // MariaDB's client reports a refused TCP port with this code
constexpr int CannotConnectHost = 2003;
constexpr int UnknownHost = 2005;
constexpr int DataTooLong = 1406;
} // namespace SqlError

bool IsConnectionLost(int code);
bool IsServerUnreachable(int code);

// Reports a failed statement: a lost connection (2013 or 2006) is notified as 2013;
// in the user-list scope 1142 and 1143 are notified as they are. Everything else is
// swallowed. Returns the code it was given.
int ClassifySqlError(int code, ErrorScope scope = ErrorScope::Normal);

// The outcome of server work whose failure is reported later. Work done under a
// lock reports only after the lock is released: the event hook may run the
// reconnect dialogs in a nested event loop, and anything that needs the lock
// meanwhile would wait for ever.
struct SqlOutcome
{
    bool ok = false;
    int sqlCode = 0; // the connector's code of a failed statement; 0 for any other failure

    explicit operator bool() const { return ok; }
    // Hands a failure to the database-event hook as RunGuarded does.
    void Report(ErrorScope scope = ErrorScope::Normal) const;
};

// Runs work(), which talks to the server, and catches any exception of the
// connector without reporting it. No exception leaves this function.
template<typename Work> SqlOutcome RunUnreported(Work&& work) noexcept
{
    try {
        return SqlOutcome { static_cast<bool>(work()), 0 };
    } catch (const sql::SQLException& e) {
        return SqlOutcome { false, e.getErrorCode() };
    } catch (const std::exception&) {
        // A driver or allocation failure: treated like a failed statement.
    }
    return SqlOutcome {};
}

// Runs work(), which talks to the server. Any exception of the connector is caught
// and classified; the result is then false. No exception leaves this function.
template<typename Work> bool RunGuarded(Work&& work, ErrorScope scope = ErrorScope::Normal) noexcept
{
    const SqlOutcome outcome = RunUnreported(std::forward<Work>(work));
    outcome.Report(scope);
    return outcome.ok;
}

// printf-style formatting of statement texts; only identifiers and numbers go into them.
std::string FormatSql(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True for a text that may stand between quotes in a statement without escaping:
// an identifier's hexadecimal digits (at most 40 characters).
bool IsSafeIdentifierText(std::string_view text);

// Reads a byte-string column through the driver's blob stream, at most limit bytes.
std::string ReadBlob(sql::ResultSet& row, int column, size_t limit = SIZE_MAX);

// Reads a text column as the 8-bit bytes the server sent.
std::string ReadText(sql::ResultSet& row, int column);

// Keeps the streams of bound byte strings alive until the statement has run.
class BlobBinder
{
public:
    void Bind(sql::PreparedStatement& statement, unsigned int index, std::string bytes);

private:
    std::vector<std::unique_ptr<std::istringstream>> m_streams;
};
