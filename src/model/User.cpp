/*
 * Turns server rows into user accounts, answers their permission questions and keeps the accounts
 * in a name-ordered list. Each setter cuts its text to the field's fixed size and records when the
 * identifier, name or password was cut. RefusalText maps each refusal to its fixed message.
 */
#include "model/User.h"

#include "model/Category.h"
#include "model/Cp1252.h"
#include "model/IdTextList.h"
#include "model/UID.h"

#include <algorithm>
#include <array>

namespace {

struct RefusalEntry
{
    Refusal refusal;
    std::string_view text;
};

// RefusalText searches this table linearly; a refusal not listed gives an empty view.
constexpr std::array kRefusals = {
    RefusalEntry { Refusal::AddRecord, "You don't have privilege to add record." },
    RefusalEntry { Refusal::AddEditRecord, "You don't have privilege to add/edit record." },
    RefusalEntry { Refusal::EditRecord, "You don't have privilege to edit record." },
    RefusalEntry { Refusal::DuplicateRecord, "You don't have privilege to duplicate record." },
    RefusalEntry { Refusal::DeleteRecord, "You don't have privilege to delete record." },
    RefusalEntry { Refusal::DeleteSelectedRecords, "You don't have privilege to delete selected record(s)." },
    RefusalEntry { Refusal::AddTypeGroup, "You don't have privilege to add type/group." },
    RefusalEntry { Refusal::EditTypeGroup, "You don't have privilege to edit type/group." },
    RefusalEntry { Refusal::DeleteTypeGroup, "You don't have privilege to delete type/group." },
    RefusalEntry { Refusal::CreateGroup, "You don't have privilege to create group." },
    RefusalEntry { Refusal::PrintRecord, "You don't have privilege to print record." },
    RefusalEntry { Refusal::DedupeRecord, "You don't have privilege to dedupe record." },
    RefusalEntry { Refusal::ImportRecord, "You don't have privilege to import record." },
    RefusalEntry { Refusal::ExportRecords, "You don't have privilege to export records." },
    RefusalEntry { Refusal::ChangePassword, "You don't have privilege to change password." },
    RefusalEntry { Refusal::EditPersonalGroup, "You can't edit personal group." },
    RefusalEntry { Refusal::DeletePersonalGroup, "You can't delete personal group." },
    RefusalEntry { Refusal::DuplicatePersonalGroup, "You can't duplicate personal group." },
};

// Stores at most size - 1 bytes (the account record keeps a terminator).
bool assignCut(std::string& field, std::string_view value, std::size_t size)
{
    // With size 16, a 15-byte value fits; a 16-byte value is stored as its first 15 bytes and
    // false comes back.
    const bool fits = value.size() < size;
    field.assign(value.substr(0, size - 1));
    return fits;
}

} // namespace

std::string_view RefusalText(Refusal refusal)
{
    for (const auto& entry : kRefusals) {
        if (entry.refusal == refusal)
            return entry.text;
    }
    return {};
}

// --- CUserItem ---

std::unique_ptr<CUserItem> CUserItem::FromRow(const UserRow& row)
{
    auto user = std::make_unique<CUserItem>();
    // An unknown platform still yields an entry rather than null, with every field at its default.
    if (PlatformCodeOf(row.platformName) == kPlatformUnknown)
        return user;
    user->SetUserId(row.userId);
    user->SetUserName(row.userName);
    user->SetPassword(row.password);
    user->SetPlatformName(row.platformName);
    user->SetGroupPermission(row.groupPermission);
    user->SetTypePermission(row.typePermission);
    user->SetRecordPermission(row.recordPermission);
    user->SetDataPermission(row.dataPermission);
    user->SetCanChangePassword(row.canChangePassword);
    user->SetAccountDisabled(row.accountDisabled);
    user->SetFullName(row.fullName);
    user->SetDescription(row.description);
    user->SetEmail(row.email);
    user->SetPhone(row.phone);
    return user;
}

int CUserItem::PlatformCodeOf(std::string_view platformName)
{
    // "iPhone" is tested first, so a name containing both words gives 5; both tests are
    // case-sensitive.
    if (platformName.find("iPhone") != std::string_view::npos)
        return kPlatformIPhone;
    if (platformName.find("Standalone") != std::string_view::npos)
        return kPlatformStandalone;
    return kPlatformUnknown;
}

