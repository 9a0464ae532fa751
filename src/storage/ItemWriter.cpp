/*
 * Writes records, types, groups, group links, attachments, custom icons and view counts to the
 * server, and leaves the outcome of each call in m_last. Each public write clears m_last, then
 * encodes and checks its texts through TextEncoder or CheckIdentifiers before any statement runs.
 * It then passes a lambda to Session::Run, which fetches the connector's connection, renews the
 * cached prepared statements when that connection changed, and turns thrown exceptions into a
 * server error. Writes of more than one statement open a ServerTransaction, which rolls back on
 * every exit that does not reach Commit.
 */
#include "storage/ItemWriter.h"

#include "model/DateForms.h"
#include "model/ItemLists.h"
#include "security/StoredForms.h"
#include "storage/DBConnector.h"
#include "storage/SqlSupport.h"
#include "storage/StoredText.h"

#include <array>
#include <cppconn/connection.h>
#include <cppconn/prepared_statement.h>
#include <cppconn/resultset.h>
#include <cppconn/statement.h>
#include <unordered_map>

namespace {

// Statement texts. Identifiers go into the '%s' places, everything else is bound.
constexpr char kAddType[] = "INSERT IGNORE INTO TYPETABLE VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// INSERT IGNORE leaves a row whose UID exists already as it is and reports zero affected rows,
// which AddGroup reads to decide whether to write the links.
constexpr char kAddGroup[] = "INSERT IGNORE INTO GROUPTABLE VALUES(?, ?, ?, ?)";
// Seventeen places, bound by AddRecord in this order: id, type, group, the ten values, note,
// attachment flag, custom-field flag and view count.
constexpr char kAddRecord[]
    = "INSERT IGNORE INTO RECORDTABLE VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Thirteen places: record id, icon, masks and the ten labels; REPLACE removes a row with the same
// unique key before inserting, so writing a layout again overwrites it.
constexpr char kWriteCustomFields[]
    = "REPLACE INTO CUSTOMTYPETABLE VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The type's UID is formatted into the text, so each update is prepared on its own through
// PrepareOnce rather than taken from the statement cache.
constexpr char kUpdateType[]
    = "UPDATE TYPETABLE SET NAME=?,ICONID=?, MASKS=?, FIELD1=?, FIELD2=?, FIELD3=?, FIELD4=?, FIELD5=?, "
      "FIELD6=?, FIELD7=?, FIELD8=?, FIELD9=?, FIELD10=? WHERE UID='%s'";
// Here the UID is bound as the last value, so the text is the same for every group and the
// statement can stay in the cache.
constexpr char kUpdateGroup[]
    = "UPDATE GROUPTABLE SET NAME=?,RECORDPERMISSION=?, GROUPPERMISSIONPREVAILS=? WHERE UID=?";
// Formatted with the record id, so UpdateRecord prepares it per call; the fifteen bound values end
// with the two flags.
constexpr char kUpdateRecord[]
    = "UPDATE RECORDTABLE SET TYPEUID=?, GROUPUID=?, FIELD1=?, FIELD2=?, FIELD3=?, FIELD4=?, FIELD5=?, "
      "FIELD6=?, FIELD7=?, FIELD8=?, FIELD9=?, FIELD10=?, NOTE=?, HASATTACHMENT=?, HASCUSTOMFIELD=? "
      "WHERE RECORDID='%s'";
// The stored note of a record, locked until the update that keeps it is done.
constexpr char kStoredNote[] = "SELECT NOTE FROM RECORDTABLE WHERE RECORDID='%s' FOR UPDATE";
constexpr char kDeleteRecord[] = "DELETE FROM RECORDTABLE WHERE RECORDID = '%s'";
constexpr char kDeleteType[] = "DELETE FROM TYPETABLE WHERE UID = '%s'";
constexpr char kDeleteGroup[] = "DELETE FROM GROUPTABLE WHERE UID = '%s'";
// Members and subgroups are replaced as a whole: ReplaceLinks runs the matching delete, then one
// insert per identifier.
constexpr char kDeleteMembers[] = "DELETE FROM USERGROUPTABLE WHERE GROUPID = '%s'";
constexpr char kInsertMember[] = "INSERT IGNORE INTO USERGROUPTABLE VALUES(?, ?)";
constexpr char kDeleteSubgroups[] = "DELETE FROM GROUPSUBGROUPTABLE WHERE GROUPID = '%s'";
constexpr char kInsertSubgroup[] = "INSERT IGNORE INTO GROUPSUBGROUPTABLE VALUES(?, ?)";
// Two places, name then key, both already in stored form; the record id is formatted in.
constexpr char kUpdateAttachmentInfo[]
    = "UPDATE ATTACHMENTTABLE SET ATTACHMENTNAME=?, ENCRYPTIONKEY=? WHERE RECORDID='%s'";
// Four places: record id, name, key and the file contents, which Binder::Data streams.
constexpr char kSaveAttachment[] = "REPLACE INTO ATTACHMENTTABLE VALUES(?, ?, ?, ?)";
// The flag fills the %d place and the record id the %s place, in that order, as SaveAttachment and
// DeleteAttachment pass them.
constexpr char kSetHasAttachment[] = "UPDATE IGNORE RECORDTABLE SET HASATTACHMENT='%d' WHERE RECORDID='%s'";
// The first identifier is the record that receives the copy, the second the one copied from; name,
// key and data are carried over unchanged.
constexpr char kCopyAttachment[]
    = "INSERT INTO ATTACHMENTTABLE(RECORDID,ATTACHMENTNAME,ENCRYPTIONKEY,DATA) SELECT "
      "'%s',ATTACHMENTNAME,ENCRYPTIONKEY,DATA FROM ATTACHMENTTABLE WHERE RECORDID='%s'";
constexpr char kDeleteAttachment[] = "DELETE FROM ATTACHMENTTABLE WHERE RECORDID = '%s'";
// Locking the rows read keeps two clients from taking the same number.
constexpr char kMaxIconIndex[] = "SELECT MAX(ICONINDEX) FROM CUSTOMICONTABLE FOR UPDATE";
// Two places: the new icon number and the image bytes.
constexpr char kAddCustomIcon[] = "REPLACE INTO CUSTOMICONTABLE VALUES(?, ?)";
// The server adds one to its own count, so the result does not rest on the view count held in
// memory.
constexpr char kIncrementViewCount[]
    = "UPDATE IGNORE RECORDTABLE SET VIEWCOUNT=VIEWCOUNT+1 WHERE RECORDID='%s'";
// The three counts give 0 or 1 for an identifier; ItemExists and the record and group writes read
// any non-zero value as present.
constexpr char kCountGroups[] = "SELECT COUNT(*) FROM GROUPTABLE WHERE UID='%s'";
constexpr char kCountTypes[] = "SELECT COUNT(*) FROM TYPETABLE WHERE UID='%s'";
constexpr char kCountRecords[] = "SELECT COUNT(*) FROM RECORDTABLE WHERE RECORDID='%s'";
// NameExists fills the place with the hexadecimal form of the encoded name, and the BINARY cast
// makes the match byte for byte.
constexpr char kGroupNamed[] = "SELECT * FROM GROUPTABLE WHERE NAME = CAST( x'%s' AS BINARY )";
constexpr char kTypeNamed[] = "SELECT * FROM TYPETABLE WHERE NAME = CAST( x'%s' AS BINARY )";

// AddCustomIcon gives this number to the first icon when the table holds none, and counts upward
// from there.
constexpr int kFirstCustomIcon = 1001;
// The highest icon number; once the table's largest index reaches it, AddCustomIcon adds no more.
constexpr int kLastIconNumber = 0xFFFF;
// The client library's code for a failure that is not the server's.
constexpr int kUnknownClientError = 2000;

using EncodedFields = std::array<std::string, kFieldCount>;

// The text form of an identifier, used both for bound values and for the '%s' places.
std::string Id(const CUID& uid)
{
    return uid.ToString();
}

// Where a text goes: its column and what it is in words. For the ten values
// and labels the field's number completes both.
struct TextSlot
{
    const char* column; // "FIELD" for the ten fields
    const char* what; // "field " or "the label of field " for the ten fields
    // -1 for the single-column slots; 0 to kFieldCount - 1 for values and labels, shown to people
    // counted from one.
    int fieldIndex = -1;

