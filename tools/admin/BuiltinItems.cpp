/*
 * Builds the list of item types that every safe starts with, each with an identifier, name, icon
 * number, secret-field mask and ten field labels. BuildTypes assembles the list through MakeType,
 * which fills every label with its default and then overwrites the leading ones given. Types
 * builds that list only on its first call and hands every caller the same vector afterwards.
 */
#include "BuiltinItems.h"

namespace BuiltinItems {

namespace {

constexpr int bit(int field)
{
    // Field numbers start at 1, so bit(4) is 1 << 3 = 8, which is bit 3 and marks field 4 as
    // secret under the "bit n: field n+1" rule.
    return 1 << (field - 1);
}

// Labels given for the first fields; the rest keep their default labels and field 10
// is always the modification date.
CTypeDefinition MakeType(const char* uid, const char* name, int icon, int masks,
                         std::initializer_list<const char*> labels)
{
    CTypeDefinition type { uid, name, icon, masks, {} };
    for (int i = 0; i < 10; ++i)
        type.labels[i] = DefaultLabel(i);
    // Every list below has at most eight labels, so the defaults for fields 9 and 10 stay in
    // place.
    int i = 0;
    for (const char* label : labels)
        type.labels[i++] = label;
    return type;
}

std::vector<CTypeDefinition> BuildTypes()
{
    // For example, Credit Card's mask bit(4) | bit(5) = 8 | 16 = 24 marks fields 4 and 5 (CVV and
    // PIN) as secret, and Web Login's bit(3) marks its field 3, the password.
    return {
        MakeType(kUnfiledTypeUid, "Unfiled", 31, 0, {}),
        MakeType("0000000000000010", "Credit Card", 2, bit(4) | bit(5),
                 { "Card Name", "Card Number", "Expiry Date", "CVV", "PIN", "Card Holder", "Issuing Bank",
                   "Support Phone" }),
        MakeType("0000000000000011", "Bank Account", 3, bit(4),
                 { "Account Name", "Account Number", "Bank", "PIN", "IBAN", "BIC / SWIFT", "Branch",
                   "Support Phone" }),
        MakeType(kWebLoginTypeUid, "Web Login", 5, bit(3),
                 { "Site Name", "User Name", "Password", "Web Address", "E-mail" }),
        MakeType("0000000000000013", "E-mail Account", 6, bit(3),
                 { "Account Name", "E-mail Address", "Password", "Incoming Server", "Outgoing Server" }),
        MakeType("0000000000000014", "Server Login", 9, bit(4),
                 { "Server Name", "Host", "User Name", "Password", "Protocol", "Port" }),
        MakeType("0000000000000015", "Software License", 12, bit(3),
                 { "Product", "Version", "License Key", "Licensed To", "Purchase Date", "Vendor" }),
        MakeType("0000000000000016", "Membership", 14, bit(3),
                 { "Organisation", "Member Number", "Password", "Web Address", "Renewal Date" }),
        MakeType("0000000000000017", "Identity Document", 20, bit(2),
                 { "Document", "Number", "Full Name", "Issued By", "Issue Date", "Expiry Date" }),
        MakeType("0000000000000018", "Wireless Network", 24, bit(3),
                 { "Network Name", "Security", "Passphrase", "Location" }),
    };
}

} // namespace

std::string DefaultLabel(int index)
{
    // Index 9 is field 10, the modification date; any other index gives its 1-based number, so
    // index 0 gives "Field 1".
    return index == 9 ? std::string("Date Mod") : "Field " + std::to_string(index + 1);
}

const std::vector<CTypeDefinition>& Types()
{
    // The function-local static is built once, on first use, and reused afterwards.
    static const std::vector<CTypeDefinition> types = BuildTypes();
    return types;
}

} // namespace BuiltinItems
