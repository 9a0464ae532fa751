/*
 * Carries out an administrator's operations on a password safe kept in a MySQL or MariaDB server:
 * creating and dropping its schema, adding and changing accounts, groups, memberships and the
 * password policy, and reading summaries back. Each account exists twice, once as a server account
 * with per-table grants and once as a USERTABLE row whose identifier also names its personal
 * group, so most operations pair server statements with safe rows. Group names and type texts are
 * stored encoded by a codec keyed by the master password, which is read from the safe before each
 * lookup, while account passwords go through a separate cipher. CREATE USER, GRANT, SET PASSWORD
 * and DROP USER commit by themselves, so they sit outside the transactions. When a later step
 * throws, Init, AddUser and SetUserPassword undo their earlier steps by hand.
 */
#include "SafeAdmin.h"

#include "AdminConnection.h"
#include "BuiltinItems.h"
#include "FieldCodec.h"
#include "SafeSchema.h"
#include "model/Cp1252.h"
#include "model/UID.h"
#include "storage/UserStore.h"

#include <algorithm>
#include <cppconn/prepared_statement.h>
#include <cppconn/resultset.h>
#include <cstdlib>
#include <map>
#include <tuple>

namespace {

// Field sizes of the clients' account object (each with its terminating zero).
constexpr size_t kMaxNameLength = 15;
constexpr size_t kMaxPasswordLength = 79;
constexpr size_t kMaxFullNameLength = 59;
constexpr size_t kMaxDescriptionLength = 254;
constexpr size_t kMaxEmailLength = 79;
constexpr size_t kMaxPhoneLength = 24;
// A stored name must fit a TINYBLOB.
constexpr size_t kMaxStoredNameLength = 255;

// Prepended to an account name and then encoded to name that account's personal group; AddGroup
// refuses names starting with it, so only AddUser makes such groups.
constexpr const char* kPersonalPrefix = "Personal-";
// A personal group's identifier is its account's: rows linking an account to
// its own personal group.
constexpr const char* kDeletePersonalMemberships = "DELETE FROM USERGROUPTABLE WHERE GROUPID = USERID";

// True when any byte is below 0x20 or is 0x7F; bytes from 0x80 upward pass.
bool HasControlBytes(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Counts bytes, not characters, and a text of exactly the maximum passes. An embedded zero byte is
// refused because the fields these limits describe end at their terminating zero.
void RequireLength(std::string_view what, std::string_view text, size_t maximum)
{
    if (text.size() > maximum)
        throw CAdminError(std::string(what) + " may have at most " + std::to_string(maximum) + " characters");
    if (text.find('\0') != std::string_view::npos)
        throw CAdminError(std::string(what) + " cannot hold a zero byte");
}

// Refuses empty names, names over 15 bytes, control bytes, and the LIKE characters '%' and '\\'.
// '_' is allowed here; RequireDistinctName checks it against existing accounts instead.
void CheckAccountName(const std::string& name)
{
    if (name.empty())
        throw CAdminError("an account name cannot be empty");
    RequireLength("an account name", name, kMaxNameLength);
    if (HasControlBytes(name))
        throw CAdminError("an account name cannot hold control characters");
    // Clients join account details with USERNAME LIKE USER: a wildcard or an escape
    // character in a name would match other accounts.
    if (name.find_first_of("%\\") != std::string::npos)
        throw CAdminError("an account name cannot hold '%' or '\\'");
}

// The range is inclusive: with maximum 7, the values 0 to 7 pass, while 8 or -1 throws with the
// word's name in the message.
void CheckPermissionWord(const char* what, int value, int maximum)
{
    if (value < 0 || value > maximum)
        throw CAdminError(std::string("the ") + what + " permission must be a number from 0 to "
                          + std::to_string(maximum));
}

// Record, type and group words hold three bits (0 to 7) and the data word six (0 to 63), one bit
// per operation listed in CPermissions.
void CheckPermissions(const CPermissions& permissions)
{
    CheckPermissionWord("record", permissions.record, 7);
    CheckPermissionWord("type", permissions.type, 7);
    CheckPermissionWord("group", permissions.group, 7);
    CheckPermissionWord("data", permissions.data, 63);
}

// Runs before anything is written. The minimum length cannot exceed the 79-byte password field, so
// a password that fits the field can still meet the policy.
void CheckPolicy(const CPasswordPolicy& policy)
{
    if (policy.minLength < 0 || policy.minLength > static_cast<int>(kMaxPasswordLength))
        throw CAdminError("the minimum password length must be a number from 0 to "
                          + std::to_string(kMaxPasswordLength));
    if (policy.charsetFlags < 0 || policy.charsetFlags > 7)
        throw CAdminError("the policy flags must be a number from 0 to 7 (1 letter, 2 unused, 4 digit)");
}

// A reserved identifier has 16 characters, the first 14 of them zeros. DropSafe's NOT LIKE pattern
// excludes the same shape.
bool IsReservedId(std::string_view id)
{
    return id.size() == 16 && id.substr(0, 14) == "00000000000000";
}

} // namespace

// Maps bit 0, bit 1 and bit 2 of the flags onto the clients' CPwdPolicy fields and asks
// CheckPasswordPolicy. On refusal it returns DescribePasswordPolicy's text for the same rules, so
// the message describes the policy in the clients' own words.
std::optional<std::string> PolicyRefusal(const CPasswordPolicy& policy, const std::string& password)
{
    CPwdPolicy rules;
    rules.minLength = static_cast<uint8_t>(policy.minLength);
    rules.needsLetter = policy.charsetFlags & 1;
    rules.policyBit1 = policy.charsetFlags & 2;
    rules.needsDigit = policy.charsetFlags & 4;
    if (CheckPasswordPolicy(rules, password))
        return std::nullopt;
    return DescribePasswordPolicy(rules);
}

// Keeps only a reference, so the connection must outlive this object. Every operation shares that
// connection's session and its current schema.
CSafeAdmin::CSafeAdmin(CAdminConnection& connection)
    : m_db(connection)
{
}

// Selects the safe's schema on the connection so unqualified table names resolve to it; most
// public operations call this first.
void CSafeAdmin::UseSafe()
{
    m_db.UseSafe();
}

bool CSafeAdmin::SafeExists()
{
    return m_db.SafeExists();
}

// ----- the safe as a whole ---------------------------------------------------------------

namespace {

// Writes one type row. The uid, icon and mask are plain columns, the name is encoded, and the ten
// encoded labels fill parameters 5 to 14. The binder stays in scope until after executeUpdate.
void InsertType(CAdminConnection& db, const CFieldCodec& codec, const BuiltinItems::CTypeDefinition& type)
{
    auto statement = db.Prepare("INSERT INTO TYPETABLE VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    BlobBinder binder;
    statement->setString(1, type.uid);
    binder.Bind(*statement, 2, codec.Encode(type.name));
    statement->setInt(3, type.icon);
    statement->setInt(4, type.masks);
    for (int i = 0; i < 10; ++i)
        binder.Bind(*statement, 5 + i, codec.Encode(type.labels[i]));
    statement->executeUpdate();
}

// The built-in account gets an empty stored password and every permission word at its maximum (7,
// 7, 7, 63). It may change its password, is not disabled, and has no server account.
void InsertBuiltinAccount(CAdminConnection& db)
{
    db.ExecuteWith(
        "INSERT INTO USERTABLE VALUES(?, ?, '', ?, 7, 7, 7, 63, 1, 0)",
        { BuiltinItems::kBuiltinAccountUid, BuiltinItems::kBuiltinAccountName, BuiltinItems::kPlatformName });
}

// The minimum length and the flags are read back with a UNION, which folds equal values
// into one row; a leading zero keeps them apart and still reads as the same number.
std::pair<std::string, std::string> PolicyTexts(const CPasswordPolicy& policy)
{
    // For example, minimum 4 with flags 4 gives '04' and '4', two distinct rows that LoadPolicy's
    // atoi reads back as 4 and 4. Minimum 8 with flags 5 stays '8' and '5'.
    std::string minLength = std::to_string(policy.minLength);
    const std::string flags = std::to_string(policy.charsetFlags);
    if (minLength == flags)
        minLength = "0" + minLength;
    return { minLength, flags };
}

// REPLACE lets both Init and SetPolicy use this: where a row with the same key already exists, it
// is overwritten instead of the insert failing.
void WritePolicy(CAdminConnection& db, const CPasswordPolicy& policy)
{
    const auto [minLength, flags] = PolicyTexts(policy);
    db.ExecuteWith("REPLACE INTO DATABASEINFOTABLE VALUES('PASSWDPOLICYMINLENGTH', ?)", { minLength });
    db.ExecuteWith("REPLACE INTO DATABASEINFOTABLE VALUES('PASSWDPOLICYCHARSETFLAG', ?)", { flags });
}

} // namespace

// Validates the options before SafeSchema::Create, so bad options leave the server untouched. Once
// the schema exists, any failure drops the whole schema and rethrows the original exception; an
// error from the drop itself is swallowed so it cannot hide the first one.
void CSafeAdmin::Init(const CInitOptions& options)
{
    if (const auto problem = MasterPasswordRow::Check(options.masterPassword))
        throw CAdminError(*problem);
    if (options.policy)
        CheckPolicy(*options.policy);
    SafeSchema::Create(m_db);
    try {
        UseSafe();
        // Keyed by the same password that MasterPasswordRow::Write stores; later operations read
        // it back through MasterPassword() to decode these texts.
        const CFieldCodec codec(options.masterPassword);
        CTransaction transaction(m_db);
        // All built-in rows go into one transaction. If any insert throws, Commit is skipped and
        // the catch below drops the schema.
        WithServerErrors("cannot create the built-in items", [&] {
            MasterPasswordRow::Write(m_db, options.masterPassword);
            if (options.policy)
                WritePolicy(m_db, *options.policy);
            for (const auto& type : BuiltinItems::Types())
                InsertType(m_db, codec, type);
            InsertBuiltinAccount(m_db);
        });
        transaction.Commit();
    } catch (...) {
        try {
            SafeSchema::Drop(m_db);
        } catch (...) {
        }
        throw;
    }
}

namespace {

// Server accounts this tool never drops: the server's own and the one it runs as.
bool IsProtectedAccount(CAdminConnection& db, const std::string& name)
{
    // The server's own accounts and an empty name are never dropped. The current account's name is
    // CURRENT_USER() cut at '@', so 'admin@localhost' gives 'admin'.
    if (name == "root" || name == "mariadb.sys" || name.empty())
        return true;
    const auto current = db.QueryTexts("SELECT SUBSTRING_INDEX(CURRENT_USER(), '@', 1)");
    // When the query returns no row, the name counts as unprotected.
    return !current.empty() && current.front() == name;
}

// A name may have an account on several hosts, so each Host row gets its own DROP USER, and the
// details row is then deleted once by name. Protected names return before anything is touched.
void DropServerAccount(CAdminConnection& db, const std::string& name)
{
    if (IsProtectedAccount(db, name))
        return;
    for (const auto& row : db.QueryRows("SELECT Host FROM mysql.user WHERE User = ?", { name }))
        db.Execute("DROP USER IF EXISTS " + db.Quote(name) + "@" + db.Quote(row.at(0)));
    db.ExecuteWith("DELETE FROM mysql.user_info WHERE USER = ?", { name });
}

} // namespace

void CSafeAdmin::DropSafe()
{
    // A missing schema makes the call a no-op rather than an error.
    if (!m_db.SafeExists())
        return;
    UseSafe();
    // The names must be read before the drop, because USERTABLE goes with the schema. Built-in
    // identifiers (14 zeros plus any two characters) are left out, as they have no server account.
    const auto names
        = m_db.QueryTexts("SELECT USERNAME FROM USERTABLE WHERE USERID NOT LIKE '00000000000000__'");
    SafeSchema::Drop(m_db);
    for (const auto& name : names)
        DropServerAccount(m_db, name);
}

// ----- accounts --------------------------------------------------------------------------

std::string CSafeAdmin::UserId(const std::string& name)
{
    UseSafe();
    const auto rows = m_db.QueryRows("SELECT USERID, USERNAME FROM USERTABLE WHERE USERNAME = ?", { name });
    // An unknown name throws here, so every operation that resolves names through this fails
    // before it changes anything.
    if (rows.empty())
        throw CAdminError("there is no account named '" + name + "' in the safe");
    // When several rows match, the one equal byte for byte wins; otherwise the first row returned
    // is used.
    for (const auto& row : rows) {
        if (row[1] == name)
            return row[0];
    }
    return rows.front()[0];
}

namespace {

// Returns the name exactly as stored for the identifier, or an empty string when no row has it.
// DropServerAccount treats that empty name as protected.
std::string StoredUserName(CAdminConnection& db, const std::string& id)
{
    const auto rows = db.QueryRows("SELECT USERNAME FROM USERTABLE WHERE USERID = ?", { id });
    return rows.empty() ? std::string() : rows.front()[0];
}

// Clients find an account's details with USERNAME LIKE USER and the signed-in account by
// its name without regard to case: a new name must not match another one either way.
void RequireDistinctName(CAdminConnection& db, const std::string& name)
{
    // Applies LIKE in both directions, so a '_' in either name counts. For example, a new 'a_c'
    // matches an existing 'abc', and a new 'abc' matches an existing 'a_c'. A match that is equal
    // ignoring case is reported as a duplicate; any other match is reported as a wildcard clash.
    const auto clashes = db.QueryRows(
        "SELECT USERNAME FROM USERTABLE WHERE USERNAME LIKE ? OR ? LIKE USERNAME", { name, name });
    for (const auto& row : clashes) {
        if (Cp1252::EqualsNoCase(row[0], name))
            throw CAdminError("the safe already has an account named '" + row[0] + "'");
    }
    if (!clashes.empty())
        throw CAdminError("clients would confuse '" + name + "' with the account '" + clashes.front()[0]
                          + "' ('_' matches any character there); choose another name");
    // Checks the details table the same way, except for a row with exactly this name, which
    // WriteAccountDetails will overwrite.
    const auto details
        = db.QueryRows("SELECT USER FROM mysql.user_info WHERE (USER LIKE ? OR ? LIKE USER) AND USER <> ?",
                       { name, name, name });
    if (!details.empty())
        throw CAdminError("clients would confuse '" + name + "' with the account details of '"
                          + details.front()[0] + "'; choose another name");
    // A server account with this exact name on any host refuses the new one.
    if (db.QueryInt("SELECT COUNT(*) FROM mysql.user WHERE User = ?", { name }) > 0)
        throw CAdminError("the server already has an account named '" + name + "'");
}

// Checks every field against the byte limits before any query runs. An empty password or client
// host is refused.
void CheckNewUser(const CNewUser& user)
{
    CheckAccountName(user.name);
    if (user.password.empty())
        throw CAdminError("an account needs a password");
    RequireLength("a password", user.password, kMaxPasswordLength);
    CheckPermissions(user.permissions);
    RequireLength("a full name", user.fullName, kMaxFullNameLength);
    RequireLength("a description", user.description, kMaxDescriptionLength);
    RequireLength("an e-mail address", user.email, kMaxEmailLength);
    RequireLength("a phone number", user.phone, kMaxPhoneLength);
    if (user.clientHost.empty())
        throw CAdminError("the client host cannot be empty (use % for any host)");
    RequireLength("a client host", user.clientHost, 255);
}

// Fills USERTABLE by position, so the parameters follow the table's column order; 5 to 8 take
// group, type, record and data, as in the built-in insert. The password goes through
// StoredSecretCipher rather than the master-password codec, and the account starts enabled.
void InsertSafeAccount(CAdminConnection& db, const std::string& id, const CNewUser& user)
{
    auto statement = db.Prepare("INSERT INTO USERTABLE VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    BlobBinder binder;
    statement->setString(1, id);
    statement->setString(2, user.name);
    binder.Bind(*statement, 3, StoredSecretCipher().EncryptText(user.password));
    statement->setString(4, BuiltinItems::kPlatformName);
    statement->setInt(5, user.permissions.group);
    statement->setInt(6, user.permissions.type);
    statement->setInt(7, user.permissions.record);
    statement->setInt(8, user.permissions.data);
    statement->setBoolean(9, user.canChangePassword);
    statement->setBoolean(10, false);
    statement->executeUpdate();
    // Every other preference takes the column's default: what clients assume for a new user.
    db.ExecuteWith(
        "INSERT INTO APPPREFTABLE (USERID, USERNAME, HINTQANSWER, HINTQUESTION) VALUES(?, ?, '', '')",
        { id, user.name });
}

// storedName must already be encoded. For a personal group, id is the account's identifier;
// permission and prevails fill the last two columns.
void InsertGroupRow(CAdminConnection& db, const std::string& id, const std::string& storedName,
                    int permission, bool prevails)
{
    auto statement = db.Prepare("INSERT INTO GROUPTABLE VALUES(?, ?, ?, ?)");
    BlobBinder binder;
    statement->setString(1, id);
    binder.Bind(*statement, 2, storedName);
    statement->setInt(3, permission);
    statement->setBoolean(4, prevails);
    statement->executeUpdate();
}

// INSERT IGNORE skips a row that the table's keys reject instead of failing, so repeating a
// membership raises no error.
void InsertMembership(CAdminConnection& db, const std::string& groupId, const std::string& userId)
{
    db.ExecuteWith("INSERT IGNORE INTO USERGROUPTABLE VALUES(?, ?)", { groupId, userId });
}

// REPLACE overwrites a leftover details row for the same name, which RequireDistinctName lets
// through. The phone number is stored as CONTACT_INFORMATION.
void WriteAccountDetails(CAdminConnection& db, const CNewUser& user)
{
    db.ExecuteWith("REPLACE INTO mysql.user_info (USER, FULL_NAME, DESCRIPTION, EMAIL, CONTACT_INFORMATION) "
                   "VALUES(?, ?, ?, ?, ?)",
                   { user.name, user.fullName, user.description, user.email, user.phone });
}

// Quotes both parts separately, giving the 'name'@'host' form that CREATE USER, GRANT, SET
// PASSWORD and DROP USER expect.
std::string AccountOf(CAdminConnection& db, const std::string& name, const std::string& host)
{
    return db.Quote(name) + "@" + db.Quote(host);
}

// What the client does with each table, and no more: an account can neither
// raise its own rights in USERTABLE nor touch the master password row, and the
// audit trail only grows. Records, types, groups and their links are the shared
// work of every member (the client's own permission checks decide who may).
struct TableGrant
{
    // A table in the safe's schema; it is appended after the schema name in the GRANT.
    const char* table;
    // Pasted verbatim into the GRANT. A column list such as UPDATE (PASSWORD) limits updates to
    // that column.
    const char* privileges;
};
// Gets one GRANT per entry. APPPREFTABLE has no INSERT because AddUser writes each account's row
// itself.
constexpr TableGrant kClientGrants[] = {
    { "RECORDTABLE", "SELECT, INSERT, UPDATE, DELETE" },
    { "TYPETABLE", "SELECT, INSERT, UPDATE, DELETE" },
    { "GROUPTABLE", "SELECT, INSERT, UPDATE, DELETE" },
    { "CUSTOMTYPETABLE", "SELECT, INSERT, UPDATE, DELETE" },
    { "ATTACHMENTTABLE", "SELECT, INSERT, UPDATE, DELETE" },
    { "CUSTOMICONTABLE", "SELECT, INSERT, UPDATE, DELETE" },
    { "GROUPSUBGROUPTABLE", "SELECT, INSERT, UPDATE, DELETE" },
    { "USERGROUPTABLE", "SELECT, INSERT, UPDATE, DELETE" },
    { "COLUMNINFOTABLE", "SELECT, INSERT, UPDATE, DELETE" },
    { "MOSTVIEWEDTABLE", "SELECT, INSERT, UPDATE, DELETE" },
    { "RECENTLYADDEDTABLE", "SELECT, INSERT, UPDATE, DELETE" },
    { "RECENTLYMODIFIEDTABLE", "SELECT, INSERT, UPDATE, DELETE" },
    { "RECENTLYVIEWEDTABLE", "SELECT, INSERT, UPDATE, DELETE" },
    { "APPPREFTABLE", "SELECT, UPDATE" },
    { "USERTABLE", "SELECT, UPDATE (PASSWORD)" },
    { "EVENTLOGGERTABLE", "SELECT, INSERT" },
    { "DATABASEINFOTABLE", "SELECT" },
};

// Runs each GRANT as its own statement, then grants reading of mysql.user_info, where account
// details live. If one GRANT fails, the earlier ones remain until AddUser's cleanup drops the
// account, which takes its privileges with it.
void GrantClientRights(CAdminConnection& db, const std::string& account)
{
    for (const TableGrant& grant : kClientGrants)
        db.Execute(std::string("GRANT ") + grant.privileges + " ON TESSARINDB." + grant.table + " TO "
                   + account);
    db.Execute("GRANT SELECT ON mysql.user_info TO " + account);
}

} // namespace

// Every check and lookup comes before the first write, including the policy and each group's
// identifier. An unknown group or a clashing name therefore changes nothing.
std::string CSafeAdmin::AddUser(const CNewUser& user)
{
    CheckNewUser(user);
    UseSafe();
    if (const auto refusal = PolicyRefusal(LoadPolicy(), user.password))
        throw CAdminError("the password does not meet the safe's policy: " + *refusal);
    RequireDistinctName(m_db, user.name);
    std::vector<std::string> groupIds;
    for (const auto& group : user.groups)
        groupIds.push_back(GroupId(group));
    // The personal group's name is 'Personal-' plus the account name, encoded like every other
    // group name.
    const CFieldCodec codec(MasterPassword());
    const std::string personalName = codec.Encode(kPersonalPrefix + user.name);
    const std::string id = GenerateUID().ToString();

    // Runs the schema's statement for the account details table before any row is written to it.
    m_db.Execute(SafeSchema::CreateUserInfoStatement());
    const std::string account = AccountOf(m_db, user.name, user.clientHost);
    // CREATE USER and the GRANTs commit on their own, so they run before the transaction opens and
    // the catch below undoes them by hand.
    m_db.Execute("CREATE USER " + account + " IDENTIFIED BY " + m_db.Quote(user.password));
    try {
        GrantClientRights(m_db, account);
        CTransaction transaction(m_db);
        WithServerErrors("cannot add the account to the safe", [&] {
            InsertSafeAccount(m_db, id, user);
            // The personal group carries the account's identifier, which is how
            // clients reach it; a membership row would list it twice.
            InsertGroupRow(m_db, id, personalName, 7, false);
            for (const auto& groupId : groupIds)
                InsertMembership(m_db, groupId, id);
        });
        // Written inside the transaction, and also deleted explicitly by the catch below when a
        // later step fails.
        WriteAccountDetails(m_db, user);
        transaction.Commit();
    } catch (...) {
        // Cleanup removes the details row and the server account along with its grants, while the
        // uncommitted transaction keeps the safe rows out. Errors during cleanup are swallowed so
        // the original exception is rethrown.
        try {
            m_db.ExecuteWith("DELETE FROM mysql.user_info WHERE USER = ?", { user.name });
            m_db.Execute("DROP USER IF EXISTS " + account);
        } catch (...) {
        }
        throw;
    }
    return id;
}

// Builds the SET clause only from the fields given, range-checking each first. For example, record
// 3 and data 10 give 'RECORDPERMISSION = ?, DATAPERMISSION = ?' bound to 3 and 10, with the
// identifier as parameter 3. A change with no fields throws before any write.
void CSafeAdmin::SetPermissions(const std::string& name, const CPermissionChange& change)
{
    const std::string id = UserId(name);
    std::string assignments;
    std::vector<int> values;
    const auto add = [&](const char* column, const char* what, std::optional<int> value, int maximum) {
        if (!value)
            return;
        CheckPermissionWord(what, *value, maximum);
        assignments += std::string(assignments.empty() ? "" : ", ") + column + " = ?";
        values.push_back(*value);
    };
    add("RECORDPERMISSION", "record", change.record, 7);
    add("TYPEPERMISSION", "type", change.type, 7);
    add("GROUPPERMISSION", "group", change.group, 7);
    add("DATAPERMISSION", "data", change.data, 63);
    // The flag goes through the same path as 1 or 0, checked against the range 0 to 1.
    if (change.canChangePassword)
        add("CANCHANGEPASSWORD", "change-password", *change.canChangePassword ? 1 : 0, 1);
    if (assignments.empty())
        throw CAdminError("nothing to change: give at least one permission");
    WithServerErrors("cannot change the permissions", [&] {
        auto statement = m_db.Prepare("UPDATE USERTABLE SET " + assignments + " WHERE USERID = ?");
        unsigned index = 1;
        for (const int value : values)
            statement->setInt(index++, value);
        statement->setString(index, id);
        statement->executeUpdate();
    });
}

// Resolving the identifier first makes an unknown name throw; the flag is then written as '1' or
// '0'.
void CSafeAdmin::SetDisabled(const std::string& name, bool disabled)
{
    const std::string id = UserId(name);
    m_db.ExecuteWith("UPDATE USERTABLE SET ISACCOUNTDISABLED = ? WHERE USERID = ?",
                     { disabled ? "1" : "0", id });
}

// Checks the length, then that the account exists and is not built-in, then the policy, then that
// a server account exists on at least one host, all before anything changes.
void CSafeAdmin::SetUserPassword(const std::string& name, const std::string& password)
{
    if (password.empty())
        throw CAdminError("an account needs a password");
    RequireLength("a password", password, kMaxPasswordLength);
    const std::string id = UserId(name);
    if (IsReservedId(id))
        throw CAdminError("the built-in account has no server account");
    if (const auto refusal = PolicyRefusal(LoadPolicy(), password))
        throw CAdminError("the password does not meet the safe's policy: " + *refusal);
    // Names the server account by the stored USERNAME rather than the name given, since UserId may
    // have matched a name written differently.
    const std::string account = StoredUserName(m_db, id);
    const auto hosts = m_db.QueryRows("SELECT Host FROM mysql.user WHERE User = ?", { account });
    if (hosts.empty())
        throw CAdminError("the server has no account named '" + account + "'");

    // Keeps the stored password blob so it can be written back if the server refuses the change; a
    // missing row leaves it empty.
    std::string previous;
    WithServerErrors("cannot change the password", [&] {
        auto rows = m_db.Query("SELECT PASSWORD FROM USERTABLE WHERE USERID = " + m_db.Quote(id));
        if (rows->next())
            previous = ReadBlob(*rows, 1);
    });
    const auto storePassword = [&](const std::string& stored) {
        WithServerErrors("cannot change the password", [&] {
            auto statement = m_db.Prepare("UPDATE USERTABLE SET PASSWORD = ? WHERE USERID = ?");
            BlobBinder binder;
            binder.Bind(*statement, 1, stored);
            statement->setString(2, id);
            statement->executeUpdate();
        });
    };
    // Changing a server password commits by itself, so the safe's copy is written first
    // and put back when the server refuses.
    storePassword(StoredSecretCipher().EncryptText(password));
    // Every host's account gets the new password, hashed on the server by PASSWORD(). If any
    // statement throws, the previous stored copy is written back and the error rethrown.
    try {
        for (const auto& host : hosts)
            m_db.Execute("SET PASSWORD FOR " + AccountOf(m_db, account, host[0]) + " = PASSWORD("
                         + m_db.Quote(password) + ")");
    } catch (...) {
        storePassword(previous);
        throw;
    }
}

// Refuses the built-in account. The server account's name is read before the safe rows go, because
// it is lost with them. DROP USER commits on its own, so it runs only after the safe's deletions
// have committed.
void CSafeAdmin::DeleteUser(const std::string& name)
{
    const std::string id = UserId(name);
    if (IsReservedId(id))
        throw CAdminError("the built-in account cannot be deleted");
    const std::string account = StoredUserName(m_db, id);
    {
        CTransaction transaction(m_db);
        // The personal group (and so its records) goes first; the account's rows in the
        // other tables follow it through the cascading foreign keys.
        m_db.ExecuteWith("DELETE FROM GROUPTABLE WHERE UID = ?", { id });
        m_db.ExecuteWith("DELETE FROM USERTABLE WHERE USERID = ?", { id });
        transaction.Commit();
    }
    DropServerAccount(m_db, account);
}

// ----- groups ----------------------------------------------------------------------------

std::string CSafeAdmin::GroupId(const std::string& name)
{
    // Matches groups on their encoded bytes written as a hex literal, so a group is found only
    // when Encode yields the same bytes as when the name was stored. When several groups match,
    // the first row returned is taken.
    UseSafe();
    const CFieldCodec codec(MasterPassword());
    const auto ids
        = m_db.QueryTexts("SELECT UID FROM GROUPTABLE WHERE NAME = " + HexLiteral(codec.Encode(name)));
    if (ids.empty())
        throw CAdminError("there is no group named '" + name + "' in the safe");
    return ids.front();
}

namespace {

// A group counts as personal when some account's USERID equals its UID; nothing else marks it.
bool IsPersonalGroup(CAdminConnection& db, const std::string& groupId)
{
    return db.QueryInt("SELECT COUNT(*) FROM USERTABLE WHERE USERID = ?", { groupId }) > 0;
}

} // namespace

// Refuses empty names, the 'Personal-' prefix (compared case-sensitively), control bytes, and
// record permissions outside 0 to 7. The length limit applies to the encoded name, which must fit
// 255 bytes, so the allowed plain length depends on the codec.
std::string CSafeAdmin::AddGroup(const std::string& name, int recordPermission, bool permissionPrevails)
{
    if (name.empty())
        throw CAdminError("a group name cannot be empty");
    if (name.rfind(kPersonalPrefix, 0) == 0)
        throw CAdminError(
            "Group name can't start with 'Personal-'.\nThis keyword is reserved for personal group.");
    if (HasControlBytes(name))
        throw CAdminError("a group name cannot hold control characters");
    CheckPermissionWord("group's record", recordPermission, 7);
    UseSafe();
    const CFieldCodec codec(MasterPassword());
    const std::string stored = codec.Encode(name);
    if (stored.size() > kMaxStoredNameLength)
        throw CAdminError("the group name is too long to be stored");
    // Detects duplicates by exact encoded bytes, the same comparison GroupId uses.
    if (m_db.QueryInt("SELECT COUNT(*) FROM GROUPTABLE WHERE NAME = " + HexLiteral(stored)) > 0)
        throw CAdminError("the safe already has a group named '" + name + "'");
    const std::string id = GenerateUID().ToString();
    WithServerErrors("cannot add the group",
                     [&] { InsertGroupRow(m_db, id, stored, recordPermission, permissionPrevails); });
    return id;
}

// The personal check runs first, so a personal group gets the message pointing to account
// deletion. The reserved-identifier check then protects built-in groups.
void CSafeAdmin::DeleteGroup(const std::string& name)
{
    const std::string id = GroupId(name);
    if (IsPersonalGroup(m_db, id))
        throw CAdminError("'" + name + "' is a personal group; it goes when its account is deleted");
    if (IsReservedId(id))
        throw CAdminError("a built-in group cannot be deleted");
    m_db.ExecuteWith("DELETE FROM GROUPTABLE WHERE UID = ?", { id });
}

// Both names resolve before the check, so an unknown group or account throws first. A personal
// group takes no membership rows, because its only member is the account sharing its identifier.
void CSafeAdmin::AddMember(const std::string& group, const std::string& user)
{
    const std::string groupId = GroupId(group);
    const std::string userId = UserId(user);
    if (IsPersonalGroup(m_db, groupId))
        throw CAdminError("'" + group + "' is a personal group: it has no other members");
    InsertMembership(m_db, groupId, userId);
}

void CSafeAdmin::RemoveMember(const std::string& group, const std::string& user)
{
    const std::string groupId = GroupId(group);
    const std::string userId = UserId(user);
    // Equal identifiers mean the group is this account's personal group, which has no membership
    // row to remove.
    if (groupId == userId)
        throw CAdminError("an account always belongs to its personal group");
    // The affected-row count tells whether the membership existed; zero throws rather than passing
    // silently.
    if (m_db.ExecuteWith("DELETE FROM USERGROUPTABLE WHERE GROUPID = ? AND USERID = ?", { groupId, userId })
        == 0)
        throw CAdminError("'" + user + "' is not a member of '" + group + "'");
}

// ----- upgrades of safes made by earlier versions ----------------------------------------

int64_t CSafeAdmin::Upgrade()
{
    // Deletes, in one transaction, every membership row whose group identifier equals its user
    // identifier, and returns how many went; a second run finds none and returns 0.
    UseSafe();
    CTransaction transaction(m_db);
    // Earlier versions made each account a member of its own personal group.
    const int64_t removed = WithServerErrors("cannot remove the personal groups' membership rows", [&] {
        return int64_t(m_db.ExecuteUpdate(kDeletePersonalMemberships));
    });
    transaction.Commit();
    return removed;
}

// ----- policy and summaries --------------------------------------------------------------

void CSafeAdmin::SetPolicy(const CPasswordPolicy& policy)
{
    // Writes both rows in one transaction, so readers never see a new minimum alongside old flags.
    CheckPolicy(policy);
    UseSafe();
    CTransaction transaction(m_db);
    WritePolicy(m_db, policy);
    transaction.Commit();
}

// Reads each row's text with atoi, so '04' from PolicyTexts gives 4. The first row fills minLength
// and any later one fills charsetFlags. With no rows the defaults 4 and 0 stay, and a lone row of
// either name is read as the minimum.
CPasswordPolicy CSafeAdmin::LoadPolicy()
{
    UseSafe();
    // The clients' reading, quirks included: the first row is the minimum length.
    const auto values
        = m_db.QueryTexts("SELECT VALUE FROM DATABASEINFOTABLE WHERE NAME='PASSWDPOLICYMINLENGTH' "
                          "UNION SELECT VALUE FROM DATABASEINFOTABLE WHERE "
                          "NAME='PASSWDPOLICYCHARSETFLAG'");
    CPasswordPolicy policy;
    for (size_t i = 0; i < values.size(); ++i) {
        const int value = std::atoi(values[i].c_str());
        if (i == 0)
            policy.minLength = value;
        else
            policy.charsetFlags = value;
    }
    return policy;
}

// Every codec built here is keyed by this value, so names encoded under one master password decode
// only with it.
std::string CSafeAdmin::MasterPassword()
{
    UseSafe();
    return MasterPasswordRow::Read(m_db);
}

// Counts each table with its own query; personal groups are those whose UID matches an account.
// The policy is filled only when a PASSWDPOLICY row exists, so a safe without one shows no policy
// instead of LoadPolicy's defaults.
CSafeSummary CSafeAdmin::Summary()
{
    UseSafe();
    CSafeSummary summary;
    summary.types = m_db.QueryInt("SELECT COUNT(*) FROM TYPETABLE");
    summary.groups = m_db.QueryInt("SELECT COUNT(*) FROM GROUPTABLE");
    summary.personalGroups
        = m_db.QueryInt("SELECT COUNT(*) FROM GROUPTABLE G JOIN USERTABLE U ON G.UID = U.USERID");
    summary.records = m_db.QueryInt("SELECT COUNT(*) FROM RECORDTABLE");
    summary.users = m_db.QueryInt("SELECT COUNT(*) FROM USERTABLE");
    summary.customFields = m_db.QueryInt("SELECT COUNT(*) FROM CUSTOMTYPETABLE");
    summary.attachments = m_db.QueryInt("SELECT COUNT(*) FROM ATTACHMENTTABLE");
    summary.events = m_db.QueryInt("SELECT COUNT(*) FROM EVENTLOGGERTABLE");
    summary.hasMasterPassword
        = m_db.QueryInt("SELECT COUNT(*) FROM DATABASEINFOTABLE WHERE NAME='DBPASSWORD'") > 0;
    if (m_db.QueryInt("SELECT COUNT(*) FROM DATABASEINFOTABLE WHERE NAME LIKE 'PASSWDPOLICY%'") > 0)
        summary.policy = LoadPolicy();
    return summary;
}

// Loads every group's identifier and decoded name once. It then runs one query for accounts
// left-joined to their details, so accounts without details still appear, and one membership query
// per account. Results come ordered by account name.
std::vector<CUserInfo> CSafeAdmin::ListUsers()
{
    UseSafe();
    const CFieldCodec codec(MasterPassword());
    std::map<std::string, std::string> groupNames;
    WithServerErrors("cannot read the groups", [&] {
        auto rows = m_db.Query("SELECT UID, NAME FROM GROUPTABLE");
        while (rows->next())
            groupNames[ReadText(*rows, 1)] = codec.Decode(ReadBlob(*rows, 2));
    });
    std::vector<CUserInfo> users;
    const auto rows = m_db.QueryRows(
        "SELECT U.USERID, U.USERNAME, U.PLATFORMNAME, U.RECORDPERMISSION, U.TYPEPERMISSION, "
        "U.GROUPPERMISSION, "
        "U.DATAPERMISSION, U.CANCHANGEPASSWORD, U.ISACCOUNTDISABLED, I.FULL_NAME, I.DESCRIPTION, I.EMAIL, "
        "I.CONTACT_INFORMATION FROM USERTABLE U LEFT JOIN mysql.user_info I ON I.USER = U.USERNAME "
        "ORDER BY U.USERNAME",
        {});
    for (const auto& row : rows) {
        CUserInfo user;
        user.id = row[0];
        user.name = row[1];
        user.platformName = row[2];
        user.permissions = { std::atoi(row[3].c_str()), std::atoi(row[4].c_str()), std::atoi(row[5].c_str()),
                             std::atoi(row[6].c_str()) };
        // Each flag is true only for the text '1'.
        user.canChangePassword = row[7] == "1";
        user.disabled = row[8] == "1";
        user.builtin = IsReservedId(user.id);
        user.fullName = row[9];
        user.description = row[10];
        user.email = row[11];
        user.phone = row[12];
        // The personal group first; it has no membership row (older safes may still
        // hold one, which is not listed a second time).
        if (const auto personal = groupNames.find(user.id); personal != groupNames.end())
            user.groups.push_back(personal->second);
        // Skips rows whose group identifier equals the user's, so an old personal membership is
        // not listed twice. A membership in a group missing from the map shows the raw identifier.
        for (const auto& group :
             m_db.QueryTexts("SELECT GROUPID FROM USERGROUPTABLE WHERE USERID = " + m_db.Quote(user.id)
                             + " AND GROUPID <> USERID ORDER BY GROUPID")) {
            const auto found = groupNames.find(group);
            user.groups.push_back(found != groupNames.end() ? found->second : group);
        }
        users.push_back(std::move(user));
    }
    return users;
}

// Reads each group's decoded name, permissions, whether an account shares its identifier, and its
// record count in one query, then runs one members query per group.
std::vector<CGroupInfo> CSafeAdmin::ListGroups()
{
    UseSafe();
    const CFieldCodec codec(MasterPassword());
    std::vector<CGroupInfo> groups;
    WithServerErrors("cannot read the groups", [&] {
        auto rows
            = m_db.Query("SELECT G.UID, G.NAME, G.RECORDPERMISSION, G.GROUPPERMISSIONPREVAILS, "
                         "(SELECT COUNT(*) FROM USERTABLE U WHERE U.USERID = G.UID), "
                         "(SELECT COUNT(*) FROM RECORDTABLE R WHERE R.GROUPUID = G.UID) FROM GROUPTABLE G");
        while (rows->next()) {
            CGroupInfo group;
            group.id = ReadText(*rows, 1);
            group.name = codec.Decode(ReadBlob(*rows, 2));
            group.recordPermission = rows->getInt(3);
            group.permissionPrevails = rows->getBoolean(4);
            group.personal = rows->getInt64(5) > 0;
            group.records = rows->getInt64(6);
            groups.push_back(std::move(group));
        }
    });
    for (auto& group : groups) {
        // A personal group's member is its account, by identifier.
        const std::string id = m_db.Quote(group.id);
        // Selects each USERTABLE row at most once, whether it matches by identifier or through a
        // membership row, and orders the members by name.
        group.members = m_db.QueryTexts("SELECT USERNAME FROM USERTABLE WHERE USERID = " + id
                                        + " OR USERID IN (SELECT USERID FROM USERGROUPTABLE WHERE GROUPID = "
                                        + id + ") ORDER BY USERNAME");
    }
    // Shared groups sort before personal ones, since false orders before true, and each set is
    // ordered by decoded name.
    std::sort(groups.begin(), groups.end(), [](const CGroupInfo& a, const CGroupInfo& b) {
        return std::tie(a.personal, a.name) < std::tie(b.personal, b.name);
    });
    return groups;
}