    // Example: fieldIndex 2 gives column FIELD3, and What gives "field 3" or "the label of field
    // 3".
    std::string Column() const { return fieldIndex < 0 ? column : column + std::to_string(fieldIndex + 1); }
    std::string What() const { return fieldIndex < 0 ? what : what + std::to_string(fieldIndex + 1); }
};

// Fixed slots keep fieldIndex -1, so their column and wording are used exactly as written.
constexpr TextSlot kNoteSlot { "NOTE", "the note" };
constexpr TextSlot kNameSlot { "NAME", "the name" };
constexpr TextSlot kAttachmentNameSlot { "ATTACHMENTNAME", "the attachment name" };
constexpr TextSlot kAttachmentKeySlot { "ENCRYPTIONKEY", "the attachment key" };

TextSlot ValueSlot(int index)
{
    return { "FIELD", "field ", index };
}

TextSlot LabelSlot(int index)
{
    return { "FIELD", "the label of field ", index };
}

// Encodes the texts of one write, refusing the first one that the stored form
// cannot hold or its column cannot take.
class TextEncoder
{
public:
    // Refusals are written into the caller's result, which must outlive the encoder.
    explicit TextEncoder(WriteResult& result)
        : m_codec(CStoredTextCodec::ForWriting())
        , m_result(result)
    {
    }

    // A text of a TINYBLOB column.
    bool Short(std::string_view text, const TextSlot& slot, std::string& out)
    {
        // The fit is judged from the plain length through the codec's StoredLength, before
        // anything is encoded.
        const bool fits = m_codec.StoredLength(text.size()) <= StoredTextLimit::kTinyBlobBytes;
        // A refusal reports as its limit the longest plain text that still fits a TINYBLOB, not
        // the column's byte size.
        return Encode(text, fits, out) || Refused(slot, LargestShortText());
    }

    // The note, of any length: whether one beyond what other clients read back
    // whole may be written is the caller's to decide (see LongNoteRefused).
    bool Long(std::string_view text, const TextSlot& slot, std::string& out)
    {
        // Passed as always fitting, so here only a zero byte refuses a note; a refusal still
        // reports the long-text size as the limit.
        return Encode(text, true, out) || Refused(slot, StoredTextLimit::kLongTextBytes);
    }

    bool Labels(const FieldStrings& labels, EncodedFields& out)
    {
        // Stops at the first refused label and leaves later outputs untouched; the result names
        // that label.
        for (int i = 0; i < kFieldCount; ++i) {
            if (!Short(labels[std::size_t(i)], LabelSlot(i), out[std::size_t(i)]))
                return false;
        }
        return true;
    }

