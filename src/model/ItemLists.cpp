/*
 * Implements the owning item lists: each list keeps its items as unique_ptr in one vector, and the
 * insertions here go through InsertAt, which asks the virtual Accepts whether the item's class
 * belongs in that list. Subclasses narrow Accepts and CreateItem to records, categories, types or
 * groups, and CUniqueList picks the insertion position by name so its lists stay sorted. Look-ups
 * are linear scans; those by name or position skip removed items, those by identifier do not. The
 * record list adds type and group filtering through CRecord::Matches and pushes edited type
 * settings into its records.
 */
#include "model/ItemLists.h"

#include "model/Cp1252.h"

#include <algorithm>

// --- CObjectList ---

CObjectList::~CObjectList() = default;

// The base list admits any item; subclasses narrow this.
bool CObjectList::Accepts(const CBaseItem&) const
{
    return true;
}

CBaseItem* CObjectList::InsertAt(std::size_t position, std::unique_ptr<CBaseItem> item)
{
    // A refused or null item is destroyed when the unique_ptr parameter goes out of scope.
    if (!item || !Accepts(*item))
        return nullptr;
    // Positions past the end are clamped, so InsertAt(100, item) on a three-item list appends at
    // index 3.
    position = std::min(position, m_items.size());
    // The returned pointer is to the heap item, not the vector slot, so it stays valid when later
    // insertions reallocate the vector.
    return m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item))->get();
}

CBaseItem* CObjectList::Add(std::unique_ptr<CBaseItem> item)
{
    return InsertAt(m_items.size(), std::move(item));
}

bool CObjectList::Remove(const CBaseItem* item)
{
    if (!item)
        return false;
    // Matches by pointer identity, not by identifier; erasing the unique_ptr destroys the item and
    // invalidates every pointer to it, unlike MarkRemoved.
    const auto found
        = std::find_if(m_items.begin(), m_items.end(), [item](const auto& p) { return p.get() == item; });
    if (found == m_items.end())
        return false;
    m_items.erase(found);
    return true;
}

CBaseItem* CObjectList::MarkRemoved(CBaseItem* item)
{
    // A null item is passed through unchanged; a marked item is also flagged changed, as an edit
    // would be.
    if (item) {
        item->SetRemoved(true);
        item->SetChanged(true);
    }
    return item;
}

CBaseItem* CObjectList::FindByLocalUID(const CUID& uid) const
{
    // Without this guard the scan would return the first item whose local identifier is null.
    if (uid.IsNull())
        return nullptr;
    for (const auto& item : m_items) {
        // For records GetLocalUID is the in-memory identifier; for other items it equals GetUID.
        if (item->GetLocalUID() == uid)
            return item.get();
    }
    return nullptr;
}

CBaseItem* CObjectList::FindByUID(const CUID& uid) const
{
    return uid.IsNull() ? nullptr : LookupUID(uid);
}

std::unique_ptr<CBaseItem> CObjectList::CreateItem() const
{
    return std::make_unique<CBaseItem>();
}

CBaseItem* CObjectList::LookupUID(const CUID& uid) const
{
    for (const auto& item : m_items) {
        if (item->GetUID() == uid)
            return item.get();
    }
    return nullptr;
}

CBaseItem* CObjectList::FindByName(std::string_view name) const
{
    for (const auto& item : m_items) {
        // Removed items are skipped, so a deleted item's name no longer finds it.
        if (!item->IsRemoved() && Cp1252::EqualsNoCase(item->GetName(), name))
            return item.get();
    }
    return nullptr;
}

std::string CObjectList::GetNameOf(const CUID& uid) const
{
    // LookupUID includes removed items, so a deleted type or group still gives its name; only an
    // identifier found nowhere gives kUnfiledName.
    const CBaseItem* item = LookupUID(uid);
    return item ? item->GetName() : std::string(kUnfiledName);
}

CUID CObjectList::GetUIDAt(std::size_t n) const
{
    // n counts live items only. Example: items A (live), B (removed), C (live): n = 1 skips B and
    // returns C's identifier, n = 2 runs off the end and returns the null CUID.
    for (const auto& item : m_items) {
        if (item->IsRemoved())
            continue;
        if (n == 0)
            return item->GetUID();
        --n;
    }
    return CUID();
}

CRecord* CObjectList::FindRecordByUID(const CUID& uid) const
{
    for (const auto& item : m_items) {
        // The kind is checked before the static_cast, so a type or group with the same identifier
        // is never returned as a record.
        if (item->GetKind() == ItemKind::Record && item->GetUID() == uid)
            return static_cast<CRecord*>(item.get());
    }
    return nullptr;
}

// --- CRecordList ---

bool CRecordList::Accepts(const CBaseItem& item) const
{
    // dynamic_cast admits CRecord and any class derived from it.
    return dynamic_cast<const CRecord*>(&item) != nullptr;
}

std::unique_ptr<CBaseItem> CRecordList::CreateItem() const
{
    return std::make_unique<CRecord>();
}

CRecord* CRecordList::AddRecord(std::unique_ptr<CRecord> record)
{
    // Add returns either this record or nullptr, so the pointer can be cast back to CRecord.
    return static_cast<CRecord*>(Add(std::move(record)));
}

