/*
 * Loads the safe from the server: its types, the groups visible to the current user and their
 * records, and on demand custom fields, attachments, group links and custom icons. Every loader
 * runs its statements inside RunReader, which takes the shared connection and turns connector
 * exceptions into result codes. Each loader reads into a local buffer that reaches the caller's
 * list only when the whole read succeeded. LoadDatabase holds an exclusive file lock against other
 * processes while it reads, keys the field cipher from the stored master password, then swaps
 * everything into the object's lists at once. The visible groups come from the user set on the
 * connector; without one that set is empty and no group is read.
 */
#include "storage/DatabaseObj.h"

#include "model/User.h"
#include "security/StoredForms.h"
#include "storage/DBConnector.h"
#include "storage/LoadSupport.h"
#include "storage/RecordLoader.h"
#include "storage/SqlSupport.h"
#include "storage/StoredText.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cppconn/connection.h>
#include <cppconn/prepared_statement.h>
#include <cppconn/resultset.h>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr char kSelectTypes[] = "SELECT * FROM TYPETABLE";
// The %s statements are filled by FormatSql with an identifier's text; the attachment data
// statement binds its identifier as a parameter instead.
constexpr char kSelectSubgroups[] = "SELECT SUBGROUPID FROM GROUPSUBGROUPTABLE WHERE GROUPID = '%s'";
constexpr char kSelectMembers[] = "SELECT USERID FROM USERGROUPTABLE WHERE GROUPID = '%s'";
constexpr char kSelectCustomFields[] = "SELECT * FROM CUSTOMTYPETABLE WHERE RECORDID = '%s'";
constexpr char kSelectAttachmentInfo[] = "SELECT * FROM ATTACHMENTTABLE WHERE RECORDID = '%s'";
constexpr char kSelectAttachmentData[] = "SELECT DATA FROM ATTACHMENTTABLE WHERE RECORDID = ?";
constexpr char kSelectCustomIcons[] = "SELECT * FROM CUSTOMICONTABLE";
// The groups of the load in one statement each, whatever their number; the
// rows are then put in the order of the user's groups.
constexpr char kSelectGroups[] = "SELECT * FROM GROUPTABLE WHERE UID IN (%s)";
// Both batched link statements also select GROUPID, so ReadGroupLinks can match each row back to
// its group.
constexpr char kSelectGroupsSubgroups[]
    = "SELECT GROUPID, SUBGROUPID FROM GROUPSUBGROUPTABLE WHERE GROUPID IN (%s)";
constexpr char kSelectGroupsMembers[] = "SELECT GROUPID, USERID FROM USERGROUPTABLE WHERE GROUPID IN (%s)";

// Processes that resolve the same LoadLockPath lock this same file, so their full loads never
// overlap.
constexpr char kLockFileName[] = "TessarinDatabaseMutex.lock";
// flock is tried without blocking and retried at this interval, which lets Acquire give up at its
// deadline.
constexpr std::chrono::milliseconds kLockPollInterval { 10 };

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
        // O_CLOEXEC keeps a launched child from inheriting the descriptor and with it the lock;
        // the file is created owner-only when absent.
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return true;
            // EWOULDBLOCK means another holder and EINTR an interrupted call, so both are retried;
            // any other error ends the attempt at once.
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            // The deadline is checked after a try, so a zero timeout still makes exactly one
            // attempt.
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(kLockPollInterval);
        }
        // The descriptor is reset to -1 so the destructor neither unlocks nor closes it again.
        close(m_fd);
        m_fd = -1;
        return false;
    }

private:
    int m_fd = -1;
};

// An empty master password means plain texts: reader and writer are switched off and the cipher
// key is left as it was.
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

