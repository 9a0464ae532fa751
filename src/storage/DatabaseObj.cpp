#include "storage/DatabaseObj.h"

#include "model/DateForms.h"
#include "model/User.h"
#include "security/StoredForms.h"
#include "storage/DBConnector.h"
#include "storage/SqlSupport.h"
#include "storage/StoredText.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cppconn/connection.h>
#include <cppconn/resultset.h>
#include <cppconn/statement.h>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr char kReadMasterPassword[] = "SELECT VALUE FROM DATABASEINFOTABLE WHERE NAME='DBPASSWORD'";
constexpr char kSelectTypes[] = "SELECT * FROM TYPETABLE";
constexpr char kSelectSubgroups[] = "SELECT SUBGROUPID FROM GROUPSUBGROUPTABLE WHERE GROUPID = '%s'";
constexpr char kSelectMembers[] = "SELECT USERID FROM USERGROUPTABLE WHERE GROUPID = '%s'";
constexpr char kSelectCustomFields[] = "SELECT * FROM CUSTOMTYPETABLE WHERE RECORDID = '%s'";
constexpr char kSelectAttachmentInfo[] = "SELECT * FROM ATTACHMENTTABLE WHERE RECORDID = '%s'";
constexpr char kSelectCustomIcons[] = "SELECT * FROM CUSTOMICONTABLE";
// The load reads the same rows as one statement per group (and per record for
// own field layouts and attachment names) would, for all visible groups at
// once: a handful of round trips whatever the number of groups and records.
// Attachment data is not read: it is fetched when it is opened.
constexpr char kSelectGroups[] = "SELECT * FROM GROUPTABLE WHERE UID IN (%s)";
constexpr char kSelectGroupsSubgroups[]
    = "SELECT GROUPID, SUBGROUPID FROM GROUPSUBGROUPTABLE WHERE GROUPID IN (%s)";
constexpr char kSelectGroupsMembers[] = "SELECT GROUPID, USERID FROM USERGROUPTABLE WHERE GROUPID IN (%s)";
constexpr char kSelectGroupsRecords[] = "SELECT * FROM RECORDTABLE WHERE GROUPUID IN (%s)";
constexpr char kSelectGroupsCustomFields[]
    = "SELECT * FROM CUSTOMTYPETABLE WHERE RECORDID IN "
      "(SELECT RECORDID FROM RECORDTABLE WHERE GROUPUID IN (%s) AND HASCUSTOMFIELD = 1)";
constexpr char kSelectGroupsAttachmentInfo[]
    = "SELECT RECORDID, ATTACHMENTNAME, ENCRYPTIONKEY FROM ATTACHMENTTABLE WHERE RECORDID IN "
      "(SELECT RECORDID FROM RECORDTABLE WHERE GROUPUID IN (%s) AND HASATTACHMENT = 1)";

constexpr char kLockFileName[] = "TessarinDatabaseMutex.lock";
constexpr std::chrono::milliseconds kLockPollInterval { 10 };

// The record table's columns, numbered as a row of SELECT * gives them.
namespace RecordColumn {
constexpr int Id = 1;
constexpr int Type = 2;
constexpr int Group = 3;
constexpr int FirstField = 4;
constexpr int Note = 14;
constexpr int HasAttachment = 15;
constexpr int HasCustomField = 16;
constexpr int ViewCount = 17;
} // namespace RecordColumn

using TypeIndex = std::unordered_map<CUID, const CTypeItem*>;

// An exclusive lock on a file, held from Acquire until destruction. The kernel
// releases it when the process ends, however it ends.
class LoadLock
{
public:
    LoadLock() = default;
    ~LoadLock()
    {
        if (m_fd >= 0) {
            flock(m_fd, LOCK_UN);
            close(m_fd);
        }
    }
    LoadLock(const LoadLock&) = delete;
    LoadLock& operator=(const LoadLock&) = delete;

    bool Acquire(const std::string& path, std::chrono::milliseconds timeout)
    {
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(kLockPollInterval);
        }
        close(m_fd);
        m_fd = -1;
        return false;
    }