    bool Values(const CRecord& record, EncodedFields& out)
    {
        // The first kFieldCount - 1 values are encoded as they are; only the last one is a date.
        for (int i = 0; i < kFieldCount - 1; ++i) {
            if (!Short(record.FieldView(i), ValueSlot(i), out[std::size_t(i)]))
                return false;
        }
        // The date is stored in its database form.
        const int last = kFieldCount - 1;
        return Short(DateForms::DisplayToDatabase(record.FieldView(last)), ValueSlot(last),
                     out[std::size_t(last)]);
    }

private:
    // Used only as the limit reported in a refusal.
    std::size_t LargestShortText() const { return m_codec.LongestFitting(StoredTextLimit::kTinyBlobBytes); }

    // False, with the refusal noted, for a text that holds a zero byte or does not fit.
    bool Encode(std::string_view text, bool fits, std::string& out)
    {
        // The zero byte is checked first, so a text that holds one and is also too long is
        // reported as TextHasZeroByte.
        m_refusal = text.find('\0') != std::string_view::npos ? WriteStatus::TextHasZeroByte
            : fits                                            ? WriteStatus::Ok
                                                              : WriteStatus::TextTooLong;
        // The plain length is kept for Refused, which reports it, whether or not the text is
        // refused.
        m_length = text.size();
        if (m_refusal != WriteStatus::Ok)
            return false;
        out = m_codec.Encode(text);
        return true;
    }

    bool Refused(const TextSlot& slot, std::size_t limit)
    {
        // Refused runs only right after a failed Encode, through the || in Short and Long, so
        // m_refusal and m_length describe that same text.
        m_result.status = m_refusal;
        m_result.column = slot.Column();
        m_result.what = slot.What();
        m_result.fieldIndex = slot.fieldIndex;
        m_result.length = m_length;
        m_result.limit = limit;
        return false;
    }

    CStoredTextCodec m_codec;
    WriteResult& m_result;
    WriteStatus m_refusal = WriteStatus::Ok;
    std::size_t m_length = 0;
};

bool IsStorableIdentifier(std::string_view id)
{
    // A storable identifier is non-empty, no longer than the identifier column, and passes
    // IsSafeIdentifierText.
    return !id.empty() && id.size() <= StoredTextLimit::kIdentifierBytes && IsSafeIdentifierText(id);
}

bool CheckIdentifiers(const std::vector<std::string>& ids, const char* column, const char* what,
                      WriteResult& result)
{
    // The first bad identifier stops the check, and its length is reported; an empty list always
    // passes.
    for (const std::string& id : ids) {
        if (!IsStorableIdentifier(id)) {
            result.status = WriteStatus::BadIdentifier;
            result.column = column;
            result.what = what;
            result.length = id.size();
            result.limit = StoredTextLimit::kIdentifierBytes;
            return false;
        }
    }
    return true;
}

// Binds the values of one execution in column order.
class Binder
{
public:
    explicit Binder(sql::PreparedStatement& statement)
        : m_statement(statement)
    {
    }

    Binder& Text(const std::string& text)
    {
        m_statement.setString(m_index++, text);
        return *this;
    }
    // A stored text (at most a few kilobytes): bound as a length-counted byte
    // string that travels with the statement. Streaming it would cost one more
    // message to the server per value.
    Binder& Bytes(const std::string& bytes)
    {
        m_statement.setString(m_index++, bytes);
        return *this;
    }
    // File contents of any size, streamed to the server.
    Binder& Data(std::string bytes)
    {
        // The bytes are moved into m_blobs, which lives as long as this Binder; every chain in
        // this file calls Execute while its temporary Binder is still alive.
        m_blobs.Bind(m_statement, m_index++, std::move(bytes));
        return *this;
    }
    // Binds the ten encoded texts to ten consecutive places, in field order.
    Binder& Fields(const EncodedFields& fields)
    {
        for (const std::string& field : fields)
            Bytes(field);
        return *this;
    }
    Binder& Int(int value)
    {
        m_statement.setInt(m_index++, value);
        return *this;
    }
    Binder& Int64(int64_t value)
    {
        m_statement.setInt64(m_index++, value);
        return *this;
    }
    Binder& Bool(bool value)
    {
        m_statement.setBoolean(m_index++, value);
        return *this;
    }
    // Returns the affected-row count; an ignored INSERT IGNORE row, or an UPDATE that changes
    // nothing, gives 0.
    int Execute() { return m_statement.executeUpdate(); }

private:
    sql::PreparedStatement& m_statement;
    BlobBinder m_blobs;
    // Statement places are counted from one.
    unsigned int m_index = 1;
};

// Statements of one write run together: all or none. A write of one statement
// needs none of this and commits on its own.
class ServerTransaction
{
public:
    // If START TRANSACTION throws, m_open stays false, so the destructor sends no ROLLBACK.
    ServerTransaction(sql::Connection& connection, bool needed)
        : m_connection(connection)
    {
        if (needed) {
            Run("START TRANSACTION");
            m_open = true;
        }
    }
    // A lambda that returns false, or an exception thrown through it, leaves without Commit, so
    // the ROLLBACK here undoes every statement of the write.
    ~ServerTransaction()
    {
        if (!m_open)
            return;
        try {
            Run("ROLLBACK");
        } catch (const std::exception&) {
            // The connection is gone: the server rolls back by itself.
        }
    }
    ServerTransaction(const ServerTransaction&) = delete;
    ServerTransaction& operator=(const ServerTransaction&) = delete;

