#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCategoryItem;

// The four permission words of a user: bit n of a word grants operation n.
enum class PermissionClass
{
    Record = 0, // record permission (the user's, or a prevailing group's)
    Type = 1,
    Group = 2,
    Data = 3,
};

namespace Permission {
constexpr PermissionClass KindRecord = PermissionClass::Record;
constexpr PermissionClass KindType = PermissionClass::Type;
constexpr PermissionClass KindGroup = PermissionClass::Group;
constexpr PermissionClass KindData = PermissionClass::Data;

// Bits of the record, type and group words.
constexpr int Add = 0;
constexpr int Edit = 1;
constexpr int Delete = 2;

// Bits of the data word.
constexpr int Print = 0;
constexpr int Dedupe = 1;
constexpr int Import = 2;
constexpr int Export = 3;
constexpr int Backup = 4;
constexpr int Restore = 5;
} // namespace Permission

// Every refusal the user can meet for a missing right, in one place so that no
// dialog spells one differently.
enum class Refusal
{
    AddRecord,
    AddEditRecord, // saving in the record editor
    EditRecord,
    DuplicateRecord,
    DeleteRecord,
    DeleteSelectedRecords,
    AddTypeGroup,
    EditTypeGroup,
    DeleteTypeGroup,
    CreateGroup, // duplicating a group
    PrintRecord,
    DedupeRecord,
    ImportRecord,
    ExportRecords,
    ChangePassword,
    EditPersonalGroup,
    DeletePersonalGroup,
    DuplicatePersonalGroup,
};
std::string_view RefusalText(Refusal refusal);

// One row of the user list as the server gives it (the storage layer fills it).
struct UserRow
{
    std::string userId;
    std::string userName;
    std::string password; // decrypted
    std::string platformName;
    int32_t groupPermission = 0;
    int32_t typePermission = 0;
    int32_t recordPermission = 0;
    int32_t dataPermission = 0;
    bool canChangePassword = false;
    bool accountDisabled = false;
    std::string fullName;
    std::string description;
    std::string email;
    std::string phone;
};

// A user account of the safe with its four permission words and the groups it
// belongs to.
//
// The text fields have the fixed sizes of the account record (terminator
// included); longer values are cut to fit. A user whose identifier or name had
// to be cut cannot be told apart reliably from another account, so the user
// list never finds such an entry by identifier or name.
class CUserItem
{
public:
    static constexpr std::size_t kUserIdSize = 17;
    static constexpr std::size_t kUserNameSize = 16;
    static constexpr std::size_t kFullNameSize = 60;
    static constexpr std::size_t kEmailSize = 80;
    static constexpr std::size_t kPhoneSize = 25;
    static constexpr std::size_t kDescriptionSize = 255;
    static constexpr std::size_t kPasswordSize = 80;
    static constexpr std::size_t kPlatformNameSize = 43;

    static constexpr int kPlatformIPhone = 5;
    static constexpr int kPlatformStandalone = 3;
    static constexpr int kPlatformUnknown = -1;

    CUserItem() = default;
    virtual ~CUserItem() = default;

    // A row whose platform name is neither an iPhone nor a standalone platform
    // gives an entry whose fields all stay empty.
    static std::unique_ptr<CUserItem> FromRow(const UserRow& row);
    // 5 when the name contains "iPhone", else 3 when it contains "Standalone", else -1.
    static int PlatformCodeOf(std::string_view platformName);

    // Setters store at most size - 1 bytes; they return false when they had to cut.
    const std::string& GetUserId() const { return m_userId; }
    bool SetUserId(std::string_view id);
    const std::string& GetUserName() const { return m_userName; }
    bool SetUserName(std::string_view name);
    const std::string& GetFullName() const { return m_fullName; }
    bool SetFullName(std::string_view name);
    const std::string& GetEmail() const { return m_email; }
    bool SetEmail(std::string_view email);
    const std::string& GetPhone() const { return m_phone; }
    bool SetPhone(std::string_view phone);
    const std::string& GetDescription() const { return m_description; }
    bool SetDescription(std::string_view description);
    const std::string& GetPassword() const { return m_password; }
    bool SetPassword(std::string_view password);
    bool IsPasswordCut() const { return m_passwordCut; }
    const std::string& GetPlatformName() const { return m_platformName; }
    // Also derives the platform code and the standalone flag.
    bool SetPlatformName(std::string_view name);