private:
    int m_fd = -1;
};

// One query whose rows are read as they arrive rather than all kept first.
class Rows
{
public:
    Rows(sql::Connection& connection, const std::string& text)
        : m_statement(connection.createStatement())
    {
        m_statement->setResultSetType(sql::ResultSet::TYPE_FORWARD_ONLY);
        m_rows.reset(m_statement->executeQuery(text));
    }
    bool Next() { return m_rows->next(); }
    sql::ResultSet& Row() { return *m_rows; }

    // The column's bytes as the server sent them.
    std::string Bytes(int column) const
    {
        sql::SQLString bytes = m_rows->getString(uint32_t(column));
        return std::move(*bytes.operator->()); // the driver's copy is ours to keep
    }
    int Int(int column) const { return m_rows->getInt(uint32_t(column)); }
    int64_t Int64(int column) const { return m_rows->getInt64(uint32_t(column)); }
    bool Bool(int column) const { return m_rows->getBoolean(uint32_t(column)); }
    CUID Id(int column) const { return CUID::FromString(m_rows->getString(uint32_t(column)).asStdString()); }

private:
    std::unique_ptr<sql::Statement> m_statement;
    std::unique_ptr<sql::ResultSet> m_rows;
};

std::string Decode(const CStoredTextCodec& codec, const Rows& rows, int column)
{
    return codec.DecodeTaken(rows.Bytes(column));
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The master password stored in the safe under the stored-secret cipher.
std::string ReadStoredMasterPassword(sql::Connection& connection)
{
    Rows rows(connection, kReadMasterPassword);
    if (!rows.Next())
        return {};
    std::string stored = rows.Bytes(1);
    stored.resize(std::min(stored.size(), StoredTextLimit::kReadBufferBytes));
    while (rows.Next()) {
        // Read to the end: the connection serves no other statement before.
    }
    return StoredSecretCipher().DecryptText(stored);
}

void ApplyMasterPassword(const std::string& masterPassword)
{
    const auto connector = CDBConnector::GetInstance();
    const bool encrypted = !masterPassword.empty();
    if (encrypted)
        connector->GetEncrypter()->SetKeyFromText(masterPassword);
    connector->GetReader()->SetEncrypted(encrypted);
    connector->GetWriter()->SetEncrypted(encrypted);
}

// --- rows to items ---

std::unique_ptr<CTypeItem> TypeFromRow(const Rows& rows, const CStoredTextCodec& codec)
{
    auto type = std::make_unique<CTypeItem>();
    type->SetUID(rows.Id(1));
    type->SetName(Decode(codec, rows, 2));
    type->SetIcon(uint16_t(rows.Int(3)));
    type->SetMasks(uint16_t(rows.Int(4)));
    for (int i = 0; i < kFieldCount; ++i)
        type->SetFieldText(i, Decode(codec, rows, 5 + i));
    return type;
}

std::vector<std::string> ReadIdentifierColumn(sql::Connection& connection, const std::string& text)
{
    std::vector<std::string> ids;
    Rows rows(connection, text);
    while (rows.Next())
        ids.push_back(rows.Bytes(1));
    return ids;
}

// The groups a load reads, in the order the user's groups come. Their rows are
// read for all of them at once and then put in that order, so that the lists
// come out as if each group had been read by its own statement.
class VisibleGroups
{
public:
    static constexpr std::size_t npos = std::size_t(-1);

    explicit VisibleGroups(std::vector<std::string> ids)
        : m_ids(std::move(ids))
    {
        for (const std::string& id : m_ids)
            m_inList += (m_inList.empty() ? "'" : ",'") + id + "'";
    }

    bool IsEmpty() const { return m_ids.empty(); }
    std::size_t Count() const { return m_ids.size(); }
    // "'A','B'": every identifier passed IsSafeIdentifierText.
    const std::string& InList() const { return m_inList; }

    // The position of a stored group identifier among the visible ones, compared
    // as the server compares them (without regard to case); npos for none.
    std::size_t IndexOf(std::string_view stored) const
    {
        // Rows come group by group: the last match is the likely one.
        if (m_last < m_ids.size() && EqualIgnoringCase(m_ids[m_last], stored))
            return m_last;
        for (std::size_t i = 0; i < m_ids.size(); ++i) {
            if (EqualIgnoringCase(m_ids[i], stored))
                return m_last = i;
        }
        return npos;
    }

private:
    std::vector<std::string> m_ids;
    std::string m_inList;
    mutable std::size_t m_last = 0;
};

// Items gathered per visible group, then handed out in the visible order.
template<typename Item> class Buckets
{
public:
    explicit Buckets(std::size_t count)
        : m_buckets(count)
    {
    }
    void Add(std::size_t index, std::unique_ptr<Item> item) { m_buckets[index].push_back(std::move(item)); }
    void MoveTo(std::vector<std::unique_ptr<Item>>& items)
    {
        for (auto& bucket : m_buckets) {
            for (auto& item : bucket)
                items.push_back(std::move(item));
            bucket.clear();
        }
    }

private:
    std::vector<std::vector<std::unique_ptr<Item>>> m_buckets;
};

// Subgroup or member identifiers of the groups, in the rows' order per group.
void ReadGroupLinks(sql::Connection& connection, const char* statement, const VisibleGroups& visible,
                    const std::unordered_map<CUID, std::vector<CCategoryItem*>>& groups, bool members)
{
    Rows rows(connection, FormatSql(statement, visible.InList().c_str()));
    while (rows.Next()) {
        const auto found = groups.find(rows.Id(1));
        if (found == groups.end())
            continue;
        const std::string id = rows.Bytes(2);
        for (CCategoryItem* group : found->second) {
            if (members)
                group->AddMember(id);
            else
                group->AddSubgroup(id);
        }
    }
}

void ReadGroups(sql::Connection& connection, const CStoredTextCodec& codec, const VisibleGroups& visible,
                std::vector<std::unique_ptr<CCategoryItem>>& groups)
{
    if (visible.IsEmpty())
        return;
    Buckets<CCategoryItem> buckets(visible.Count());
    std::unordered_map<CUID, std::vector<CCategoryItem*>> byId;
    {
        Rows rows(connection, FormatSql(kSelectGroups, visible.InList().c_str()));
        while (rows.Next()) {
            const std::string uid = rows.Bytes(1);
            const std::size_t index = visible.IndexOf(uid);
            if (index == VisibleGroups::npos)
                continue;
            auto group = std::make_unique<CCategoryItem>();
            group->SetUID(CUID::FromString(uid));
            group->SetName(Decode(codec, rows, 2));
            group->SetRecordPermission(uint16_t(rows.Int(3)));
            group->SetGroupPermissionPrevails(rows.Bool(4));
            byId[group->GetUID()].push_back(group.get());
            buckets.Add(index, std::move(group));
        }
    }
    if (!byId.empty()) {
        ReadGroupLinks(connection, kSelectGroupsSubgroups, visible, byId, false);
        ReadGroupLinks(connection, kSelectGroupsMembers, visible, byId, true);
    }
    buckets.MoveTo(groups);
}

// A custom-field row: columns 2 and 3 are icon and masks, 4 to 13 the labels.
void ApplyCustomFields(const Rows& rows, int firstColumn, const CStoredTextCodec& codec, CRecord& record,
                       const CTypeItem* type)
{
    record.SetIcon(uint16_t(rows.Int(firstColumn)));
    record.SetMasks(uint16_t(rows.Int(firstColumn + 1)));
    for (int i = 0; i < kFieldCount; ++i)
        record.SetFieldLabel(i, type, Decode(codec, rows, firstColumn + 2 + i));
}

void ApplyAttachmentInfo(const Rows& rows, int firstColumn, const CStoredTextCodec& codec, CRecord& record)
{
    record.SetAttachmentName(Decode(codec, rows, firstColumn));
    record.SetAttachmentKey(Decode(codec, rows, firstColumn + 1));
}

const CTypeItem* FindType(const TypeIndex& types, const CUID& uid)
{
    const auto found = types.find(uid);
    return found == types.end() ? nullptr : found->second;
}

// Records of one group that need rows of another table.
using RecordIndex = std::unordered_map<CUID, CRecord*>;

std::unique_ptr<CRecord> RecordFromRow(const Rows& rows, const CStoredTextCodec& codec,
                                       const TypeIndex& types)
{
    auto record = std::make_unique<CRecord>();
    record->SetUID(rows.Id(RecordColumn::Id));
    const CUID typeUid = rows.Id(RecordColumn::Type);
    // The stored type identifier stays whatever it is; a known type lends the
    // record its icon and masks.
    record->SetTypeUID(typeUid);
    if (const CTypeItem* type = FindType(types, typeUid)) {
        record->SetIcon(type->GetIcon());
        record->SetMasks(type->GetMasks());
    }
    record->SetGroupUID(rows.Id(RecordColumn::Group));
    for (int i = 0; i < kFieldCount; ++i) {
        std::string value = Decode(codec, rows, RecordColumn::FirstField + i);
        if (i == kFieldCount - 1)
            value = DateForms::DatabaseToDisplay(value);
        record->SetFieldText(i, std::move(value));
    }
    record->SetNote(Decode(codec, rows, RecordColumn::Note));
    record->SetHasCustomFields(rows.Bool(RecordColumn::HasCustomField));
    record->SetViewCount(rows.Int64(RecordColumn::ViewCount));
    return record;
}

void ReadRecords(sql::Connection& connection, const CStoredTextCodec& codec, const TypeIndex& types,
                 const VisibleGroups& visible, std::vector<std::unique_ptr<CRecord>>& records)
{
    if (visible.IsEmpty())
        return;
    Buckets<CRecord> buckets(visible.Count());
    RecordIndex withCustomFields, withAttachment;
    {
        Rows rows(connection, FormatSql(kSelectGroupsRecords, visible.InList().c_str()));
        while (rows.Next()) {
            const std::size_t index
                = visible.IndexOf(rows.Row().getString(RecordColumn::Group).asStdString());
            if (index == VisibleGroups::npos)
                continue;
            auto record = RecordFromRow(rows, codec, types);
            if (record->IsBlank())
                continue;
            if (record->HasCustomFields())
                withCustomFields.emplace(record->GetUID(), record.get());
            if (rows.Bool(RecordColumn::HasAttachment))
                withAttachment.emplace(record->GetUID(), record.get());
            buckets.Add(index, std::move(record));
        }
    }
    if (!withCustomFields.empty()) {
        Rows rows(connection, FormatSql(kSelectGroupsCustomFields, visible.InList().c_str()));
        while (rows.Next()) {
            const auto found = withCustomFields.find(rows.Id(1));
            if (found != withCustomFields.end()) {
                CRecord& record = *found->second;
                ApplyCustomFields(rows, 2, codec, record, FindType(types, record.GetTypeUID()));
            }
        }
    }
    if (!withAttachment.empty()) {
        Rows rows(connection, FormatSql(kSelectGroupsAttachmentInfo, visible.InList().c_str()));
        while (rows.Next()) {
            const auto found = withAttachment.find(rows.Id(1));
            if (found != withAttachment.end())
                ApplyAttachmentInfo(rows, 2, codec, *found->second);
        }
    }
    buckets.MoveTo(records);
}

void ReadTypes(sql::Connection& connection, const CStoredTextCodec& codec,
               std::vector<std::unique_ptr<CTypeItem>>& types)
{
    Rows rows(connection, kSelectTypes);
    while (rows.Next())
        types.push_back(TypeFromRow(rows, codec));
}

TypeIndex IndexTypes(const std::vector<std::unique_ptr<CTypeItem>>& types)
{
    TypeIndex index;
    for (const auto& type : types)
        index.emplace(type->GetUID(), type.get());
    return index;
}

TypeIndex IndexTypes(const CTypesList& types)
{
    TypeIndex index;
    for (const CTypeItem* type : types.Types())
        index.emplace(type->GetUID(), type);
    return index;
}

// Runs the statements of one reader. A failure is classified (a lost connection
// is reported) and its code returned; nothing escapes.
template<typename Work> int RunReader(Work&& work)
{
    auto connection = CDBConnector::GetInstance()->GetConnection();
    if (!connection)
        return LoadResult::NoConnection;
    try {
        work(*connection);
        return LoadResult::Ok;
    } catch (const sql::SQLException& e) {
        const int code = e.getErrorCode() != 0 ? e.getErrorCode() : LoadResult::ClientFailure;
        ClassifySqlError(code);
        return code;
    } catch (const std::exception&) {
        return LoadResult::ClientFailure;
    }
}

// Items go into the sorted lists as they are: a stored identifier is never
// replaced, not even the all-zero one of the built-in "Unfiled" type.
template<typename Item> void InsertAllSorted(CUniqueList& list, std::vector<std::unique_ptr<Item>>& items)
{
    for (auto& item : items)
        list.InsertSorted(std::move(item));
    items.clear();
}

} // namespace

