/*
 * Builds WriteResult values for writes that were refused or did not run, and turns any result into
 * one sentence for a message box. Refused is the base that TooLong and Failed both start from, so
 * their column stays empty unless one is given. Describe reads only the fields its status fills:
 * what, length and limit for TextTooLong, what for TextHasZeroByte and BadIdentifier, and sqlCode
 * for ServerError.
 */
#include "storage/WriteResult.h"

std::string WriteResult::Describe() const
{
    switch (status) {
    case WriteStatus::Ok:
        return {};
    case WriteStatus::NoItem:
        return "There is nothing to write.";
    case WriteStatus::TextTooLong:
        return "The text of " + what + " is too long: " + std::to_string(length) + " bytes, at most "
            + std::to_string(limit) + " fit.";
    case WriteStatus::TextHasZeroByte:
        return "The text of " + what + " holds a zero byte, which cannot be stored.";
    case WriteStatus::BadIdentifier:
        return "An identifier in " + what + " is not valid.";
    case WriteStatus::NothingChanged:
        return "Nothing was changed in the database.";
    case WriteStatus::MissingGroupOrType:
        return "The record's group or type is no longer in the database.";
    case WriteStatus::NoConnection:
        return "There is no connection to the database server.";
    case WriteStatus::ServerError:
        return "The database server refused the change (error " + std::to_string(sqlCode) + ").";
    }
    // Reached only for a status outside the enumerators, such as one cast from an integer; like
    // Ok, it gives an empty sentence.
    return {};
}

WriteResult WriteResult::Refused(WriteStatus status, std::string_view column)
{
    WriteResult result;
    result.status = status;
    result.column = column;
    return result;
}

WriteResult WriteResult::TooLong(std::string_view column, std::string_view what, std::size_t length,
                                 std::size_t limit)
{
    WriteResult result = Refused(WriteStatus::TextTooLong, column);
    result.what = what;
    result.length = length;
    result.limit = limit;
    return result;
}

WriteResult WriteResult::Failed(int sqlCode)
{
    // A zero code means the statement never reached a server. So Failed(0) gives NoConnection,
    // while Failed(42) gives ServerError and Describe shows 42.
    WriteResult result = Refused(sqlCode != 0 ? WriteStatus::ServerError : WriteStatus::NoConnection);
    result.sqlCode = sqlCode;
    return result;
}
