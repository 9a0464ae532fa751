#pragma once

#include "model/Record.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CCategoryList;

// A named item: the common part of types and groups. Items whose identifier has
// seven leading zero bytes were made with the database and are protected.
class CCategory : public CBaseItem
{
public:
    const std::string& GetName() const override { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    bool IsReserved() const override { return m_uid.IsReserved(); }
    bool IsProtected() const override { return IsReserved(); }
    // Also copies the name from another named item.
    void CopyFrom(const CBaseItem& other) override;

    std::size_t GetNameSize() const override { return m_name.size() + 1; }
    std::size_t WriteName(std::string& out) const override;
    // A name without a terminating zero runs to the end of the cursor's text.
    void ReadName(std::string_view& cursor) override;

    // True for the group named "Personal-" followed by the user's name (exact case).
    bool IsPersonalGroupOf(std::string_view userName) const;

private:
    std::string m_name;
};

// One column of a record list layout.
struct CShowColumn
{
    uint16_t column = 0;
    uint16_t width = 50;
    bool visible = true;
    bool fixedWidth = false;

    friend bool operator==(const CShowColumn&, const CShowColumn&) = default;
};

// The layout of the fifteen record list columns: icon, type, group, fields 1 to
// 10, note mark, attachment mark.
class CShowColumns
{
public:
    static constexpr int kCount = 15;
    static constexpr uint16_t kMinimumWidth = 24;

    // Every column visible, 50 pixels wide: a user's layout until one is stored.
    CShowColumns();
    // The layout a new type starts with.
    static CShowColumns TypeDefault();

    int GetCount() const { return kCount; }
    // Entry i (0..14); a harmless default entry for any other number.
    const CShowColumn& At(int index) const;
    // Widths are never below 24 pixels.
    void SetWidth(int index, int width);
    void SetVisible(int index, bool visible);
    void SetFixedWidth(int index, bool fixed);
    // Column number of the entry shown at header position p (counting visible
    // entries only); 0 when p is out of range.
    int ColumnAtVisiblePosition(int position) const;
    int VisibleCount() const;

    friend bool operator==(const CShowColumns&, const CShowColumns&) = default;

private:
    std::array<CShowColumn, kCount> m_entries;
};

// A record type: the template that names a record's ten fields (the strings are
// its labels) and gives new records their icon and masks.
class CTypeItem : public CCategory
{
public:
    // A new type has the default labels "Field 1" ... "Date Mod".
    CTypeItem();

    ItemKind GetKind() const override { return ItemKind::Type; }

    const CShowColumns& GetColumns() const { return m_columns; }
    CShowColumns& GetColumns() { return m_columns; }
    void SetColumns(const CShowColumns& columns) { m_columns = columns; }

private:
    CShowColumns m_columns = CShowColumns::TypeDefault();
};

// A group ("Group" in the user interface): the shared folder that holds records,
// with its member users, nested groups and its own record permissions.
class CCategoryItem : public CCategory
{
public:
    ItemKind GetKind() const override { return ItemKind::Group; }
    // What CopyFrom leaves: the members, the nested groups and the record rights.
    void CopyLinksAndRights(const CCategoryItem& other);

    // Identifiers (16-digit text) of the member users; compared without case.
    const std::vector<std::string>& GetMembers() const { return m_members; }
    bool ContainsMember(std::string_view userId) const;
    bool AddMember(std::string_view userId); // false when already a member
    bool RemoveMember(std::string_view userId);
    void ClearMembers() { m_members.clear(); }

    // Identifiers (16-digit text) of the groups nested under this one.
    const std::vector<std::string>& GetSubgroups() const { return m_subgroups; }
    bool ContainsSubgroup(std::string_view groupId) const;
    bool AddSubgroup(std::string_view groupId); // false when already there
    bool RemoveSubgroup(std::string_view groupId);
    void ClearSubgroups() { m_subgroups.clear(); }

    uint16_t GetRecordPermission() const { return m_recordPermission; }
    void SetRecordPermission(uint16_t bits) { m_recordPermission = bits; }
    bool IsGroupPermissionPrevailing() const { return m_groupPermissionPrevails; }
    void SetGroupPermissionPrevails(bool on) { m_groupPermissionPrevails = on; }

    // False when override is non-zero; otherwise the given bit of the group's
    // record permission word.
    bool TestRecordPermission(int override, int bit) const;

    // Takes in the members of the groups nested directly under this one that it
    // does not have yet. One level only: what is nested deeper is not followed,
    // and nested groups not found in the list are skipped.
    void MergeSubgroupMembers(const CCategoryList& groups);

private:
    std::vector<std::string> m_subgroups;
    std::vector<std::string> m_members;
    uint16_t m_recordPermission = 0;
    bool m_groupPermissionPrevails = false;
};