// What one load read, kept apart until the whole load succeeded.
struct CDatabaseObj::Loaded
{
    std::string masterPassword;
    std::vector<std::unique_ptr<CTypeItem>> types;
    std::vector<std::unique_ptr<CCategoryItem>> groups;
    std::vector<std::unique_ptr<CRecord>> records;
};

CDatabaseObj::CDatabaseObj() = default;

CDatabaseObj::~CDatabaseObj() = default;

std::string CDatabaseObj::LoadLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    return QDir(folder).filePath(QString::fromLatin1(kLockFileName)).toStdString();
}

int CDatabaseObj::ClearAll()
{
    m_records.Clear();
    m_types.Clear();
    m_groups.Clear();
    return 0;
}

int CDatabaseObj::LoadDatabase()
{
    LoadLock lock;
    if (!lock.Acquire(LoadLockPath(), m_lockTimeout)) {
        ClearAll();
        return LoadResult::LockTimeout;
    }
    Loaded loaded;
    const int result = RunReader([&](sql::Connection& connection) {
        loaded.masterPassword = ReadStoredMasterPassword(connection);
        ApplyMasterPassword(loaded.masterPassword);
        const CStoredTextCodec codec = CStoredTextCodec::ForMasterPassword(loaded.masterPassword);
        const VisibleGroups visible(VisibleGroupIds());
        ReadTypes(connection, codec, loaded.types);
        ReadGroups(connection, codec, visible, loaded.groups);
        const TypeIndex types = IndexTypes(loaded.types);
        ReadRecords(connection, codec, types, visible, loaded.records);
    });
    if (result != LoadResult::Ok)
        return result;

    ClearAll();
    m_masterPassword = std::move(loaded.masterPassword);
    InsertAllSorted(m_types, loaded.types);
    InsertAllSorted(m_groups, loaded.groups);
    m_records.Reserve(loaded.records.size());
    for (auto& record : loaded.records)
        m_records.AddRecord(std::move(record));
    return LoadResult::Ok;
}

