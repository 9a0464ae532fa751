#pragma once

#include "model/Category.h"
#include "model/Record.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The text shown for a missing type or group.
constexpr std::string_view kUnfiledName = "Unfiled";

// Iterates the items of a list as their concrete class.
template<typename T> class TypedItemRange
{
public:
    using Items = std::vector<std::unique_ptr<CBaseItem>>;

    class Iterator
    {
    public:
        explicit Iterator(Items::const_iterator it)
            : m_it(it)
        {
        }
        T* operator*() const { return static_cast<T*>(m_it->get()); }
        Iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

    private:
        Items::const_iterator m_it;
    };

    explicit TypedItemRange(const Items& items)
        : m_items(items)
    {
    }
    Iterator begin() const { return Iterator(m_items.begin()); }
    Iterator end() const { return Iterator(m_items.end()); }

private:
    const Items& m_items;
};

// A list that owns its items. A deleted item is only marked removed: it stays in
// the list, so that views keep valid pointers, until the next reload empties
// the list. Look-ups by name and by position skip removed items; look-ups by
// identifier do not.
class CObjectList
{
public:
    using Items = std::vector<std::unique_ptr<CBaseItem>>;

    CObjectList() = default;
    virtual ~CObjectList();
    CObjectList(const CObjectList&) = delete;
    CObjectList& operator=(const CObjectList&) = delete;

    // The kind of the items held; -1 for a list of any items.
    virtual ItemKind GetKind() const { return ItemKind::None; }
    // Appends at the tail and returns the item; an item of another kind than the
    // list holds (or none) is refused: nullptr, and the item is destroyed.
    virtual CBaseItem* Add(std::unique_ptr<CBaseItem> item);
    // Takes this very item out of the list and destroys it; false when absent.
    virtual bool Remove(const CBaseItem* item);
    // Sets the removed and changed flags; the item stays in the list.
    virtual CBaseItem* MarkRemoved(CBaseItem* item);
    // The null identifier finds nothing.
    virtual CBaseItem* FindByLocalUID(const CUID& uid) const;
    virtual CBaseItem* FindByUID(const CUID& uid) const;
    // A new empty item of the kind the list holds.
    virtual std::unique_ptr<CBaseItem> CreateItem() const;

    // First item with this identifier, the null identifier included.
    CBaseItem* LookupUID(const CUID& uid) const;
    // First live item whose name equals name, ignoring case.
    CBaseItem* FindByName(std::string_view name) const;
    // The name of the item with that identifier, or "Unfiled".
    std::string GetNameOf(const CUID& uid) const;
    // Identifier of the n-th live item; null when there are fewer.
    CUID GetUIDAt(std::size_t n) const;
    // First record with this identifier.
    CRecord* FindRecordByUID(const CUID& uid) const;

    std::size_t GetCount() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    CBaseItem* GetAt(std::size_t index) const
    {
        return index < m_items.size() ? m_items[index].get() : nullptr;
    }
    const Items& GetItems() const { return m_items; }
    // Destroys every item.
    void Clear() { m_items.clear(); }
    void Reserve(std::size_t count) { m_items.reserve(count); }

protected:
    virtual bool Accepts(const CBaseItem& item) const;
    CBaseItem* InsertAt(std::size_t position, std::unique_ptr<CBaseItem> item);

    Items m_items;
};

// The records the user can see, in load order.
class CRecordList : public CObjectList
{
public:
    ItemKind GetKind() const override { return ItemKind::Record; }
    std::unique_ptr<CBaseItem> CreateItem() const override;

    CRecord* AddRecord(std::unique_ptr<CRecord> record);
    CRecord* GetRecord(std::size_t index) const { return static_cast<CRecord*>(GetAt(index)); }
    TypedItemRange<CRecord> Records() const { return TypedItemRange<CRecord>(m_items); }

    virtual std::size_t CountMatches(const CUID& typeUid, const CUID& groupUid) const;
    // The n-th (from 0) matching record in list order; nullptr when fewer match.
    virtual CRecord* GetMatch(const CUID& typeUid, const CUID& groupUid, std::size_t n) const;
    // As MarkRemoved, for records only.
    virtual CRecord* MarkRecordRemoved(CBaseItem* item);
    // Every matching record in list order (one pass, for filling a view).
    std::vector<CRecord*> GetMatches(const CUID& typeUid, const CUID& groupUid) const;

    // Carries an edited type into its records that have no custom fields: the
    // labels of labelBits revert to the type's, the mask bits of maskBits and,
    // when asked, the icon are copied from the type; those records are marked
    // changed. Records with custom fields keep their own definition.
    void ApplyTypeChange(const CTypeItem& type, uint16_t labelBits, uint16_t maskBits, bool iconChanged);

protected:
    bool Accepts(const CBaseItem& item) const override;
};

// A list of named items kept sorted by name, ignoring case (see Cp1252.h for
// the order used).
class CUniqueList : public CObjectList
{
public:
    // Inserts before the first item whose name compares greater than or equal,
    // ignoring case, or at the end: an equal name goes before the existing one.
    CBaseItem* InsertSorted(std::unique_ptr<CBaseItem> item);
    // Gives an item with the null identifier a fresh one, then InsertSorted.
    CBaseItem* AddWithUID(std::unique_ptr<CBaseItem> item);
    bool ContainsUID(const CUID& uid) const { return LookupUID(uid) != nullptr; }

protected:
    bool Accepts(const CBaseItem& item) const override;
};

class CTypesList : public CUniqueList
{
public:
    ItemKind GetKind() const override { return ItemKind::Type; }
    std::unique_ptr<CBaseItem> CreateItem() const override;

    CTypeItem* FindType(const CUID& uid) const { return static_cast<CTypeItem*>(LookupUID(uid)); }
    CTypeItem* GetType(std::size_t index) const { return static_cast<CTypeItem*>(GetAt(index)); }
    TypedItemRange<CTypeItem> Types() const { return TypedItemRange<CTypeItem>(m_items); }

    // The type's label i, or the default label when it is empty or the type
    // is unknown.
    std::string GetTypeLabel(const CUID& typeUid, int index) const;
    FieldStrings GetTypeLabels(const CUID& typeUid) const;
    // The type's masks; 0 for an unknown type.
    uint16_t GetTypeMasks(const CUID& typeUid) const;

protected:
    bool Accepts(const CBaseItem& item) const override;
};

class CCategoryList : public CUniqueList
{
public:
    ItemKind GetKind() const override { return ItemKind::Group; }
    std::unique_ptr<CBaseItem> CreateItem() const override;

    CCategoryItem* FindGroup(const CUID& uid) const { return static_cast<CCategoryItem*>(LookupUID(uid)); }
    CCategoryItem* GetGroup(std::size_t index) const { return static_cast<CCategoryItem*>(GetAt(index)); }
    TypedItemRange<CCategoryItem> Groups() const { return TypedItemRange<CCategoryItem>(m_items); }

protected:
    bool Accepts(const CBaseItem& item) const override;
};
