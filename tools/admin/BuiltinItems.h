#pragma once

#include <array>
#include <string>
#include <vector>

// The items every safe is created with. Their identifiers are reserved (first seven
// bytes zero), so clients know them as built-in and never offer them for deletion.
namespace BuiltinItems {

struct CTypeDefinition
{
    std::string uid;
    std::string name;
    int icon = 31;
    int masks = 0; // bit n: field n+1 is secret
    std::array<std::string, 10> labels;
};

// Records without a type refer to this one: RECORDTABLE.TYPEUID is a foreign key.
inline constexpr const char* kUnfiledTypeUid = "0000000000000000";
// Records of this type can be filled into web log-in forms: field 2 is the user name,
// field 3 the password and field 4 the web address.
inline constexpr const char* kWebLoginTypeUid = "0000000000000012";

inline constexpr const char* kBuiltinAccountUid = "0000000000000001";
inline constexpr const char* kBuiltinAccountName = "Administrator";

// Accounts made by this tool carry this platform name; clients load an account only
// when its platform name says "Standalone" (or "iPhone").
inline constexpr const char* kPlatformName = "Standalone";

// Default label of field i (0..9) of a type made without labels.
std::string DefaultLabel(int index);

// "Unfiled" first, then the built-in types ordered by identifier.
const std::vector<CTypeDefinition>& Types();

} // namespace BuiltinItems