std::vector<std::string> CDatabaseObj::VisibleGroupIds()
{
    std::vector<std::string> ids;
    const CUserItem* user = CDBConnector::GetInstance()->GetCurrentUser();
    if (!user)
        return ids;
    auto add = [&ids](const std::string& id) {
        if (id.empty() || !IsSafeIdentifierText(id))
            return;
        // The personal group is usually among the user's groups as well.
        for (const std::string& known : ids) {
            if (EqualIgnoringCase(known, id))
                return;
        }
        ids.push_back(id);
    };
    for (const std::string& id : user->GetGroupIds())
        add(id);
    add(user->GetUserId());
    return ids;
}

int CDatabaseObj::LoadTypes(CTypesList& types)
{
    std::vector<std::unique_ptr<CTypeItem>> read;
    const int result = RunReader(
        [&](sql::Connection& connection) { ReadTypes(connection, CStoredTextCodec::ForReading(), read); });
    if (result == LoadResult::Ok)
        InsertAllSorted(types, read);
    return result;
}

int CDatabaseObj::LoadGroups(CCategoryList& groups)
{
    std::vector<std::unique_ptr<CCategoryItem>> read;
    const int result = RunReader([&](sql::Connection& connection) {
        ReadGroups(connection, CStoredTextCodec::ForReading(), VisibleGroups(VisibleGroupIds()), read);
    });
    if (result == LoadResult::Ok)
        InsertAllSorted(groups, read);
    return result;
}