    // Does nothing when no transaction was opened, so callers can commit whether or not they asked
    // for one.
    void Commit()
    {
        if (m_open) {
            Run("COMMIT");
            m_open = false;
        }
    }

private:
    void Run(const char* text)
    {
        std::unique_ptr<sql::Statement> statement(m_connection.createStatement());
        statement->execute(text);
    }

    sql::Connection& m_connection;
    bool m_open = false;
};

// Returns the affected-row count; callers treat a value above 0 as done.
int ExecuteUpdate(sql::Connection& connection, const std::string& text)
{
    std::unique_ptr<sql::Statement> statement(connection.createStatement());
    return statement->executeUpdate(text);
}

// The first column of the first row, or 0 when no row comes back; AddCustomIcon reads 0 as an
// empty icon table.
int64_t QueryNumber(sql::Connection& connection, const std::string& text)
{
    std::unique_ptr<sql::Statement> statement(connection.createStatement());
    std::unique_ptr<sql::ResultSet> rows(statement->executeQuery(text));
    return rows->next() ? rows->getInt64(1) : 0;
}

// Only whether any row exists; the rows are not read.
bool QueryHasRow(sql::Connection& connection, const std::string& text)
{
    std::unique_ptr<sql::Statement> statement(connection.createStatement());
    std::unique_ptr<sql::ResultSet> rows(statement->executeQuery(text));
    return rows->next();
}

// For texts that carry a formatted identifier, which differ from call to call and so are not
// cached; the returned pointer owns the statement.
std::unique_ptr<sql::PreparedStatement> PrepareOnce(sql::Connection& connection, const std::string& text)
{
    return std::unique_ptr<sql::PreparedStatement>(connection.prepareStatement(text));
}

} // namespace

// The prepared statements of the connection they were made on. They are made
// once and run many times (an import adds thousands of records in a row); a
// new connection gets new ones. The connection handle is kept so that the
// statements never outlive it.
struct CItemWriter::Statements
{
    std::shared_ptr<sql::Connection> connection;
    // Keyed by the address of the statement constant, not by its text, so each constant above maps
    // to one cached statement.
    std::unordered_map<const char*, std::unique_ptr<sql::PreparedStatement>> prepared;

    // Compares the shared pointers, so a reconnect that hands out a new connection object drops
    // every cached statement before one is used.
    void Use(const std::shared_ptr<sql::Connection>& current)
    {
        if (current != connection) {
            Reset();
            connection = current;
        }
    }
    sql::PreparedStatement& Prepared(const char* text)
    {
        // Prepared on first use on the current connection and reused after that.
        auto& slot = prepared[text];
        if (!slot)
            slot.reset(connection->prepareStatement(text));
        return *slot;
    }
    // Also lets go of the connection, so the next Use always counts as a change.
    void Reset()
    {
        prepared.clear();
        connection.reset();
    }
};

// One write on the server: the connection, the statements made for it, and the
// translation of every failure into the writer's result.
class CItemWriter::Session
{
public:
    explicit Session(CItemWriter& writer)
        : m_writer(writer)
    {
    }

    // Returns the lambda's result. A false result that set no status becomes NothingChanged, which
    // tells a missed or refused row apart from a server error.
    template<typename Work> bool Run(Work&& work)
    {
        // Fetched for every write, so a reconnect between writes is noticed by Use.
        auto connection = CDBConnector::GetInstance()->GetConnection();
        if (!connection) {
            m_writer.m_last.status = WriteStatus::NoConnection;
            return false;
        }
        try {
            m_writer.m_statements->Use(connection);
            // An exception from the work first unwinds its ServerTransaction, which rolls back,
            // and is caught below.
            const bool done = work(*connection);
            if (!done && m_writer.m_last.status == WriteStatus::Ok)
                m_writer.m_last.status = WriteStatus::NothingChanged;
            return done;
        } catch (const sql::SQLException& e) {
            Failed(e.getErrorCode());
        } catch (const std::exception&) {
            Failed(kUnknownClientError);
        }
        return false;
    }

    sql::PreparedStatement& Prepared(const char* text) { return m_writer.m_statements->Prepared(text); }

private:
    // A code of 0 means the exception carried no server code, and it is reported as a client
    // failure.
    void Failed(int code)
    {
        if (code == 0)
            code = kUnknownClientError;
        // Statements of a broken connection are useless; drop them before the
        // event hook, which may reconnect.
        if (IsConnectionLost(code) || code == kUnknownClientError)
            m_writer.m_statements->Reset();
        m_writer.m_last.status = WriteStatus::ServerError;
        m_writer.m_last.sqlCode = code;
        ClassifySqlError(code);
    }

    CItemWriter& m_writer;
};

// The types list is not owned and may be null, in which case TypeOf finds no type.
CItemWriter::CItemWriter(const CTypesList* types)
    : m_types(types)
    , m_statements(std::make_unique<Statements>())
{
}

CItemWriter::~CItemWriter() = default;

const CTypeItem* CItemWriter::TypeOf(const CRecord& record) const
{
    return m_types ? m_types->FindType(record.GetTypeUID()) : nullptr;
}

