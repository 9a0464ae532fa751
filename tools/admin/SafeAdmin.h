#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CAdminConnection;

// The four permission words of an account; bit n grants operation n of its kind.
struct CPermissions
{
    int record = 7; // add, edit, delete record
    int type = 0; // add, edit, delete type
    int group = 0; // add, edit, delete group
    int data = 0; // print, dedupe, import, export, backup, restore
};

struct CPasswordPolicy
{
    int minLength = 4; // 0: no minimum
    int charsetFlags = 0; // bit 0: needs a letter, bit 2: needs a digit
};

// Nothing when the password follows the policy as the clients apply it, else the clients'
// description of the policy.
std::optional<std::string> PolicyRefusal(const CPasswordPolicy& policy, const std::string& password);

struct CInitOptions
{
    std::string masterPassword; // empty: the safe's texts are stored in clear
    std::optional<CPasswordPolicy> policy; // nothing: no policy rows
};

struct CNewUser
{
    std::string name; // the server account name, at most 15 characters
    std::string password;
    CPermissions permissions;
    bool canChangePassword = true;
    // The host the client connects from. Clients change their own password with
    // "SET PASSWORD FOR 'name'", which names the account of host '%'.
    std::string clientHost = "%";
    std::string fullName, description, email, phone;
    std::vector<std::string> groups; // names of groups to join besides the personal one
};

struct CPermissionChange
{
    std::optional<int> record, type, group, data;
    std::optional<bool> canChangePassword;
};

struct CUserInfo
{
    std::string id, name, platformName;
    CPermissions permissions;
    bool canChangePassword = false;
    bool disabled = false;
    bool builtin = false;
    std::string fullName, description, email, phone;
    std::vector<std::string> groups; // group names, the personal group first
};

struct CGroupInfo
{
    std::string id, name;
    int recordPermission = 0;
    bool permissionPrevails = false;
    bool personal = false; // a user's own group: its identifier is the user's
    int64_t records = 0;
    std::vector<std::string> members; // account names
};

struct CSafeSummary
{
    int64_t types = 0, groups = 0, personalGroups = 0, records = 0, users = 0;
    int64_t customFields = 0, attachments = 0, events = 0;
    bool hasMasterPassword = false;
    std::optional<CPasswordPolicy> policy; // nothing without policy rows
};

// Provisioning of a safe on a server, through an administrator connection. Every
// operation either completes or throws CAdminError having changed nothing.
class CSafeAdmin
{
public:
    explicit CSafeAdmin(CAdminConnection& connection);

    // Creates schema, built-in types and account, the master password row and policy.
    void Init(const CInitOptions& options);
    // Drops the schema and the server accounts of its users.
    void DropSafe();
    bool SafeExists();

    // Adds the server account with the grants a client needs, its safe account, its
    // preferences row, its account details and its personal group. Returns its identifier.
    std::string AddUser(const CNewUser& user);
    void SetPermissions(const std::string& name, const CPermissionChange& change);
    void SetDisabled(const std::string& name, bool disabled);
    void SetUserPassword(const std::string& name, const std::string& password);
    // Removes the account everywhere, its personal group and that group's records included.
    void DeleteUser(const std::string& name);

    std::string AddGroup(const std::string& name, int recordPermission = 7, bool permissionPrevails = false);
    void DeleteGroup(const std::string& name); // its records go with it
    void AddMember(const std::string& group, const std::string& user);
    void RemoveMember(const std::string& group, const std::string& user);

    void SetPolicy(const CPasswordPolicy& policy);
    // The policy as clients load it (minimum length 4 and no flags without rows).
    CPasswordPolicy LoadPolicy();

    // Brings a safe made by an earlier version of this tool up to date: removes the
    // rows that made each account a member of its own personal group (clients reach
    // that group through the account's identifier, and listed it twice). Returns
    // how many rows went; running it again changes nothing.
    int64_t Upgrade();

    std::string MasterPassword();
    CSafeSummary Summary();
    std::vector<CUserInfo> ListUsers();
    std::vector<CGroupInfo> ListGroups();

    // The identifier of an account or group by name; throws when there is none.
    std::string UserId(const std::string& name);
    std::string GroupId(const std::string& name);

private:
    void UseSafe();

    CAdminConnection& m_db;
};