    int GetPlatformCode() const { return m_platformCode; }
    bool IsStandalone() const { return m_platformCode == kPlatformStandalone; }
    // The account made with the database: identifier with seven leading zero bytes.
    bool IsBuiltIn() const { return m_builtIn; }
    // The identifier or the name had to be cut to fit.
    bool HasCutIdentity() const { return m_userIdCut || m_userNameCut; }

    int32_t GetGroupPermission() const { return m_groupPermission; }
    void SetGroupPermission(int32_t bits) { m_groupPermission = bits; }
    int32_t GetTypePermission() const { return m_typePermission; }
    void SetTypePermission(int32_t bits) { m_typePermission = bits; }
    int32_t GetRecordPermission() const { return m_recordPermission; }
    void SetRecordPermission(int32_t bits) { m_recordPermission = bits; }
    int32_t GetDataPermission() const { return m_dataPermission; }
    void SetDataPermission(int32_t bits) { m_dataPermission = bits; }
    bool CanChangePassword() const { return m_canChangePassword; }
    void SetCanChangePassword(bool on) { m_canChangePassword = on; }
    bool IsAccountDisabled() const { return m_accountDisabled; }
    void SetAccountDisabled(bool on) { m_accountDisabled = on; }

    // Identifiers (16-digit text) of the groups the user belongs to; compared
    // without regard to case.
    const std::vector<std::string>& GetGroupIds() const { return m_groupIds; }
    bool HasGroupId(std::string_view groupId) const;
    bool AddGroupId(std::string_view groupId); // false when already there
    bool RemoveGroupId(std::string_view groupId); // removes the first match

    // Bit `bit` of the word of that class.
    bool HasPermission(PermissionClass kind, int bit) const;
    // The permission question: in a group whose own permission prevails, the
    // group's record word decides (and nothing but records is allowed there);
    // otherwise the user's words decide.
    bool CanDo(PermissionClass kind, int bit, const CCategoryItem* group) const;

private:
    std::string m_userId;
    std::string m_userName;
    std::string m_fullName;
    std::string m_email;
    std::string m_phone;
    std::string m_description;
    std::string m_password;
    std::string m_platformName;
    int32_t m_platformCode = 0;
    int32_t m_groupPermission = 0;
    int32_t m_typePermission = 0;
    int32_t m_recordPermission = 0;
    int32_t m_dataPermission = 0;
    bool m_canChangePassword = false;
    bool m_accountDisabled = false;
    std::vector<std::string> m_groupIds;
    bool m_builtIn = false;
    bool m_userIdCut = false;
    bool m_userNameCut = false;
    bool m_passwordCut = false;
};

// The accounts of the safe, ordered by user name ignoring case.
class CUserList
{
public:
    using Users = std::vector<std::unique_ptr<CUserItem>>;

    // Inserts before the first user whose name compares greater than or equal,
    // ignoring case.
    CUserItem* InsertSorted(std::unique_ptr<CUserItem> user);
    // Exact (case-sensitive) identifier.
    CUserItem* FindUserById(std::string_view id) const;
    // Name compared without regard to case.
    CUserItem* FindUserByName(std::string_view name) const;
    void ClearUsers() { m_users.clear(); }

    std::size_t GetCount() const { return m_users.size(); }
    CUserItem* GetAt(std::size_t index) const
    {
        return index < m_users.size() ? m_users[index].get() : nullptr;
    }
    const Users& GetUsers() const { return m_users; }

private:
    Users m_users;
};