std::unique_ptr<CTypeItem> TypeFromRow(const CResultRows& rows, const CStoredTextCodec& codec)
{
    // Columns are 1-based: 1 identifier, 2 name, 3 icon, 4 masks, then kFieldCount field texts
    // from column 5 on; the casts keep only the low 16 bits of icon and masks.
    auto type = std::make_unique<CTypeItem>();
    type->SetUID(rows.Id(1));
    type->SetName(rows.Text(codec, 2));
    type->SetIcon(uint16_t(rows.Int(3)));
    type->SetMasks(uint16_t(rows.Int(4)));
    for (int i = 0; i < kFieldCount; ++i)
        type->SetFieldText(i, rows.Text(codec, 5 + i));
    return type;
}

std::vector<std::string> ReadIdentifierColumn(sql::Connection& connection, const std::string& text)
{
    std::vector<std::string> ids;
    CResultRows rows(connection, text);
    while (rows.Next())
        ids.push_back(rows.Bytes(1));
    return ids;
}

// Subgroup or member identifiers of the groups, in the rows' order per group.
void ReadGroupLinks(sql::Connection& connection, const char* statement, const CVisibleGroups& visible,
                    const std::unordered_map<CUID, std::vector<CCategoryItem*>>& groups, bool members)
{
    CResultRows rows(connection, FormatSql(statement, visible.InList().c_str()));
    while (rows.Next()) {
        // Rows of a group that had no GROUPTABLE row are skipped.
        const auto found = groups.find(rows.Id(1));
        if (found == groups.end())
            continue;
        const std::string id = rows.Bytes(2);
        // A GROUPTABLE row repeated by the server yields several objects under one identifier, and
        // each of them receives the link.
        for (CCategoryItem* group : found->second) {
            if (members)
                group->AddMember(id);
            else
                group->AddSubgroup(id);
        }
    }
}

void ReadGroups(sql::Connection& connection, const CStoredTextCodec& codec, const CVisibleGroups& visible,
                std::vector<std::unique_ptr<CCategoryItem>>& groups)
{
    // An empty visible list returns before any statement, so no empty IN list is ever sent.
    if (visible.IsEmpty())
        return;
    // Each group goes into the bucket of its position in the visible list, so MoveTo yields the
    // user's group order whatever order the server returned.
    CGroupBuckets<CCategoryItem> buckets(visible.Count());
    std::unordered_map<CUID, std::vector<CCategoryItem*>> byId;
    {
        CResultRows rows(connection, FormatSql(kSelectGroups, visible.InList().c_str()));
        while (rows.Next()) {
            const std::string uid = rows.Bytes(1);
            const std::size_t index = visible.IndexOf(uid);
            // A row whose UID IndexOf does not find is dropped, even if the server returned it.
            if (index == CVisibleGroups::npos)
                continue;
            auto group = std::make_unique<CCategoryItem>();
            group->SetUID(CUID::FromString(uid));
            group->SetName(rows.Text(codec, 2));
            group->SetRecordPermission(uint16_t(rows.Int(3)));
            group->SetGroupPermissionPrevails(rows.Bool(4));
            // The map is keyed by the parsed CUID; the raw text is used only for IndexOf.
            byId[group->GetUID()].push_back(group.get());
            buckets.Add(index, std::move(group));
        }
    }
    // The link statements run only when at least one group was built.
    if (!byId.empty()) {
        ReadGroupLinks(connection, kSelectGroupsSubgroups, visible, byId, false);
        ReadGroupLinks(connection, kSelectGroupsMembers, visible, byId, true);
    }
    buckets.MoveTo(groups);
}

void ReadTypes(sql::Connection& connection, const CStoredTextCodec& codec,
               std::vector<std::unique_ptr<CTypeItem>>& types)
{
    CResultRows rows(connection, kSelectTypes);
    while (rows.Next())
        types.push_back(TypeFromRow(rows, codec));
}

