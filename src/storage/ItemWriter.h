#pragma once

#include "model/Record.h"
#include "model/UID.h"
#include "storage/WriteResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CBaseItem;
class CRecord;
class CTypeItem;
class CCategoryItem;
class CTypesList;

// What WriteItem is asked to do.
enum class WriteAction
{
    Add = 0,
    Change = 1,
    Delete = 2,
};

// Writes records, types and groups, and what belongs to them, to the safe at
// once. Every operation runs its statements on the connector's one connection and
// never throws: a failure gives the operation's failure value (false, 0), the
// details in GetLastResult(), and a lost connection is reported through the
// database-event hook. A text that does not fit its column is refused before any
// statement runs. Operations of several statements (an item with its own field
// layout, a group with its members) run as one transaction, so a failure never
// leaves half of them written.
//
// The callers update the in-memory lists themselves after a successful write.
// One writer serves one thread at a time; it keeps its prepared statements for
// the connection they were made on.
class CItemWriter
{
public:
    // types: where a record's type is looked up when its own field layout is
    // written; may be null (the labels then fall back to the defaults).
    explicit CItemWriter(const CTypesList* types = nullptr);
    ~CItemWriter();
    CItemWriter(const CItemWriter&) = delete;
    CItemWriter& operator=(const CItemWriter&) = delete;

    void SetTypes(const CTypesList* types) { m_types = types; }

    // action: WriteAction::Add, Change or Delete; kind: ItemKind::Record, Type or
    // Group. False without an item, for an item of another kind, or when the
    // operation failed.
    bool WriteItem(WriteAction action, ItemKind kind, CBaseItem* item);

    // Adding an identifier that exists already keeps the stored row and reports success.
    bool AddRecord(const CRecord& record);
    bool AddType(const CTypeItem& type);
    bool AddGroup(const CCategoryItem& group);
    // True when the server changed the record's row or its own field layout was written.
    bool UpdateRecord(const CRecord& record);
    // True when the server changed the row.
    bool UpdateType(const CTypeItem& type);
    bool UpdateGroup(const CCategoryItem& group);
    // True when a row was deleted; the server's cascades remove what depends on it.
    bool DeleteRecord(const CRecord& record);
    bool DeleteType(const CTypeItem& type);
    bool DeleteGroup(const CCategoryItem& group);

    // The record's own field layout: its icon, masks and its ten effective labels.
    bool WriteCustomFields(const CRecord& record, const CTypeItem* type);
    // The attachment's name and key of a record whose attachment row exists.
    bool UpdateAttachmentInfo(const CRecord& record);
    // data: the attachment's contents already under the attachment cipher.
    bool SaveAttachment(const CRecord& record, std::string_view data);
    // Copies the attachment row on the server; the data never travels.
    bool CopyAttachment(const CUID& fromRecord, const CUID& toRecord);
    bool DeleteAttachment(const CUID& record);
    // The new icon's number (1001 for the first), 0 on failure.
    int AddCustomIcon(std::string_view imageBytes);
    // Replaces the group's stored members (subgroups) by the group's list.
    bool WriteGroupMembers(const CCategoryItem& group);
    bool WriteSubgroups(const CCategoryItem& group);
    // Adds one to the stored count (which all users share) and, when that
    // succeeded, to the record's count in memory.
    bool IncrementViewCount(CRecord& record);

    // False when no such item is stored, and on failure.
    bool ItemExists(ItemKind kind, const CBaseItem* item);
    // A type (kind 1, or any kind but 2) or group (kind 2) stored under exactly
    // this name (case-sensitive). False when none, and on failure.
    bool NameExists(ItemKind kind, std::string_view name);

    const WriteResult& GetLastResult() const { return m_last; }

private:
    struct Statements;
    class Session;

    const CTypeItem* TypeOf(const CRecord& record) const;
    // Replaces one kind of a group's stored links (members or subgroups) in one transaction.
    bool WriteLinks(const CCategoryItem& group, const std::vector<std::string>& ids, const char* column,
                    const char* what, const char* insertText, const char* deleteText);
    // WriteItem for items of one class: the operation for the action.
    template<typename Item>
    bool Write(WriteAction action, CBaseItem& item, bool (CItemWriter::*add)(const Item&),
               bool (CItemWriter::*change)(const Item&), bool (CItemWriter::*remove)(const Item&));

    const CTypesList* m_types;
    std::unique_ptr<Statements> m_statements;
    WriteResult m_last;
};