template<typename Item>
bool CItemWriter::Write(WriteAction action, CBaseItem& item, bool (CItemWriter::*add)(const Item&),
                        bool (CItemWriter::*change)(const Item&), bool (CItemWriter::*remove)(const Item&))
{
    // dynamic_cast checks that the item really is of the given kind; on a mismatch NoItem is
    // reported and no writer runs.
    auto* typed = dynamic_cast<Item*>(&item);
    if (typed) {
        switch (action) {
        case WriteAction::Add:
            return (this->*add)(*typed);
        case WriteAction::Change:
            return (this->*change)(*typed);
        case WriteAction::Delete:
            return (this->*remove)(*typed);
        }
    }
    // Also reached by an action outside the three cases.
    m_last.status = WriteStatus::NoItem;
    return false;
}

bool CItemWriter::WriteItem(WriteAction action, ItemKind kind, CBaseItem* item)
{
    // Clears the previous result; a null item or an unknown kind reports NoItem.
    m_last = {};
    if (item && kind == ItemKind::Record)
        return Write<CRecord>(action, *item, &CItemWriter::AddRecord, &CItemWriter::UpdateRecord,
                              &CItemWriter::DeleteRecord);
    if (item && kind == ItemKind::Type)
        return Write<CTypeItem>(action, *item, &CItemWriter::AddType, &CItemWriter::UpdateType,
                                &CItemWriter::DeleteType);
    if (item && kind == ItemKind::Group)
        return Write<CCategoryItem>(action, *item, &CItemWriter::AddGroup, &CItemWriter::UpdateGroup,
                                    &CItemWriter::DeleteGroup);
    m_last.status = WriteStatus::NoItem;
    return false;
}

// --- records ---

namespace {

struct EncodedRecord
{
    EncodedFields values;
    std::string note;
    // Longer than other clients read back whole: written only unchanged.
    bool noteBeyondLimit = false;
    EncodedFields labels; // the record's own field layout, when it has one
};

// Values first, then the note, then the labels only when the record has its own layout; the first
// refusal stops it and fills result.
bool EncodeRecord(const CRecord& record, const CTypeItem* type, WriteResult& result, EncodedRecord& out)
{
    TextEncoder encoder(result);
    if (!encoder.Values(record, out.values) || !encoder.Long(record.GetNote(), kNoteSlot, out.note))
        return false;
    // Long accepts any length, so an oversized note passes encoding and is only flagged here;
    // AddRecord and UpdateRecord decide what to do with it.
    out.noteBeyondLimit = record.GetNote().size() > StoredTextLimit::kLongTextBytes;
    return !record.HasCustomFields() || encoder.Labels(record.GetFieldLabels(type), out.labels);
}

// False, with the refusal noted, for a note that is too long to be written.
bool LongNoteRefused(const CRecord& record, WriteResult& result)
{
    result.status = WriteStatus::TextTooLong;
    result.column = kNoteSlot.Column();
    result.what = kNoteSlot.What();
    result.fieldIndex = kNoteSlot.fieldIndex;
    result.length = record.GetNote().size();
    result.limit = StoredTextLimit::kLongTextBytes;
    return false;
}

// A note longer than the writer accepts came from the server (written by another
// tool) and is read whole. Unchanged, it is written back as the very bytes
// stored, so that saving the record never alters it; a changed one is refused.
bool KeepStoredLongNote(sql::Connection& connection, const std::string& id, const CRecord& record,
                        std::string& encodedNote)
{
    // FOR UPDATE locks the row inside UpdateRecord's transaction, which a flagged note always
    // opens, until that write commits or rolls back.
    std::unique_ptr<sql::Statement> statement(connection.createStatement());
    std::unique_ptr<sql::ResultSet> rows(statement->executeQuery(FormatSql(kStoredNote, id.c_str())));
    // With no stored row, or a stored note that decodes to different text, the caller refuses the
    // note as too long.
    if (!rows->next())
        return false;
    std::string stored = ReadBlob(*rows, 1);
    if (CStoredTextCodec::ForReading().Decode(stored) != record.GetNote())
        return false;
    // The stored bytes replace the fresh encoding, so the UPDATE writes back exactly what it read.
    encodedNote = std::move(stored);
    return true;
}

// Name first, then key; both are TINYBLOB texts, and the first refusal stops it.
bool EncodeAttachmentInfo(const CRecord& record, WriteResult& result, std::string& name, std::string& key)
{
    TextEncoder encoder(result);
    return encoder.Short(record.GetAttachmentName(), kAttachmentNameSlot, name)
        && encoder.Short(record.GetAttachmentKey(), kAttachmentKeySlot, key);
}

// Runs the statement at once; its affected-row count is not read.
void BindCustomFields(sql::PreparedStatement& statement, const CRecord& record, const EncodedFields& labels)
{
    Binder(statement)
        .Text(Id(record.GetUID()))
        .Int(record.GetIcon())
        .Int(record.GetMasks())
        .Fields(labels)
        .Execute();
}

} // namespace

bool CItemWriter::AddRecord(const CRecord& record)
{
    m_last = {};
    EncodedRecord encoded;
    if (!EncodeRecord(record, TypeOf(record), m_last, encoded))
        return false;
    if (encoded.noteBeyondLimit)
        return LongNoteRefused(record, m_last); // a new record has no stored note to keep
    Session session(*this);
    return session.Run([&](sql::Connection& connection) {
        // A transaction is opened only when the layout is written too, so the record row and its
        // layout are stored together or not at all.
        ServerTransaction transaction(connection, record.HasCustomFields());
        const std::string id = Id(record.GetUID());
        const int inserted = Binder(session.Prepared(kAddRecord))
                                 .Text(id)
                                 .Text(Id(record.GetTypeUID()))
                                 .Text(Id(record.GetGroupUID()))
                                 .Fields(encoded.values)
                                 .Bytes(encoded.note)
                                 .Bool(record.HasAttachment())
                                 .Bool(record.HasCustomFields())
                                 .Int64(record.GetViewCount())
                                 .Execute();
        // An identifier that exists already keeps its row and everything that
        // belongs to it. But the server ignores a row whose group or type is
        // gone (deleted by another client) as well: that record was not stored.
        if (inserted == 0 && QueryNumber(connection, FormatSql(kCountRecords, id.c_str())) == 0) {
            m_last.status = WriteStatus::MissingGroupOrType;
            return false;
        }
        // The layout is written only for a row inserted just now; an existing record keeps the
        // layout it has on the server.
        if (inserted > 0 && record.HasCustomFields())
            BindCustomFields(session.Prepared(kWriteCustomFields), record, encoded.labels);
        transaction.Commit();
        return true;
    });
}

