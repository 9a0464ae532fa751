#pragma once

#include "model/ItemLists.h"
#include "storage/CustomIcons.h"
#include "storage/ItemWriter.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Results of LoadDatabase besides 0 and the server's error codes.
namespace LoadResult {
constexpr int Ok = 0;
constexpr int LockTimeout = -1; // another load of this user did not end in time
constexpr int NoConnection = 257; // there is no server connection to load from
constexpr int ClientFailure = 2000; // the client library failed without a server error
} // namespace LoadResult

// The in-memory copy of the part of the safe the signed-in user may see: every
// type, the groups the user belongs to (and the personal group) and their
// records. LoadDatabase fills it; between loads it changes only through the
// writes, after which the callers update these lists.
//
// Loads of one user never overlap, also across processes: they take a lock
// file in the user's private runtime folder, waiting at most ten seconds.
class CDatabaseObj
{
public:
    static constexpr std::chrono::milliseconds kDefaultLockTimeout { 10000 };

    CDatabaseObj();
    ~CDatabaseObj();
    CDatabaseObj(const CDatabaseObj&) = delete;
    CDatabaseObj& operator=(const CDatabaseObj&) = delete;

    // Reads the master password, keys the shared field cipher with it and sets the
    // connector's reader and writer flags, then reads the types, the visible
    // groups with their members and subgroups, and their records with their own
    // field layouts and attachment names. Records whose ten values are all empty
    // are left out. Without a current user only the types are read.
    //
    // 0 on success. LoadResult::LockTimeout when the load lock could not be had in
    // time: the lists are then empty. Otherwise the error code that stopped the
    // load (a lost connection is reported through the database-event hook); the
    // lists then keep what they held before the call.
    int LoadDatabase();
    // Destroys every record, type and group of the three main lists. Returns 0.
    int ClearAll();
    // Appends every custom icon of the safe to the list; false on failure, when
    // nothing is appended.
    static bool LoadCustomIcons(CCustomIconResList& list);

    // The readers of the load, each usable alone. They return 0 or the error
    // code that stopped them and, on failure, leave their target as it was.
    int LoadTypes(CTypesList& types);
    int LoadGroups(CCategoryList& groups);
    int LoadRecords(CRecordList& records, const CTypesList& types);
    int LoadCustomFields(CRecord& record, const CTypeItem* type);
    int LoadAttachmentInfo(CRecord& record);
    // The stored contents of a record's attachment, still under the attachment
    // cipher: at most limit + 1 bytes are read, so a caller can tell a row larger
    // than it accepts without holding all of it. 0 on success (found is false when
    // the record has no attachment row), else the error code that stopped it.
    static int LoadAttachmentData(const CUID& record, std::size_t limit, std::string& data, bool& found);
    int LoadGroupMembers(const CUID& group, std::vector<std::string>& members);
    int LoadSubgroups(const CUID& group, std::vector<std::string>& subgroups);

    // Identifiers of the groups the current user sees, in load order: the
    // user's groups, then the personal group (the user's own identifier). Each
    // appears once; texts that are no identifier are left out.
    static std::vector<std::string> VisibleGroupIds();

    CTypesList& GetTypes() { return m_types; }
    CRecordList& GetRecords() { return m_records; }
    CCategoryList& GetGroups() { return m_groups; }
    const CTypesList& GetTypes() const { return m_types; }
    const CRecordList& GetRecords() const { return m_records; }
    const CCategoryList& GetGroups() const { return m_groups; }
    // Kept empty by the load, for other uses.
    CRecordList& GetSecondRecords() { return m_secondRecords; }
    CCategoryList& GetSecondGroups() { return m_secondGroups; }

    // The master password read by the last successful load; empty when the
    // safe has none.
    const std::string& GetMasterPassword() const { return m_masterPassword; }

    // A writer that looks record types up in this object's types list.
    CItemWriter& GetItemWriter() { return m_writer; }

    void SetLoadLockTimeout(std::chrono::milliseconds timeout) { m_lockTimeout = timeout; }
    // Whether records are decrypted and made on a second thread while the rows
    // are still arriving. On by default where there is more than one processor.
    void SetDecodeThread(bool on) { m_decodeThread = on; }
    bool GetDecodeThread() const { return m_decodeThread; }
    // The lock file that serialises the loads of this user.
    static std::string LoadLockPath();

private:
    struct Loaded;

    CTypesList m_types;
    CRecordList m_records;
    CCategoryList m_groups;
    CRecordList m_secondRecords;
    CCategoryList m_secondGroups;
    std::string m_masterPassword;
    CItemWriter m_writer { &m_types };
    std::chrono::milliseconds m_lockTimeout = kDefaultLockTimeout;
    bool m_decodeThread;
};