TypeIndex IndexTypes(const std::vector<std::unique_ptr<CTypeItem>>& types)
{
    // On a duplicate identifier emplace keeps the first type; the indexed pointers are owned by
    // the given types and must not outlive them.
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
    // GetConnection connects on first use; with no connection the work is never run.
    auto connection = CDBConnector::GetInstance()->GetConnection();
    if (!connection)
        return LoadResult::NoConnection;
    try {
        work(*connection);
        return LoadResult::Ok;
    } catch (const sql::SQLException& e) {
        // A driver code of 0 becomes ClientFailure, so a failed statement never returns the
        // driver's 0.
        const int code = e.getErrorCode() != 0 ? e.getErrorCode() : LoadResult::ClientFailure;
        ClassifySqlError(code);
        return code;
    } catch (const std::exception&) {
        // Other exceptions, such as a failed allocation, are not classified and report
        // ClientFailure.
        return LoadResult::ClientFailure;
    }
}

// Items go into the sorted lists as they are: a stored identifier is never
// replaced, not even the all-zero one of the built-in "Unfiled" type.
template<typename Item> void InsertAllSorted(CUniqueList& list, std::vector<std::unique_ptr<Item>>& items)
{
    for (auto& item : items)
        list.InsertSorted(std::move(item));
    // The vector holds only moved-from pointers by now, so it is emptied.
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

// The decode thread is wanted only when the machine reports more than one hardware thread; an
// unknown count, reported as 0, counts as one.
CDatabaseObj::CDatabaseObj()
    : m_decodeThread(std::thread::hardware_concurrency() > 1)
{
}

CDatabaseObj::~CDatabaseObj() = default;

std::string CDatabaseObj::LoadLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // The folder is created first so that the open with O_CREAT in LoadLock::Acquire can create
    // the lock file.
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
    // Unlike a failed read, a lock timeout empties the lists already held.
    if (!lock.Acquire(LoadLockPath(), m_lockTimeout)) {
        ClearAll();
        return LoadResult::LockTimeout;
    }
    Loaded loaded;
    // ApplyMasterPassword runs inside the read, before any text is decoded, so the connector's
    // cipher and encryption flags change even when a later statement fails.
    const int result = RunReader([&](sql::Connection& connection) {
        loaded.masterPassword = ReadStoredMasterPassword(connection);
        ApplyMasterPassword(loaded.masterPassword);
        // The full load decodes with the codec of this master password; the partial loaders below
        // use CStoredTextCodec::ForReading instead.
        const CStoredTextCodec codec = CStoredTextCodec::ForMasterPassword(loaded.masterPassword);
        // Computed once, so groups and records are read for the same set of groups.
        const CVisibleGroups visible(VisibleGroupIds());
        ReadTypes(connection, codec, loaded.types);
        ReadGroups(connection, codec, visible, loaded.groups);
        // The indexed addresses survive the later move into m_types, since only the owning
        // pointers move.
        const TypeIndex types = IndexTypes(loaded.types);
        ReadVisibleRecords(connection, codec, types, visible, m_decodeThread, loaded.records);
    });
    // A failed read returns here, so the lists and the master password keep their previous
    // contents.
    if (result != LoadResult::Ok)
        return result;

    // Types go in before groups and records, and the old contents are cleared only now that the
    // read is complete.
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
        // Identifiers that are empty or fail IsSafeIdentifierText are skipped, because the list
        // feeds the IN lists of the statements.
        if (id.empty() || !IsSafeIdentifierText(id))
            return;
        // The personal group is usually among the user's groups as well.
        for (const std::string& known : ids) {
            // The check is linear, so EqualIdentifiers decides duplicates. For groups A and B and
            // a personal identifier equal to A, the result is A, B.
            if (EqualIdentifiers(known, id))
                return;
        }
        ids.push_back(id);
    };
    for (const std::string& id : user->GetGroupIds())
        add(id);
    // The personal identifier comes last, after all of the user's groups.
    add(user->GetUserId());
    return ids;
}

int CDatabaseObj::LoadTypes(CTypesList& types)
{
    std::vector<std::unique_ptr<CTypeItem>> read;
    const int result = RunReader(
        [&](sql::Connection& connection) { ReadTypes(connection, CStoredTextCodec::ForReading(), read); });
    // The types are added to what the list already holds; nothing is cleared first.
    if (result == LoadResult::Ok)
        InsertAllSorted(types, read);
    return result;
}

