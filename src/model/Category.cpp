/*
 * Implements the named items, the record list column layout and the group lists. A CCategory holds
 * the name and writes it as zero-terminated bytes; ReadName consumes the same form from a moving
 * cursor. CShowColumns is a fixed array of fifteen entries, where every setter ignores an index
 * outside 0..14 and At returns a shared default entry for such an index. CCategoryItem keeps
 * members and nested groups as identifier texts whose look-ups go through IdTextList, and
 * MergeSubgroupMembers reads other groups through a CCategoryList.
 */
#include "model/Category.h"

#include "model/IdTextList.h"
#include "model/ItemLists.h"

#include <algorithm>

namespace {

bool isColumnIndex(int index)
{
    return index >= 0 && index < CShowColumns::kCount;
}

} // namespace

// --- CCategory ---

void CCategory::CopyFrom(const CBaseItem& other)
{
    if (&other == this)
        return;
    // The base part is copied whatever the other item's type; the name follows only when the other
    // item is also a CCategory, otherwise this item keeps its own.
    CBaseItem::CopyFrom(other);
    if (const auto* named = dynamic_cast<const CCategory*>(&other))
        m_name = named->m_name;
}

std::size_t CCategory::WriteName(std::string& out) const
{
    out.append(m_name);
    out.push_back('\0');
    // The count equals the bytes just appended, terminator included, so it matches GetNameSize.
    return m_name.size() + 1;
}

void CCategory::ReadName(std::string_view& cursor)
{
    // find gives npos when there is no zero, and min clamps it to the size. For "ab\0cd", end is
    // 2, the name becomes "ab" and the cursor is left at "cd".
    const std::size_t end = std::min(cursor.find('\0'), cursor.size());
    m_name.assign(cursor.substr(0, end));
    // Skips the terminator as well. Without one, end + 1 would run past the text, so the clamp
    // empties the cursor instead: "ab" leaves the name "ab" and an empty cursor.
    cursor.remove_prefix(std::min(end + 1, cursor.size()));
}

bool CCategory::IsPersonalGroupOf(std::string_view userName) const
{
    constexpr std::string_view prefix = "Personal-";
    // The length test runs first, so the two view comparisons only run on a name of the right
    // size; for the user "ann" the name must be exactly 12 bytes.
    return m_name.size() == prefix.size() + userName.size() && std::string_view(m_name).starts_with(prefix)
        && std::string_view(m_name).substr(prefix.size()) == userName;
}

// --- CShowColumns ---

CShowColumns::CShowColumns()
{
    for (int i = 0; i < kCount; ++i) {
        auto& entry = m_entries[static_cast<std::size_t>(i)];
        // Each entry starts with its column number equal to its index, and nothing in this file
        // reorders the entries.
        entry.column = static_cast<uint16_t>(i);
        // Columns 0, 13 and 14 (icon, note mark, attachment mark) start with a fixed width. Width
        // and visibility keep the CShowColumn defaults.
        entry.fixedWidth = i == 0 || i == 13 || i == 14;
    }
}

CShowColumns CShowColumns::TypeDefault()
{
    CShowColumns layout;
    for (int i = 0; i < kCount; ++i) {
        auto& entry = layout.m_entries[static_cast<std::size_t>(i)];
        // Widths: column 0 gets 27, columns 1 and 2 get 140, columns 3 to 12 get 85, and columns
        // 13 and 14 get 24. The fixed-width flags set by the constructor are kept.
        if (i == 0)
            entry.width = 27;
        else if (i <= 2)
            entry.width = 140;
        else if (i <= 12)
            entry.width = 85;
        else
            entry.width = 24;
    }
    return layout;
}

const CShowColumn& CShowColumns::At(int index) const
{
    // A single static entry shared by all out-of-range calls: column 0, width 50, visible.
    static const CShowColumn outside {};
    return isColumnIndex(index) ? m_entries[static_cast<std::size_t>(index)] : outside;
}

void CShowColumns::SetWidth(int index, int width)
{
    if (isColumnIndex(index))
        m_entries[static_cast<std::size_t>(index)].width
            = static_cast<uint16_t>(std::clamp<int>(width, kMinimumWidth, 0xFFFF));
}

void CShowColumns::SetVisible(int index, bool visible)
{
    if (isColumnIndex(index))
        m_entries[static_cast<std::size_t>(index)].visible = visible;
}

void CShowColumns::SetFixedWidth(int index, bool fixed)
{
    if (isColumnIndex(index))
        m_entries[static_cast<std::size_t>(index)].fixedWidth = fixed;
}

int CShowColumns::ColumnAtVisiblePosition(int position) const
{
    int visibleSoFar = 0;
    for (const auto& entry : m_entries) {
        if (!entry.visible)
            continue;
        // Returns the entry's stored column number, not its index. With entries 0 and 1 hidden,
        // position 0 gives column 2.
        if (visibleSoFar == position)
            return entry.column;
        ++visibleSoFar;
    }
    // Reached for a negative position or one at or beyond VisibleCount.
    return 0;
}

int CShowColumns::VisibleCount() const
{
    return static_cast<int>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const CShowColumn& e) { return e.visible; }));
}

// --- CTypeItem ---

CTypeItem::CTypeItem()
{
    // Sets one label for each of the kFieldCount fields, taken from DefaultFieldLabel.
    for (int i = 0; i < kFieldCount; ++i)
        SetFieldText(i, std::string(DefaultFieldLabel(i)));
}

// --- CCategoryItem ---

void CCategoryItem::CopyLinksAndRights(const CCategoryItem& other)
{
    if (&other == this)
        return;
    m_subgroups = other.m_subgroups;
    m_members = other.m_members;
    m_recordPermission = other.m_recordPermission;
    m_groupPermissionPrevails = other.m_groupPermissionPrevails;
}

void CCategoryItem::MergeSubgroupMembers(const CCategoryList& groups)
{
    for (const std::string& id : m_subgroups) {
        const CCategoryItem* nested = groups.FindGroup(CUID::FromString(id));
        // A group listed as its own subgroup adds nothing and is skipped, as is an identifier that
        // the list does not resolve.
        if (!nested || nested == this)
            continue;
        for (const std::string& member : nested->GetMembers())
            AddMember(member);
    }
}

bool CCategoryItem::ContainsMember(std::string_view userId) const
{
    return IdTextList::Contains(m_members, userId);
}

bool CCategoryItem::AddMember(std::string_view userId)
{
    return IdTextList::AddUnique(m_members, userId);
}

bool CCategoryItem::RemoveMember(std::string_view userId)
{
    return IdTextList::RemoveFirst(m_members, userId);
}

bool CCategoryItem::ContainsSubgroup(std::string_view groupId) const
{
    return IdTextList::Contains(m_subgroups, groupId);
}

bool CCategoryItem::AddSubgroup(std::string_view groupId)
{
    return IdTextList::AddUnique(m_subgroups, groupId);
}

bool CCategoryItem::RemoveSubgroup(std::string_view groupId)
{
    return IdTextList::RemoveFirst(m_subgroups, groupId);
}

bool CCategoryItem::TestRecordPermission(int override, int bit) const
{
    // The permission word has 16 bits, so any bit outside 0..15 is refused rather than shifted.
    if (override != 0 || bit < 0 || bit >= 16)
        return false;
    // For the word 0x0005, bit 2 gives true and bit 1 gives false.
    return (m_recordPermission >> bit) & 1;
}