bool CItemWriter::UpdateRecord(const CRecord& record)
{
    m_last = {};
    EncodedRecord encoded;
    std::string attachmentName, attachmentKey;
    if (!EncodeRecord(record, TypeOf(record), m_last, encoded))
        return false;
    // The attachment name and key are encoded only for a record with an attachment; their refusal
    // stops the write before the server is reached.
    if (record.HasAttachment() && !EncodeAttachmentInfo(record, m_last, attachmentName, attachmentKey))
        return false;
    Session session(*this);
    return session.Run([&](sql::Connection& connection) {
        // A transaction is needed whenever more than the one UPDATE runs, and whenever the stored
        // note must stay locked between its read and the write.
        ServerTransaction transaction(
            connection, record.HasCustomFields() || record.HasAttachment() || encoded.noteBeyondLimit);
        const std::string id = Id(record.GetUID());
        if (encoded.noteBeyondLimit && !KeepStoredLongNote(connection, id, record, encoded.note))
            return LongNoteRefused(record, m_last);
        // Prepared per call, because the record id is formatted into the text.
        const int changed = Binder(*PrepareOnce(connection, FormatSql(kUpdateRecord, id.c_str())))
                                .Text(Id(record.GetTypeUID()))
                                .Text(Id(record.GetGroupUID()))
                                .Fields(encoded.values)
                                .Bytes(encoded.note)
                                .Bool(record.HasAttachment())
                                .Bool(record.HasCustomFields())
                                .Execute();
        bool customWritten = false;
        if (record.HasCustomFields()) {
            BindCustomFields(session.Prepared(kWriteCustomFields), record, encoded.labels);
            customWritten = true;
        }
        if (record.HasAttachment()) {
            Binder(*PrepareOnce(connection, FormatSql(kUpdateAttachmentInfo, id.c_str())))
                .Bytes(attachmentName)
                .Bytes(attachmentKey)
                .Execute();
        }
        // Example: a record without custom fields whose UPDATE affects 0 rows returns false here,
        // and Session::Run then reports NothingChanged.
        if (changed <= 0 && !customWritten)
            return false; // rolled back: a failed write leaves nothing behind
        transaction.Commit();
        return true;
    });
}

bool CItemWriter::DeleteRecord(const CRecord& record)
{
    m_last = {};
    Session session(*this);
    // A single statement with no transaction; false, reported as NothingChanged, when no row had
    // this id.
    return session.Run([&](sql::Connection& connection) {
        return ExecuteUpdate(connection, FormatSql(kDeleteRecord, Id(record.GetUID()).c_str())) > 0;
    });
}

bool CItemWriter::WriteCustomFields(const CRecord& record, const CTypeItem* type)
{
    m_last = {};
    EncodedFields labels;
    // Writes only the layout row and leaves the record row untouched; a refused label stops the
    // write before the server is reached.
    if (!TextEncoder(m_last).Labels(record.GetFieldLabels(type), labels))
        return false;
    Session session(*this);
    return session.Run([&](sql::Connection&) {
        BindCustomFields(session.Prepared(kWriteCustomFields), record, labels);
        return true;
    });
}

// --- types ---

namespace {

bool EncodeNamed(const CCategory& item, WriteResult& result, std::string& name)
{
    return TextEncoder(result).Short(item.GetName(), kNameSlot, name);
}

// Gathers the type's ten field labels, then encodes the name before them, so a refused name is the
// one reported.
bool EncodeType(const CTypeItem& type, WriteResult& result, std::string& name, EncodedFields& labels)
{
    FieldStrings texts;
    for (int i = 0; i < kFieldCount; ++i)
        texts[std::size_t(i)] = type.GetFieldText(i);
    return EncodeNamed(type, result, name) && TextEncoder(result).Labels(texts, labels);
}

} // namespace

bool CItemWriter::AddType(const CTypeItem& type)
{
    m_last = {};
    std::string name;
    EncodedFields labels;
    if (!EncodeType(type, m_last, name, labels))
        return false;
    Session session(*this);
    return session.Run([&](sql::Connection&) {
        // The affected-row count is not read, so a type id that already exists still counts as a
        // successful add.
        Binder(session.Prepared(kAddType))
            .Text(Id(type.GetUID()))
            .Bytes(name)
            .Int(type.GetIcon())
            .Int(type.GetMasks())
            .Fields(labels)
            .Execute();
        return true;
    });
}

