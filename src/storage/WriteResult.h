#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How a write to the safe ended. Every storage operation that writes (items,
// preferences, passwords, the audit trail) reports with these.
enum class WriteStatus
{
    Ok,
    NoItem, // no item, or an item of another kind than the one asked for
    TextTooLong, // a text does not fit its column; nothing was written
    TextHasZeroByte, // a text holds a zero byte, which no stored form keeps; nothing was written
    BadIdentifier, // a member or subgroup identifier that no identifier column takes; nothing was written
    NothingChanged, // the server changed no row (unchanged update, unknown or already deleted item)
    MissingGroupOrType, // a new record's group or type is not in the database (deleted meanwhile)
    NoConnection, // there is no server connection
    ServerError, // the server refused a statement or the connection broke (see sqlCode)
};

// The outcome of a write: which text did not fit, or what the server said.
struct WriteResult
{
    WriteStatus status = WriteStatus::Ok;
    // The refused text: its column ("FIELD3", "NOTE", "NAME", "ATTACHMENTNAME",
    // "ENCRYPTIONKEY", "USERID", "SUBGROUPID"), what it is in words ("field 3",
    // "the note", "the label of field 3", ...), the field's index 0..9 for the
    // ten values and labels (else -1), its length and the most the column takes.
    std::string column;
    std::string what;
    int fieldIndex = -1;
    std::size_t length = 0;
    std::size_t limit = 0;
    int sqlCode = 0; // the server's or client library's error code for ServerError

    bool IsOk() const { return status == WriteStatus::Ok; }
    explicit operator bool() const { return IsOk(); }
    // One sentence for a message box, e.g. "The text of field 3 is too long:
    // 300 bytes, at most 240 fit."
    std::string Describe() const;

    // A write refused before any statement ran, for the column named.
    static WriteResult Refused(WriteStatus status, std::string_view column = {});
    static WriteResult TooLong(std::string_view column, std::string_view what, std::size_t length,
                               std::size_t limit);
    // A statement that did not run through: the connector's error code, or 0
    // when there was no connection to run it on.
    static WriteResult Failed(int sqlCode);
};