std::size_t CRecordList::CountMatches(const CUID& typeUid, const CUID& groupUid) const
{
    std::size_t count = 0;
    // Records() casts each item to CRecord without a check; that holds because Accepts admits only
    // records into this list.
    for (const CRecord* record : Records())
        count += record->Matches(typeUid, groupUid) ? 1 : 0;
    return count;
}

// Each call walks the list anew, so stepping n upwards from 0 costs a pass per result; GetMatches
// collects the same records in one pass.
CRecord* CRecordList::GetMatch(const CUID& typeUid, const CUID& groupUid, std::size_t n) const
{
    for (CRecord* record : Records()) {
        if (!record->Matches(typeUid, groupUid))
            continue;
        if (n == 0)
            return record;
        --n;
    }
    return nullptr;
}

CRecord* CRecordList::MarkRecordRemoved(CBaseItem* item)
{
    // A non-record yields nullptr, which MarkRemoved ignores, so only records are marked.
    auto* record = dynamic_cast<CRecord*>(item);
    MarkRemoved(record);
    return record;
}

std::vector<CRecord*> CRecordList::GetMatches(const CUID& typeUid, const CUID& groupUid) const
{
    std::vector<CRecord*> matches;
    for (CRecord* record : Records()) {
        if (record->Matches(typeUid, groupUid))
            matches.push_back(record);
    }
    return matches;
}

void CRecordList::ApplyTypeChange(const CTypeItem& type, uint16_t labelBits, uint16_t maskBits,
                                  bool iconChanged)
{
    const CUID typeUid = type.GetUID();
    for (CRecord* record : Records()) {
        // Only live records of this type are touched, whatever their group; records flagged as
        // having custom fields are left alone.
        if (!record->Matches(typeUid, ALL_ITEMS_UID) || record->HasCustomFields())
            continue;
        for (int i = 0; i < kFieldCount; ++i) {
            // Bit i of labelBits clears the record's custom label i (no type given, empty text),
            // so the type's label shows again.
            if ((labelBits >> i) & 1)
                record->SetFieldLabel(i, nullptr, {});
        }
        // Only the low ten bits, one per field, are copied. Example: record masks 0b101, type
        // masks 0b010, maskBits 0b011 give (0b101 & ~0b011) | (0b010 & 0b011) = 0b100 | 0b010 =
        // 0b110.
        const uint16_t bits = maskBits & 0x3FF;
        record->SetMasks(static_cast<uint16_t>((record->GetMasks() & ~bits) | (type.GetMasks() & bits)));
        if (iconChanged)
            record->SetIcon(type.GetIcon());
        record->SetChanged(true);
    }
}

// --- CUniqueList ---

bool CUniqueList::Accepts(const CBaseItem& item) const
{
    // Admits CCategory and any class derived from it.
    return dynamic_cast<const CCategory*>(&item) != nullptr;
}

CBaseItem* CUniqueList::InsertSorted(std::unique_ptr<CBaseItem> item)
{
    if (!item || !Accepts(*item))
        return nullptr;
    const std::string& name = item->GetName();
    // Finds the first item whose name is not less than the new one, ignoring case; when there is
    // none, before is end and the item is appended.
    const auto before = std::find_if(m_items.begin(), m_items.end(), [&name](const auto& existing) {
        return Cp1252::CompareNoCase(existing->GetName(), name) >= 0;
    });
    // The iterator distance becomes the index handed to InsertAt.
    return InsertAt(static_cast<std::size_t>(before - m_items.begin()), std::move(item));
}

CBaseItem* CUniqueList::AddWithUID(std::unique_ptr<CBaseItem> item)
{
    // A null item falls through to InsertSorted, which refuses it.
    if (item && item->GetUID().IsNull())
        item->SetUID(GenerateUID());
    return InsertSorted(std::move(item));
}

// --- CTypesList ---

bool CTypesList::Accepts(const CBaseItem& item) const
{
    return dynamic_cast<const CTypeItem*>(&item) != nullptr;
}

std::unique_ptr<CBaseItem> CTypesList::CreateItem() const
{
    return std::make_unique<CTypeItem>();
}

std::string CTypesList::GetTypeLabel(const CUID& typeUid, int index) const
{
    const CTypeItem* type = FindType(typeUid);
    // An unknown type or an empty label falls back to the default label; an index outside 0..9
    // gives empty text, since both views are empty there.
    const std::string_view label = type ? type->FieldView(index) : std::string_view();
    return std::string(label.empty() ? DefaultFieldLabel(index) : label);
}

FieldStrings CTypesList::GetTypeLabels(const CUID& typeUid) const
{
    FieldStrings labels;
    for (int i = 0; i < kFieldCount; ++i)
        labels[static_cast<std::size_t>(i)] = GetTypeLabel(typeUid, i);
    return labels;
}

uint16_t CTypesList::GetTypeMasks(const CUID& typeUid) const
{
    const CTypeItem* type = FindType(typeUid);
    return type ? type->GetMasks() : 0;
}

// --- CCategoryList ---

bool CCategoryList::Accepts(const CBaseItem& item) const
{
    // Admits CCategoryItem and any class derived from it.
    return dynamic_cast<const CCategoryItem*>(&item) != nullptr;
}

std::unique_ptr<CBaseItem> CCategoryList::CreateItem() const
{
    return std::make_unique<CCategoryItem>();
}