int CDatabaseObj::LoadRecords(CRecordList& records, const CTypesList& types)
{
    std::vector<std::unique_ptr<CRecord>> read;
    const TypeIndex index = IndexTypes(types);
    const int result = RunReader([&](sql::Connection& connection) {
        ReadRecords(connection, CStoredTextCodec::ForReading(), index, VisibleGroups(VisibleGroupIds()),
                    read);
    });
    if (result == LoadResult::Ok) {
        records.Reserve(records.GetCount() + read.size());
        for (auto& record : read)
            records.AddRecord(std::move(record));
    }
    return result;
}

int CDatabaseObj::LoadCustomFields(CRecord& record, const CTypeItem* type)
{
    CRecord read;
    read.CopyFrom(record);
    bool found = false;
    const int result = RunReader([&](sql::Connection& connection) {
        const CStoredTextCodec codec = CStoredTextCodec::ForReading();
        Rows rows(connection, FormatSql(kSelectCustomFields, record.GetUID().ToString().c_str()));
        while (rows.Next()) {
            ApplyCustomFields(rows, 2, codec, read, type);
            found = true;
        }
    });
    if (result == LoadResult::Ok && found) {
        record.SetIcon(read.GetIcon());
        record.SetMasks(read.GetMasks());
        std::vector<std::string> labels;
        for (int i = 0; i < kFieldCount; ++i)
            labels.push_back(read.GetCustomLabel(i));
        record.SetCustomLabels(std::move(labels));
    }
    return result;
}