bool CItemWriter::UpdateType(const CTypeItem& type)
{
    m_last = {};
    std::string name;
    EncodedFields labels;
    if (!EncodeType(type, m_last, name, labels))
        return false;
    Session session(*this);
    return session.Run([&](sql::Connection& connection) {
        // True only when the UPDATE reports a changed row, so an update that changes nothing also
        // ends as NothingChanged.
        return Binder(*PrepareOnce(connection, FormatSql(kUpdateType, Id(type.GetUID()).c_str())))
                   .Bytes(name)
                   .Int(type.GetIcon())
                   .Int(type.GetMasks())
                   .Fields(labels)
                   .Execute()
            > 0;
    });
}

bool CItemWriter::DeleteType(const CTypeItem& type)
{
    m_last = {};
    Session session(*this);
    return session.Run([&](sql::Connection& connection) {
        return ExecuteUpdate(connection, FormatSql(kDeleteType, Id(type.GetUID()).c_str())) > 0;
    });
}

// --- groups ---

namespace {

// Members are checked before subgroups; the first bad identifier in either list stops the write.
bool CheckGroupLinks(const CCategoryItem& group, WriteResult& result)
{
    return CheckIdentifiers(group.GetMembers(), "USERID", "the group's members", result)
        && CheckIdentifiers(group.GetSubgroups(), "SUBGROUPID", "the group's subgroups", result);
}

// Replaces the stored links of a group (members or subgroups) by the given list.
void ReplaceLinks(sql::Connection& connection, sql::PreparedStatement& insert, const char* deleteText,
                  const std::string& groupId, const std::vector<std::string>& ids)
{
    // Runs inside the caller's transaction, so if one insert throws, the rollback brings back the
    // old links.
    ExecuteUpdate(connection, FormatSql(deleteText, groupId.c_str()));
    for (const std::string& id : ids)
        Binder(insert).Text(groupId).Text(id).Execute();
}

} // namespace

bool CItemWriter::AddGroup(const CCategoryItem& group)
{
    m_last = {};
    std::string name;
    if (!EncodeNamed(group, m_last, name) || !CheckGroupLinks(group, m_last))
        return false;
    Session session(*this);
    return session.Run([&](sql::Connection& connection) {
        // Always a transaction, because the group row and its two link lists go in together.
        ServerTransaction transaction(connection, true);
        const std::string id = Id(group.GetUID());
        const int inserted = Binder(session.Prepared(kAddGroup))
                                 .Text(id)
                                 .Bytes(name)
                                 .Int(group.GetRecordPermission())
                                 .Bool(group.IsGroupPermissionPrevailing())
                                 .Execute();
        // An existing group keeps its row and its members.
        if (inserted > 0) {
            // Member and subgroup links are written only for a group row inserted just now.
            ReplaceLinks(connection, session.Prepared(kInsertMember), kDeleteMembers, id, group.GetMembers());
            ReplaceLinks(connection, session.Prepared(kInsertSubgroup), kDeleteSubgroups, id,
                         group.GetSubgroups());
        }
        transaction.Commit();
        return true;
    });
}

bool CItemWriter::UpdateGroup(const CCategoryItem& group)
{
    m_last = {};
    std::string name;
    if (!EncodeNamed(group, m_last, name) || !CheckGroupLinks(group, m_last))
        return false;
    Session session(*this);
    return session.Run([&](sql::Connection& connection) {
        ServerTransaction transaction(connection, true);
        const std::string id = Id(group.GetUID());
        // The UID is bound last, after the three columns, to match the WHERE place of
        // kUpdateGroup.
        const int changed = Binder(session.Prepared(kUpdateGroup))
                                .Bytes(name)
                                .Int(group.GetRecordPermission())
                                .Bool(group.IsGroupPermissionPrevailing())
                                .Text(id)
                                .Execute();
        // An unchanged row changes nothing, but a group that is gone must not
        // pass for updated.
        if (changed <= 0 && QueryNumber(connection, FormatSql(kCountGroups, id.c_str())) == 0)
            return false;
        // The links are replaced even when the row itself did not change, since only the group's
        // existence was required.
        ReplaceLinks(connection, session.Prepared(kInsertMember), kDeleteMembers, id, group.GetMembers());
        ReplaceLinks(connection, session.Prepared(kInsertSubgroup), kDeleteSubgroups, id,
                     group.GetSubgroups());
        transaction.Commit();
        return true;
    });
}

bool CItemWriter::DeleteGroup(const CCategoryItem& group)
{
    m_last = {};
    Session session(*this);
    return session.Run([&](sql::Connection& connection) {
        return ExecuteUpdate(connection, FormatSql(kDeleteGroup, Id(group.GetUID()).c_str())) > 0;
    });
}

bool CItemWriter::WriteGroupMembers(const CCategoryItem& group)
{
    return WriteLinks(group, group.GetMembers(), "USERID", "the group's members", kInsertMember,
                      kDeleteMembers);
}

bool CItemWriter::WriteSubgroups(const CCategoryItem& group)
{
    return WriteLinks(group, group.GetSubgroups(), "SUBGROUPID", "the group's subgroups", kInsertSubgroup,
                      kDeleteSubgroups);
}

// Shared by WriteGroupMembers and WriteSubgroups: one check, one transaction, every link replaced;
// whether the group row exists is not checked.
bool CItemWriter::WriteLinks(const CCategoryItem& group, const std::vector<std::string>& ids,
                             const char* column, const char* what, const char* insertText,
                             const char* deleteText)
{
    m_last = {};
    if (!CheckIdentifiers(ids, column, what, m_last))
        return false;
    Session session(*this);
    return session.Run([&](sql::Connection& connection) {
        ServerTransaction transaction(connection, true);
        ReplaceLinks(connection, session.Prepared(insertText), deleteText, Id(group.GetUID()), ids);
        transaction.Commit();
        return true;
    });
}

