/*
 * Turns connector error codes into database events, builds statement texts printf-style, checks
 * text before it is pasted between quotes, and reads text and byte-string columns.
 */
#include "storage/SqlSupport.h"

#include "storage/DatabaseEvents.h"

#include <cppconn/prepared_statement.h>
#include <cppconn/resultset.h>

#include <cstdarg>
#include <cstdio>

bool IsConnectionLost(int code)
{
    return code == SqlError::ConnectionLost || code == SqlError::ServerGone;
}

bool IsServerUnreachable(int code)
{
    return code == SqlError::CannotConnectHost || code == SqlError::CannotConnectSocket;
}

int ClassifySqlError(int code, ErrorScope scope)
{
    if (IsConnectionLost(code)) {
        // Both lost-connection codes go out as the one ConnectionLost event.
        NotifyDatabaseEvent(DatabaseEvent::ConnectionLost);
    } else if (scope == ErrorScope::UserList
               && (code == DatabaseEvent::TableAccessDenied || code == DatabaseEvent::ColumnAccessDenied)) {
        NotifyDatabaseEvent(code);
    }
    return code;
}

void SqlOutcome::Report(ErrorScope scope) const
{
    if (!ok && sqlCode != 0)
        ClassifySqlError(sqlCode, scope);
}

std::string FormatSql(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measures on a copy, since vsnprintf uses up the list it reads. For "%s" with "ab", needed is
    // 2, the buffer takes 3 for the zero, and it is trimmed back to 2.
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    // Zero, or a negative count from a formatting error, gives the empty string.
    if (needed > 0) {
        text.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(needed));
    }
    va_end(args);
    return text;
}

bool IsSafeIdentifierText(std::string_view text)
{
    // An empty text has nothing to reject and passes.
    if (text.size() > 40)
        return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hex)
            return false;
    }
    return true;
}

std::string ReadBlob(sql::ResultSet& row, int column, size_t limit)
{
    std::unique_ptr<std::istream> stream(row.getBlob(static_cast<uint32_t>(column)));
    std::string bytes;
    if (!stream)
        return bytes;
    char buffer[8192];
    // The limit is checked before each 8192-byte read, so the text can overshoot by up to one
    // chunk and is trimmed below. A short read fails the stream and ends the loop.
    while (bytes.size() < limit && stream->read(buffer, sizeof buffer).gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(stream->gcount()));
        if (!*stream)
            break;
    }
    if (bytes.size() > limit)
        bytes.resize(limit);
    return bytes;
}

std::string ReadText(sql::ResultSet& row, int column)
{
    return row.getString(static_cast<uint32_t>(column)).asStdString();
}

void BlobBinder::Bind(sql::PreparedStatement& statement, unsigned int index, std::string bytes)
{
    // The statement keeps only the stream's address; the unique_ptr keeps that address fixed as
    // the vector grows.
    m_streams.push_back(std::make_unique<std::istringstream>(std::move(bytes)));
    statement.setBlob(index, m_streams.back().get());
}