bool CUserItem::SetUserId(std::string_view id)
{
    const bool fits = assignCut(m_userId, id, kUserIdSize);
    const auto uid = CUID::Parse(id);
    // Built-in needs an uncut identifier that parses with its first seven bytes zero, for example
    // "000000000000000A". A 17-character identifier is cut, so it is never built-in.
    m_builtIn = fits && uid && uid->IsReserved();
    m_userIdCut = !fits;
    return fits;
}

bool CUserItem::SetUserName(std::string_view name)
{
    m_userNameCut = !assignCut(m_userName, name, kUserNameSize);
    return !m_userNameCut;
}

bool CUserItem::SetFullName(std::string_view name)
{
    return assignCut(m_fullName, name, kFullNameSize);
}

bool CUserItem::SetEmail(std::string_view email)
{
    return assignCut(m_email, email, kEmailSize);
}

bool CUserItem::SetPhone(std::string_view phone)
{
    return assignCut(m_phone, phone, kPhoneSize);
}

bool CUserItem::SetDescription(std::string_view description)
{
    return assignCut(m_description, description, kDescriptionSize);
}

bool CUserItem::SetPassword(std::string_view password)
{
    m_passwordCut = !assignCut(m_password, password, kPasswordSize);
    return !m_passwordCut;
}

bool CUserItem::SetPlatformName(std::string_view name)
{
    // The code comes from the whole name before cutting, so a platform word past the 42nd byte
    // still counts.
    m_platformCode = PlatformCodeOf(name);
    return assignCut(m_platformName, name, kPlatformNameSize);
}

bool CUserItem::HasGroupId(std::string_view groupId) const
{
    return IdTextList::Contains(m_groupIds, groupId);
}

bool CUserItem::AddGroupId(std::string_view groupId)
{
    return IdTextList::AddUnique(m_groupIds, groupId);
}

bool CUserItem::RemoveGroupId(std::string_view groupId)
{
    return IdTextList::RemoveFirst(m_groupIds, groupId);
}

bool CUserItem::HasPermission(PermissionClass kind, int bit) const
{
    // Bits outside 0 to 31 are denied rather than shifted.
    if (bit < 0 || bit >= 32)
        return false;
    int32_t word = 0;
    switch (kind) {
    case Permission::KindRecord:
        word = m_recordPermission;
        break;
    case Permission::KindType:
        word = m_typePermission;
        break;
    case Permission::KindGroup:
        word = m_groupPermission;
        break;
    case Permission::KindData:
        word = m_dataPermission;
        break;
    default:
        return false;
    }
    // The unsigned shift makes bit 31 of a negative word read correctly. For example, word 5
    // grants bits 0 and 2 only.
    return (static_cast<uint32_t>(word) >> bit) & 1u;
}

bool CUserItem::CanDo(PermissionClass kind, int bit, const CCategoryItem* group) const
{
    // TestRecordPermission receives the kind as its integer value. With a null group, the user's
    // own words are read.
    if (group && group->IsGroupPermissionPrevailing())
        return group->TestRecordPermission(static_cast<int>(kind), bit);
    return HasPermission(kind, bit);
}

// --- CUserList ---

CUserItem* CUserList::InsertSorted(std::unique_ptr<CUserItem> user)
{
    // A null pointer leaves the list unchanged.
    if (!user)
        return nullptr;
    const std::string& name = user->GetUserName();
    // A linear search finds the first name greater than or equal, ignoring case, so a new user
    // goes before existing users of the same name. The list takes ownership, and the returned
    // pointer is the stored item.
    const auto before = std::find_if(m_users.begin(), m_users.end(), [&name](const auto& existing) {
        return Cp1252::CompareNoCase(existing->GetUserName(), name) >= 0;
    });
    return m_users.insert(before, std::move(user))->get();
}

CUserItem* CUserList::FindUserById(std::string_view id) const
{
    for (const auto& user : m_users) {
        // Returns the first exact match in list order.
        if (!user->HasCutIdentity() && user->GetUserId() == id)
            return user.get();
    }
    return nullptr;
}

CUserItem* CUserList::FindUserByName(std::string_view name) const
{
    for (const auto& user : m_users) {
        // Uses the same skip of cut entries as FindUserById, with the name compared ignoring case.
        if (!user->HasCutIdentity() && Cp1252::EqualsNoCase(user->GetUserName(), name))
            return user.get();
    }
    return nullptr;
}
