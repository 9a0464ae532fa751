/*
 * Keeps per-user lists of record pointers, each capped at its capacity, and mirrors their changes
 * to an ISmartListStore. Add appends at the back and evicts from the front, so entries run oldest
 * first. Persist writes to the store only once Load has set m_loaded, so Load's own Add calls
 * write nothing back. CMostViewed replaces its least viewed entry instead of the oldest, and
 * CSmartTypesMgr sends each record event to the lists it concerns.
 */
#include "model/SmartTypes.h"

#include "model/ItemLists.h"
#include "model/Record.h"

#include <algorithm>

// --- CSmartType ---

CSmartType::CSmartType(SmartListKind kind, std::shared_ptr<ISmartListStore> store, std::string userId,
                       std::size_t capacity)
    : m_capacity(std::max<std::size_t>(capacity, 1))
    , m_store(std::move(store))
    , m_userId(std::move(userId))
    , m_kind(kind)
{
}

CSmartType::~CSmartType() = default;

void CSmartType::Add(CRecord* record)
{
    if (!record || Contains(record))
        return;
    // The constructor makes capacity at least 1, so this loop always leaves room. With capacity 10
    // and 10 entries, adding an 11th drops the front entry and removes its row from the store.
    while (m_records.size() >= m_capacity) {
        Persist(m_records.front()->GetUID(), CUID());
        m_records.erase(m_records.begin());
    }
    m_records.push_back(record);
    Persist(CUID(), record->GetUID());
}

void CSmartType::RemoveRecord(const CRecord* record)
{
    // Matches by pointer, whereas Contains matches by identifier.
    const auto found = std::find(m_records.begin(), m_records.end(), record);
    if (found != m_records.end())
        m_records.erase(found);
}

void CSmartType::GetRecords(const CRecordList& records, std::vector<CRecord*>& out)
{
    Load(records);
    out.insert(out.end(), m_records.begin(), m_records.end());
}

void CSmartType::Reset()
{
    m_loaded = false;
    m_records.clear();
}

bool CSmartType::Contains(const CRecord* record) const
{
    if (!record)
        return false;
    const CUID uid = record->GetUID();
    // Matching by identifier means a different object with the same identifier counts as already
    // listed.
    return std::any_of(m_records.begin(), m_records.end(),
                       [&uid](const CRecord* r) { return r->GetUID() == uid; });
}

void CSmartType::Persist(const CUID& removedUid, const CUID& addedUid)
{
    // During Load m_loaded is still false, so evictions caused by a stored list longer than the
    // capacity stay in memory only.
    if (!m_loaded || !m_store)
        return;
    if (!removedUid.IsNull())
        m_store->RemoveFromList(m_userId, m_kind, removedUid);
    if (!addedUid.IsNull())
        m_store->AddToList(m_userId, m_kind, addedUid);
}

void CSmartType::Load(const CRecordList& records)
{
    if (m_loaded || !m_store)
        return;
    const auto stored = m_store->ReadList(m_userId, m_kind);
    if (!stored)
        return;
    // Add is virtual, so for CMostViewed stored identifiers go through its view-count rule.
    for (const CUID& uid : *stored) {
        CRecord* record = records.FindRecordByUID(uid);
        if (record && !record->IsRemoved())
            Add(record);
    }
    // Set only after the loop, so the records just read are not written back as new rows.
    m_loaded = true;
}

// --- CMostViewed ---

CMostViewed::CMostViewed(std::shared_ptr<ISmartListStore> store, std::string userId, std::size_t capacity)
    : CSmartType(SmartListKind::MostViewed, std::move(store), std::move(userId), capacity)
{
}

void CMostViewed::Add(CRecord* record)
{
    if (!record || Contains(record))
        return;
    if (m_records.size() < m_capacity) {
        m_records.push_back(record);
        Persist(CUID(), record->GetUID());
        return;
    }
    // The least viewed entry; among equal counts the last one.
    auto least = m_records.begin();
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        // Using <= picks the last of equal counts: with counts 3, 1, 1 the third entry is chosen.
        if ((*it)->GetViewCount() <= (*least)->GetViewCount())
            least = it;
    }
    // A tie keeps the current entry; the new record needs a strictly higher count.
    if ((*least)->GetViewCount() >= record->GetViewCount())
        return;
    Persist((*least)->GetUID(), CUID());
    *least = record;
    Persist(CUID(), record->GetUID());
}

// --- CSmartTypesMgr ---

CSmartTypesMgr::CSmartTypesMgr(std::shared_ptr<ISmartListStore> store, std::string userId)
    : m_userId(userId)
    , m_recentlyAdded(SmartListKind::RecentlyAdded, store, userId)
    , m_recentlyViewed(SmartListKind::RecentlyViewed, store, userId)
    , m_recentlyModified(SmartListKind::RecentlyModified, store, userId)
    , m_mostViewed(store, userId)
{
}

CSmartType& CSmartTypesMgr::List(SmartListKind kind)
{
    switch (kind) {
    case SmartListKind::RecentlyAdded:
        return m_recentlyAdded;
    case SmartListKind::RecentlyModified:
        return m_recentlyModified;
    case SmartListKind::RecentlyViewed:
        return m_recentlyViewed;
    case SmartListKind::MostViewed:
        break;
    }
    // MostViewed, and any value not listed above, selects the most viewed list.
    return m_mostViewed;
}

void CSmartTypesMgr::OnRecordViewed(CRecord* record)
{
    m_recentlyViewed.Add(record);
    m_mostViewed.Add(record);
}

void CSmartTypesMgr::OnRecordAdded(CRecord* record)
{
    m_recentlyAdded.Add(record);
}

void CSmartTypesMgr::OnRecordEdited(CRecord* record)
{
    m_recentlyModified.Add(record);
}

void CSmartTypesMgr::OnRecordDeleted(const CRecord* record)
{
    // Each list drops this object by pointer, whether or not it has been loaded.
    m_recentlyAdded.RemoveRecord(record);
    m_recentlyViewed.RemoveRecord(record);
    m_recentlyModified.RemoveRecord(record);
    m_mostViewed.RemoveRecord(record);
}

std::vector<CRecord*> CSmartTypesMgr::GetRecords(SmartListKind kind, const CRecordList& records)
{
    std::vector<CRecord*> out;
    List(kind).GetRecords(records, out);
    return out;
}