int CDatabaseObj::LoadGroups(CCategoryList& groups)
{
    std::vector<std::unique_ptr<CCategoryItem>> read;
    const int result = RunReader([&](sql::Connection& connection) {
        // The visible groups are computed afresh on every call from the current user.
        ReadGroups(connection, CStoredTextCodec::ForReading(), CVisibleGroups(VisibleGroupIds()), read);
    });
    if (result == LoadResult::Ok)
        InsertAllSorted(groups, read);
    return result;
}

int CDatabaseObj::LoadRecords(CRecordList& records, const CTypesList& types)
{
    std::vector<std::unique_ptr<CRecord>> read;
    // The index points into the caller's types, which must stay alive and unchanged for the whole
    // read.
    const TypeIndex index = IndexTypes(types);
    const int result = RunReader([&](sql::Connection& connection) {
        ReadVisibleRecords(connection, CStoredTextCodec::ForReading(), index,
                           CVisibleGroups(VisibleGroupIds()), m_decodeThread, read);
    });
    if (result == LoadResult::Ok) {
        // The records are appended, so room is reserved for the existing count plus the new ones.
        records.Reserve(records.GetCount() + read.size());
        for (auto& record : read)
            records.AddRecord(std::move(record));
    }
    return result;
}

int CDatabaseObj::LoadCustomFields(CRecord& record, const CTypeItem* type)
{
    // The rows are applied to a copy, so on failure or with no row the record stays as it was.
    CRecord read;
    read.CopyFrom(record);
    bool found = false;
    const int result = RunReader([&](sql::Connection& connection) {
        const CStoredTextCodec codec = CStoredTextCodec::ForReading();
        CResultRows rows(connection, FormatSql(kSelectCustomFields, record.GetUID().ToString().c_str()));
        while (rows.Next()) {
            // Each row is applied in turn to the same copy, starting at column 2, so a later row
            // overrides what an earlier one set.
            ApplyCustomFields(rows, 2, codec, read, type);
            found = true;
        }
    });
    if (result == LoadResult::Ok && found) {
        // Only the icon, masks and custom labels are copied back from the copy.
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
        CResultRows rows(connection, FormatSql(kSelectAttachmentInfo, record.GetUID().ToString().c_str()));
        // When several rows match, the last row's name and key are kept.
        while (rows.Next()) {
            name = rows.Text(codec, 2);
            key = rows.Text(codec, 3);
            found = true;
        }
    });
    if (result == LoadResult::Ok && found) {
        record.SetAttachmentName(std::move(name));
        record.SetAttachmentKey(std::move(key));
    }
    return result;
}

int CDatabaseObj::LoadAttachmentData(const CUID& record, std::size_t limit, std::string& data, bool& found)
{
    std::string read;
    bool readFound = false;
    // One byte more than limit is requested, so a caller that receives more than limit bytes knows
    // the data is larger. For a limit of 1000 the read allows 1001 bytes; SIZE_MAX is passed
    // unchanged because adding one would wrap to 0.
    const std::size_t readLimit = limit == SIZE_MAX ? limit : limit + 1;
    const int result = RunReader([&](sql::Connection& connection) {
        std::unique_ptr<sql::PreparedStatement> statement(connection.prepareStatement(kSelectAttachmentData));
        statement->setString(1, record.ToString());
        std::unique_ptr<sql::ResultSet> rows(statement->executeQuery());
        // Only the first matching row is read.
        if (rows->next()) {
            read = ReadBlob(*rows, 1, readLimit);
            readFound = true;
        }
    });
    // On failure data and found are left untouched.
    if (result == LoadResult::Ok) {
        data = std::move(read);
        found = readFound;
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
        CResultRows rows(connection, kSelectCustomIcons);
        while (rows.Next())
            read.emplace_back(uint16_t(rows.Int(1)), rows.Bytes(2));
    });
    // Only success or failure reaches the caller here; the result code is dropped, and on failure
    // the list is left unchanged.
    if (result != LoadResult::Ok)
        return false;
    for (CCustomIconRes& icon : read)
        list.Add(std::move(icon));
    return true;
}
