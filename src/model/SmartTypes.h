#pragma once

#include "model/UID.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CRecord;
class CRecordList;

// The four per-user lists of records. The numbers name the server table that
// mirrors each list.
enum class SmartListKind
{
    RecentlyAdded = 0,
    RecentlyModified = 1,
    RecentlyViewed = 2,
    MostViewed = 3,
};

// Where the lists live on the server: one table per list kind, rows of (user
// identifier, record identifier). The storage layer implements this against the
// database; errors are handled there (a lost connection is reported to the main
// window) and reach the lists only as a failure value.
class ISmartListStore
{
public:
    virtual ~ISmartListStore() = default;

    // The record identifiers stored for the user, in the order the server gives
    // them; nullopt when they could not be read.
    virtual std::optional<std::vector<CUID>> ReadList(const std::string& userId, SmartListKind kind) = 0;
    // Adds a row (a row that is already there is kept as it is).
    virtual bool AddToList(const std::string& userId, SmartListKind kind, const CUID& recordId) = 0;
    virtual bool RemoveFromList(const std::string& userId, SmartListKind kind, const CUID& recordId) = 0;
};

// One smart list: at most `capacity` records, oldest first. A list reads its
// server rows on first use (Load); only from then on does it write its changes
// through to the server. Changes made before stay in memory only.
//
// The list holds plain pointers into the record list; the manager that owns it
// must be dropped whenever the record list is reloaded.
class CSmartType
{
public:
    static constexpr std::size_t kDefaultCapacity = 10;

    CSmartType(SmartListKind kind, std::shared_ptr<ISmartListStore> store, std::string userId,
               std::size_t capacity = kDefaultCapacity);
    virtual ~CSmartType();

    // A record already listed keeps its place; a full list drops its oldest.
    virtual void Add(CRecord* record);
    // Forgets this very record object; the server is not told (its rows go with
    // the record when it is deleted there).
    virtual void RemoveRecord(const CRecord* record);
    // Loads when needed, then appends the entries, oldest first.
    virtual void GetRecords(const CRecordList& records, std::vector<CRecord*>& out);
    // Back to the unloaded, empty state.
    virtual void Reset();
    // True when an entry has the record's identifier.
    virtual bool Contains(const CRecord* record) const;
    // Only for a loaded list: removes the row of removedUid and adds one for
    // addedUid on the server; a null identifier means none.
    virtual void Persist(const CUID& removedUid, const CUID& addedUid);
    // Reads the stored identifiers once and adds the records found in the list
    // (skipping unknown and removed ones). A failed read leaves the list
    // unloaded, so the next use tries again and nothing is written meanwhile.
    virtual void Load(const CRecordList& records);

    SmartListKind GetListKind() const { return m_kind; }
    std::size_t GetCapacity() const { return m_capacity; }
    bool IsLoaded() const { return m_loaded; }
    std::size_t GetCount() const { return m_records.size(); }
    const std::vector<CRecord*>& GetEntries() const { return m_records; }

protected:
    std::size_t m_capacity;
    std::vector<CRecord*> m_records;
    std::shared_ptr<ISmartListStore> m_store;
    std::string m_userId;
    SmartListKind m_kind;
    bool m_loaded = false;
};

// The most viewed records: a full list takes a new record only in place of its
// least viewed entry, and only when the new record was viewed more often.
class CMostViewed : public CSmartType
{
public:
    CMostViewed(std::shared_ptr<ISmartListStore> store, std::string userId,
                std::size_t capacity = kDefaultCapacity);

    void Add(CRecord* record) override;
};

// The four smart lists of one user, sharing one store. The application makes
// one for the signed-in user on first use and drops it on every reload.
class CSmartTypesMgr
{
public:
    CSmartTypesMgr(std::shared_ptr<ISmartListStore> store, std::string userId);

    CSmartType& RecentlyAdded() { return m_recentlyAdded; }
    CSmartType& RecentlyViewed() { return m_recentlyViewed; }
    CSmartType& RecentlyModified() { return m_recentlyModified; }
    CMostViewed& MostViewed() { return m_mostViewed; }
    CSmartType& List(SmartListKind kind);

    // What the application does when a record is shown, added, edited, deleted.
    void OnRecordViewed(CRecord* record);
    void OnRecordAdded(CRecord* record);
    void OnRecordEdited(CRecord* record);
    void OnRecordDeleted(const CRecord* record);

    // The entries of one list (loading it when needed).
    std::vector<CRecord*> GetRecords(SmartListKind kind, const CRecordList& records);

    const std::string& GetUserId() const { return m_userId; }

private:
    std::string m_userId;
    CSmartType m_recentlyAdded;
    CSmartType m_recentlyViewed;
    CSmartType m_recentlyModified;
    CMostViewed m_mostViewed;
};