int CDatabaseObj::LoadAttachmentInfo(CRecord& record)
{
    std::string name, key;
    bool found = false;
    const int result = RunReader([&](sql::Connection& connection) {
        const CStoredTextCodec codec = CStoredTextCodec::ForReading();
        Rows rows(connection, FormatSql(kSelectAttachmentInfo, record.GetUID().ToString().c_str()));
        while (rows.Next()) {
            name = Decode(codec, rows, 2);
            key = Decode(codec, rows, 3);
            found = true;
        }
    });
    if (result == LoadResult::Ok && found) {
        record.SetAttachmentName(std::move(name));
        record.SetAttachmentKey(std::move(key));
    }
    return result;
}

int CDatabaseObj::LoadGroupMembers(const CUID& group, std::vector<std::string>& members)
{
    std::vector<std::string> read;
    const int result = RunReader([&](sql::Connection& connection) {
        read = ReadIdentifierColumn(connection, FormatSql(kSelectMembers, group.ToString().c_str()));
    });
    if (result == LoadResult::Ok)
        members.insert(members.end(), read.begin(), read.end());
    return result;
}

int CDatabaseObj::LoadSubgroups(const CUID& group, std::vector<std::string>& subgroups)
{
    std::vector<std::string> read;
    const int result = RunReader([&](sql::Connection& connection) {
        read = ReadIdentifierColumn(connection, FormatSql(kSelectSubgroups, group.ToString().c_str()));
    });
    if (result == LoadResult::Ok)
        subgroups.insert(subgroups.end(), read.begin(), read.end());
    return result;
}

bool CDatabaseObj::LoadCustomIcons(CCustomIconResList& list)
{
    std::vector<CCustomIconRes> read;
    const int result = RunReader([&](sql::Connection& connection) {
        Rows rows(connection, kSelectCustomIcons);
        while (rows.Next())
            read.emplace_back(uint16_t(rows.Int(1)), rows.Bytes(2));
    });
    if (result != LoadResult::Ok)
        return false;
    for (CCustomIconRes& icon : read)
        list.Add(std::move(icon));
    return true;
}
