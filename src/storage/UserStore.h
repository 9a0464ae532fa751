#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CUserItem;
class CUserList;

// The rules a new password must follow, from the policy rows of DATABASEINFOTABLE.
struct CPwdPolicy
{
    uint8_t minLength = 4; // 0: no minimum
    uint8_t maxLength = 0; // 0: no maximum
    bool needsLetter = false; // policy bit 0
    bool needsDigit = false; // policy bit 2
    bool policyBit1 = false; // kept, not checked

    friend bool operator==(const CPwdPolicy&, const CPwdPolicy&) = default;
};

// Why an account statement was not run or failed.
enum class UserStoreStatus
{
    Ok,
    EmptyName, // no user identifier or account name
    TooLong, // the password does not fit where it is kept
    Failed, // the server refused or the connection is gone
};

// Reads every account of the safe with its details and group memberships into
// users, replacing what it held. Pointers into the old list (the current user)
// must be looked up again. On failure users is left as it was; a refused
// table or column (the signed-in account was removed) reaches the event hook.
bool LoadUsers(CUserList& users);

// Appends the identifiers of the user's groups to the user.
bool LoadUserGroups(const std::string& userId, CUserItem& user);

// True when the account holds every administrative right of the server.
// An account that may not read the server's account table is no administrator.
bool IsServerAdministrator(const std::string& accountName);

// Stores the new password of the safe's account in its stored-secret form.
// False, with no statement run, for an empty user identifier or a password
// longer than an account keeps (CUserItem::kPasswordSize - 1 bytes).
bool StorePassword(const std::string& userId, std::string_view newPassword);

// Sets the server password of the account ('name'@'%'). False, with no
// statement run, for an empty name.
bool SetServerPassword(const std::string& accountName, std::string_view newPassword);

// Why the last StorePassword or SetServerPassword of this thread returned false.
UserStoreStatus LastUserStoreStatus();

// The password policy; minimum length 4 and no flags when there are no rows or
// the rows cannot be read (ok, when given, is then false).
CPwdPolicy LoadPasswordPolicy(bool* ok = nullptr);

// Whether a new password follows the policy. The empty password passes: the
// dialogs decide about it.
bool CheckPasswordPolicy(const CPwdPolicy& policy, std::string_view password);

// The sentence the change-password dialogs show when the check fails.
std::string DescribePasswordPolicy(const CPwdPolicy& policy);
