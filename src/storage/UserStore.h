#pragma once

#include "storage/WriteResult.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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
// Refused, with no statement run, for an empty user identifier, one that is not
// identifier text, or a password longer than an account keeps
// (CUserItem::kPasswordSize - 1 bytes).
WriteResult StorePassword(const std::string& userId, std::string_view newPassword);

// Sets the server password of the account ('name'@'%'). Refused, with no
// statement run, for an empty name.
WriteResult SetServerPassword(const std::string& accountName, std::string_view newPassword);

// The password policy: minimum length 4 and no flags when there are no rows;
// nothing when the rows cannot be read.
std::optional<CPwdPolicy> LoadPasswordPolicy();

// Whether a new password follows the policy. The empty password passes: the
// dialogs decide about it.
bool CheckPasswordPolicy(const CPwdPolicy& policy, std::string_view password);

// The sentence the change-password dialogs show when the check fails.
std::string DescribePasswordPolicy(const CPwdPolicy& policy);