// --- attachments ---

bool CItemWriter::UpdateAttachmentInfo(const CRecord& record)
{
    m_last = {};
    std::string name, key;
    if (!EncodeAttachmentInfo(record, m_last, name, key))
        return false;
    Session session(*this);
    // True even when no attachment row matched, since the affected-row count is not read.
    return session.Run([&](sql::Connection& connection) {
        Binder(*PrepareOnce(connection, FormatSql(kUpdateAttachmentInfo, Id(record.GetUID()).c_str())))
            .Bytes(name)
            .Bytes(key)
            .Execute();
        return true;
    });
}

bool CItemWriter::SaveAttachment(const CRecord& record, std::string_view data)
{
    m_last = {};
    std::string name, key;
    if (!EncodeAttachmentInfo(record, m_last, name, key))
        return false;
    Session session(*this);
    return session.Run([&](sql::Connection& connection) {
        ServerTransaction transaction(connection, true);
        const std::string id = Id(record.GetUID());
        // The contents are copied into a string, which Binder::Data streams to the server.
        Binder(session.Prepared(kSaveAttachment))
            .Text(id)
            .Bytes(name)
            .Bytes(key)
            .Data(std::string(data))
            .Execute();
        // Sets the record's attachment flag in the same transaction as the attachment row.
        ExecuteUpdate(connection, FormatSql(kSetHasAttachment, 1, id.c_str()));
        transaction.Commit();
        return true;
    });
}

bool CItemWriter::CopyAttachment(const CUID& fromRecord, const CUID& toRecord)
{
    m_last = {};
    Session session(*this);
    return session.Run([&](sql::Connection& connection) {
        // True only when the source record had an attachment row that was copied.
        return ExecuteUpdate(connection,
                             FormatSql(kCopyAttachment, Id(toRecord).c_str(), Id(fromRecord).c_str()))
            > 0;
    });
}

bool CItemWriter::DeleteAttachment(const CUID& record)
{
    m_last = {};
    Session session(*this);
    return session.Run([&](sql::Connection& connection) {
        // The row and the flag are cleared together; true even when the record had no attachment
        // row.
        ServerTransaction transaction(connection, true);
        const std::string id = Id(record);
        ExecuteUpdate(connection, FormatSql(kDeleteAttachment, id.c_str()));
        ExecuteUpdate(connection, FormatSql(kSetHasAttachment, 0, id.c_str()));
        transaction.Commit();
        return true;
    });
}

// --- icons and counters ---

int CItemWriter::AddCustomIcon(std::string_view imageBytes)
{
    m_last = {};
    // Stays 0 unless the transaction commits, and 0 is what every failure returns.
    int number = 0;
    Session session(*this);
    const bool added = session.Run([&](sql::Connection& connection) {
        ServerTransaction transaction(connection, true);
        // The MAX read locks the rows it reads until Commit or rollback, so the number found is
        // still free when the insert runs.
        int highest = int(QueryNumber(connection, kMaxIconIndex));
        if (highest == 0)
            highest = kFirstCustomIcon - 1;
        // Icon numbers are 16-bit: a full range takes no more.
        if (highest < kFirstCustomIcon - 1 || highest >= kLastIconNumber)
            return false;
        // Example: highest 1000 gives icon 1001, and 65534 gives 65535, the last; 65535, or
        // anything below 1000, returned false above, and nothing was written.
        Binder(session.Prepared(kAddCustomIcon)).Int(highest + 1).Data(std::string(imageBytes)).Execute();
        transaction.Commit();
        number = highest + 1;
        return true;
    });
    // Callers get 0 on any failure, which is never a custom icon number.
    return added ? number : 0;
}

bool CItemWriter::IncrementViewCount(CRecord& record)
{
    m_last = {};
    Session session(*this);
    const bool counted = session.Run([&](sql::Connection& connection) {
        return ExecuteUpdate(connection, FormatSql(kIncrementViewCount, Id(record.GetUID()).c_str())) > 0;
    });
    // The count in memory is raised only after the server has counted, so both move by the same
    // one.
    if (counted)
        record.SetViewCount(record.GetViewCount() + 1);
    return counted;
}

// --- look-ups ---

bool CItemWriter::ItemExists(ItemKind kind, const CBaseItem* item)
{
    m_last = {};
    if (!item) {
        m_last.status = WriteStatus::NoItem;
        return false;
    }
    // Any kind other than Group or Type is looked up among the records.
    const char* text = kind == ItemKind::Group ? kCountGroups
        : kind == ItemKind::Type               ? kCountTypes
                                               : kCountRecords;
    const std::string id = Id(item->GetUID());
    Session session(*this);
    return session.Run([&](sql::Connection& connection) {
        return QueryNumber(connection, FormatSql(text, id.c_str())) != 0;
    });
}

bool CItemWriter::NameExists(ItemKind kind, std::string_view name)
{
    m_last = {};
    // Equal texts give equal stored bytes under one key, so the stored form of
    // the name finds the row; the hexadecimal form can stand in any statement.
    const std::string hex = ToHex(CStoredTextCodec::ForWriting().Encode(name));
    // Only groups and types are searched by name; every other kind searches the types.
    const char* text = kind == ItemKind::Group ? kGroupNamed : kTypeNamed;
    Session session(*this);
    return session.Run(
        [&](sql::Connection& connection) { return QueryHasRow(connection, FormatSql(text, hex.c_str())); });
}
