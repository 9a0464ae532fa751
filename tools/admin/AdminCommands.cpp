/*
 * Implements the administration tool's command line as a table of commands, each with positional
 * argument words, options, help texts and a run function that takes a CContext. Run picks the
 * command word out of the arguments and answers help requests. Parse then checks the remaining
 * words against the command's options and the shared connection options and converts text to
 * Windows-1252, and ConnectionFrom builds CConnectionOptions from the parsed words. A run function
 * reaches the server through CContext::Db, which connects on first use, so checks made before that
 * call touch no server. Errors travel as exceptions that Run maps to exit codes and a single line
 * on the error stream.
 */
#include "AdminCommands.h"

#include "AdminConnection.h"
#include "MasterPassword.h"
#include "SafeAdmin.h"
#include "SafeSeeder.h"
#include "model/Cp1252.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace AdminCommands {

namespace {

// The safe keeps Windows-1252 bytes; the command line and the terminal speak UTF-8.
std::optional<std::string> Utf8ToCp1252(const std::string& utf8)
{
    // Gives no value when some character has no Windows-1252 form; callers turn that into a usage
    // error.
    return ToCp1252(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string Cp1252ToUtf8(std::string_view cp1252)
{
    // Used for names, errors and texts from the safe before they reach the terminal.
    return FromCp1252(cp1252).toUtf8().toStdString();
}

// Marks a wrong command line, which Run reports with the usage exit code rather than as a failure.
class CUsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct COption
{
    std::string name; // without the leading dashes
    std::string value; // the value's placeholder; empty for a switch
    std::string help;
    // Allows the option more than once; Parse keeps every value in order.
    bool repeatable = false;
};

// The result of Parse: the positionals in order, each option's values and the switches given.
struct CParsed
{
    std::vector<std::string> positionals;
    std::map<std::string, std::vector<std::string>> values;
    std::set<std::string> switches;

    // Returns the last value given; Parse refuses a second value for a non-repeatable option, so
    // for those options this is the only value.
    std::optional<std::string> Value(const std::string& name) const
    {
        const auto found = values.find(name);
        if (found == values.end())
            return std::nullopt;
        return found->second.back();
    }
    std::vector<std::string> All(const std::string& name) const
    {
        // Every value in command-line order, or an empty list when the option was absent.
        const auto found = values.find(name);
        return found == values.end() ? std::vector<std::string>() : found->second;
    }
    bool Has(const std::string& name) const { return switches.count(name) > 0; }
};

struct CContext;

struct CCommand
{
    std::string name;
    std::string arguments; // e.g. "NAME"; one word per positional argument
    std::string summary;
    std::string details;
    std::vector<COption> options;
    std::function<int(CContext&)> run;

    // Counts the words of arguments: "GROUP USER" has one blank and gives 2, and an empty string
    // gives 0. Parse demands exactly this many positionals.
    size_t PositionalCount() const
    {
        if (arguments.empty())
            return 0;
        return static_cast<size_t>(std::count(arguments.begin(), arguments.end(), ' ') + 1);
    }
};

// Everything a run function needs: the parsed command line, the connection settings, the output
// stream and the connection, which it owns once opened.
struct CContext
{
    CParsed parsed;
    CConnectionOptions connection;
    std::ostream& out;
    std::unique_ptr<CAdminConnection> db;

    // Connects on the first call and reuses that connection afterwards; a command that stops
    // before calling this never contacts the server.
    CAdminConnection& Db()
    {
        if (!db)
            db = CAdminConnection::Open(connection);
        return *db;
    }
    // at() throws for a missing index, but Parse has already matched the positional count to the
    // command's arguments.
    const std::string& Arg(size_t index) const { return parsed.positionals.at(index); }
};

// ----- values ----------------------------------------------------------------------------

const std::vector<COption>& ConnectionOptions()
{
    // Built once on first use, so DefaultServerSocket is asked only then. Parse accepts these
    // options for every command, and Run also accepts them before the command word.
    static const std::vector<COption> options = {
        { "host", "HOST", "connect over TCP to HOST (default: the local safe server's socket)" },
        { "port", "PORT", "TCP port of --host (default 3306)" },
        { "socket", "PATH", "connect through this socket (default: " + DefaultServerSocket() + ")" },
        { "user", "NAME", "administrator account (default root)" },
        { "password", "PW", "its password (default: $TESSARIN_ADMIN_PASSWORD, else none)" },
    };
    return options;
}

int ParseNumber(const std::string& option, const std::string& text, long long low, long long high)
{
    // A 0x or 0X prefix with at least one digit after it selects hexadecimal; "0x" alone is read
    // as decimal and refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Only digits pass, so signs, blanks and trailing text are refused; at most 12 digits keeps
    // stoll within long long in either base.
    const bool valid = !digits.empty()
        && digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos
        && digits.size() <= 12;
    // Example: "0x1F" gives 31 and "012" gives 12; with the range 0 to 7, "7" passes and "8"
    // throws.
    const long long value = valid ? std::stoll(digits, nullptr, hex ? 16 : 10) : -1;
    if (!valid || value < low || value > high)
        throw CUsageError("--" + option + " needs a number from " + std::to_string(low) + " to "
                          + std::to_string(high) + ", not '" + text + "'");
    return static_cast<int>(value);
}

// An absent option gives no value, so the caller's default stands; a present one must parse, or
// the command stops with a usage error.
std::optional<int> NumberOption(const CParsed& parsed, const std::string& name, long long low, long long high)
{
    const auto text = parsed.Value(name);
    if (!text)
        return std::nullopt;
    return ParseNumber(name, *text, low, high);
}

bool YesNo(const std::string& option, const std::string& text)
{
    // Accepts yes, 1 or true and no, 0 or false exactly as written; anything else, including other
    // letter case, is a usage error.
    if (text == "yes" || text == "1" || text == "true")
        return true;
    if (text == "no" || text == "0" || text == "false")
        return false;
    throw CUsageError("--" + option + " needs yes or no, not '" + text + "'");
}

// "-" reads the secret from a line of standard input, so that it stays off the process list.
std::string Secret(const std::string& value)
{
    // Any other value is the secret itself, which Parse has already converted.
    if (value != "-")
        return value;
    std::string line;
    // End of input before a line counts as a failure, not as a usage error.
    if (!std::getline(std::cin, line))
        throw CAdminError("standard input ended before the password was read");
    // A trailing carriage return from a CRLF line ending is dropped so that it does not become
    // part of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The line arrives as UTF-8 and, unlike command-line values, has not been through Parse's
    // conversion.
    const auto converted = Utf8ToCp1252(line);
    if (!converted)
        throw CUsageError(
            "the password read from standard input holds a character that Windows-1252 cannot hold");
    return *converted;
}

// A password for a new account, from the system's random source.
std::string FreshAccountPassword(const CPasswordPolicy& policy)
{
    // The alphabet leaves out l, I, O, 0 and 1.
    static constexpr char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device source;
    // At least 16 characters, or more when the policy demands it: a minimum length of 20 gives 20.
    const int length = std::max(16, policy.minLength);
    // Draws again until PolicyRefusal has no objection, for instance when the policy needs a digit
    // and a draw holds none.
    for (;;) {
        std::string password;
        for (int i = 0; i < length; ++i)
            password += kAlphabet[source() % (sizeof kAlphabet - 1)];
        if (!PolicyRefusal(policy, password))
            return password;
    }
}

std::string Shown(std::string_view cp1252)
{
    return Cp1252ToUtf8(cp1252);
}

std::string PolicyText(const CPasswordPolicy& policy)
{
    // Only bits 1 and 4 of charsetFlags are described; length 8 with flags 5 reads "minimum length
    // 8, needs a letter, needs a digit".
    std::string text = "minimum length " + std::to_string(policy.minLength);
    if (policy.charsetFlags & 1)
        text += ", needs a letter";
    if (policy.charsetFlags & 4)
        text += ", needs a digit";
    return text;
}

std::string PermissionText(const CPermissions& permissions)
{
    // The four permission words as plain numbers, with the bit meanings listed by
    // PermissionOptions.
    return "record " + std::to_string(permissions.record) + ", type " + std::to_string(permissions.type)
        + ", group " + std::to_string(permissions.group) + ", data " + std::to_string(permissions.data);
}

// ----- commands --------------------------------------------------------------------------

std::vector<COption> PermissionOptions()
{
    // Returned by value so that add-user and set-permissions can each extend their own copy.
    return {
        { "record", "N", "record permission: 1 add, 2 edit, 4 delete (sum them)" },
        { "type", "N", "type permission: 1 add, 2 edit, 4 delete" },
        { "group", "N", "group permission: 1 add, 2 edit, 4 delete" },
        { "data", "N", "data permission: 1 print, 2 dedupe, 4 import, 8 export, 16 backup, 32 restore" },
    };
}

int RunInit(CContext& context)
{
    CInitOptions options;
    if (const auto master = context.parsed.Value("master-password"))
        options.masterPassword = Secret(*master);
    const auto minLength = NumberOption(context.parsed, "min-length", 0, 79);
    const auto flags = NumberOption(context.parsed, "charset-flags", 0, 7);
    // A policy is set only when either option is given, and the missing half takes a default:
    // --charset-flags 4 alone gives minimum length 4 and flags 4.
    if (minLength || flags)
        options.policy = CPasswordPolicy { minLength.value_or(4), flags.value_or(0) };
    CSafeAdmin(context.Db()).Init(options);
    context.out << "created the safe TESSARINDB"
                << (options.masterPassword.empty() ? " without a master password" : " with a master password")
                << "\n";
    return kSuccess;
}

int RunDropSafe(CContext& context)
{
    // Checked before any connection is made.
    if (!context.parsed.Has("yes"))
        throw CUsageError("drop-safe deletes the whole safe and its accounts; add --yes to confirm");
    CSafeAdmin(context.Db()).DropSafe();
    context.out << "dropped the safe TESSARINDB and its accounts\n";
    return kSuccess;
}

int RunUpgrade(CContext& context)
{
    // Upgrade returns how many membership rows it removed, and that number is printed.
    const int64_t removed = CSafeAdmin(context.Db()).Upgrade();
    context.out << "upgraded the safe TESSARINDB: removed " << removed
                << " membership row(s) of accounts in their own personal group\n";
    return kSuccess;
}

int RunAddUser(CContext& context)
{
    // Everything on the command line is checked before the server is asked anything.
    CNewUser user;
    user.name = context.Arg(0);
    const auto password = context.parsed.Value("account-password");
    if (password)
        user.password = Secret(*password);
    // value_or keeps CNewUser's own default for each permission word not given.
    user.permissions.record = NumberOption(context.parsed, "record", 0, 7).value_or(user.permissions.record);
    user.permissions.type = NumberOption(context.parsed, "type", 0, 7).value_or(user.permissions.type);
    user.permissions.group = NumberOption(context.parsed, "group", 0, 7).value_or(user.permissions.group);
    user.permissions.data = NumberOption(context.parsed, "data", 0, 63).value_or(user.permissions.data);
    // Accounts may change their password unless --no-change-password is given.
    user.canChangePassword = !context.parsed.Has("no-change-password");
    user.clientHost = context.parsed.Value("client-host").value_or("%");
    user.fullName = context.parsed.Value("full-name").value_or("");
    user.description = context.parsed.Value("description").value_or("");
    user.email = context.parsed.Value("email").value_or("");
    user.phone = context.parsed.Value("phone").value_or("");
    // Every --member-of value in order; without any, the list is empty.
    user.groups = context.parsed.All("member-of");

    CSafeAdmin admin(context.Db());
    // A random password needs the safe's policy, so it is made only once the connection is open.
    if (!password)
        user.password = FreshAccountPassword(admin.LoadPolicy());
    const std::string id = admin.AddUser(user);
    context.out << "added account " << Shown(user.name) << " (" << id << "; "
                << PermissionText(user.permissions) << ")\n";
    // Only a generated password is printed, since the operator has no other way to learn it.
    if (!password)
        context.out << "password: " << Shown(user.password) << "\n";
    return kSuccess;
}

int RunSetPassword(CContext& context)
{
    CSafeAdmin admin(context.Db());
    const auto value = context.parsed.Value("account-password");
    // Without --account-password a random password is made under the stored policy, and it is
    // printed below.
    const std::string password = value ? Secret(*value) : FreshAccountPassword(admin.LoadPolicy());
    admin.SetUserPassword(context.Arg(0), password);
    context.out << "changed the password of " << Shown(context.Arg(0)) << "\n";
    if (!value)
        context.out << "password: " << Shown(password) << "\n";
    return kSuccess;
}

int RunSetPermissions(CContext& context)
{
    CPermissionChange change;
    change.record = NumberOption(context.parsed, "record", 0, 7);
    change.type = NumberOption(context.parsed, "type", 0, 7);
    change.group = NumberOption(context.parsed, "group", 0, 7);
    change.data = NumberOption(context.parsed, "data", 0, 63);
    if (const auto text = context.parsed.Value("can-change-password"))
        change.canChangePassword = YesNo("can-change-password", *text);
    // Each field stays unset when its option is absent, so only the given words change; an empty
    // change is refused before connecting.
    if (!change.record && !change.type && !change.group && !change.data && !change.canChangePassword)
        throw CUsageError("set-permissions needs at least one of --record, --type, --group, --data, "
                          "--can-change-password");
    CSafeAdmin(context.Db()).SetPermissions(context.Arg(0), change);
    context.out << "changed the permissions of " << Shown(context.Arg(0)) << "\n";
    return kSuccess;
}

int RunSetDisabled(CContext& context, bool disabled)
{
    CSafeAdmin(context.Db()).SetDisabled(context.Arg(0), disabled);
    context.out << (disabled ? "disabled " : "enabled ") << Shown(context.Arg(0)) << "\n";
    return kSuccess;
}

int RunDeleteUser(CContext& context)
{
    CSafeAdmin(context.Db()).DeleteUser(context.Arg(0));
    context.out << "deleted account " << Shown(context.Arg(0)) << " and its personal group\n";
    return kSuccess;
}

int RunListUsers(CContext& context)
{
    // Built-in and disabled accounts are marked; details and groups follow on indented lines.
    for (const auto& user : CSafeAdmin(context.Db()).ListUsers()) {
        context.out << Shown(user.name) << "  " << user.id << (user.builtin ? "  built-in" : "")
                    << (user.disabled ? "  DISABLED" : "") << "\n    " << PermissionText(user.permissions)
                    << (user.canChangePassword ? "" : ", cannot change password") << "\n";
        if (!user.fullName.empty() || !user.email.empty())
            context.out << "    " << Shown(user.fullName)
                        << (user.email.empty() ? "" : " <" + Shown(user.email) + ">") << "\n";
        std::string groups;
        for (const auto& group : user.groups)
            groups += (groups.empty() ? "" : ", ") + Shown(group);
        context.out << "    groups: " << (groups.empty() ? "none" : groups) << "\n";
    }
    return kSuccess;
}

int RunAddGroup(CContext& context)
{
    // Without --record-permission the group gets 7, the sum of add, edit and delete.
    const int permission = NumberOption(context.parsed, "record-permission", 0, 7).value_or(7);
    CSafeAdmin admin(context.Db());
    const std::string id = admin.AddGroup(context.Arg(0), permission, context.parsed.Has("prevails"));
    // Members are added one at a time, in command-line order, after the group exists.
    for (const auto& member : context.parsed.All("member"))
        admin.AddMember(context.Arg(0), member);
    context.out << "added group " << Shown(context.Arg(0)) << " (" << id << ")\n";
    return kSuccess;
}

int RunDeleteGroup(CContext& context)
{
    CSafeAdmin(context.Db()).DeleteGroup(context.Arg(0));
    context.out << "deleted group " << Shown(context.Arg(0)) << " and its records\n";
    return kSuccess;
}

int RunListGroups(CContext& context)
{
    for (const auto& group : CSafeAdmin(context.Db()).ListGroups()) {
        std::string members;
        for (const auto& member : group.members)
            members += (members.empty() ? "" : ", ") + Shown(member);
        context.out << Shown(group.name) << "  " << group.id << (group.personal ? "  personal" : "")
                    << "\n    " << group.records << " records, record permission " << group.recordPermission
                    << (group.permissionPrevails ? " (prevails)" : "")
                    << "\n    members: " << (members.empty() ? "none" : members) << "\n";
    }
    return kSuccess;
}

// Arg(0) is the group and Arg(1) the account, following "GROUP USER".
int RunMembership(CContext& context, bool add)
{
    CSafeAdmin admin(context.Db());
    if (add)
        admin.AddMember(context.Arg(0), context.Arg(1));
    else
        admin.RemoveMember(context.Arg(0), context.Arg(1));
    context.out << (add ? "added " : "removed ") << Shown(context.Arg(1)) << (add ? " to " : " from ")
                << Shown(context.Arg(0)) << "\n";
    return kSuccess;
}

int RunSetPolicy(CContext& context)
{
    const auto minLength = NumberOption(context.parsed, "min-length", 0, 79);
    const auto flags = NumberOption(context.parsed, "charset-flags", 0, 7);
    // At least one of the two is needed; because the stored policy is loaded first, the one not
    // given keeps its stored value.
    if (!minLength && !flags)
        throw CUsageError("set-policy needs --min-length or --charset-flags");
    CSafeAdmin admin(context.Db());
    CPasswordPolicy policy = admin.LoadPolicy();
    policy.minLength = minLength.value_or(policy.minLength);
    policy.charsetFlags = flags.value_or(policy.charsetFlags);
    admin.SetPolicy(policy);
    context.out << "password policy: " << PolicyText(policy) << "\n";
    return kSuccess;
}

int RunSetMasterPassword(CContext& context)
{
    const auto oldValue = context.parsed.Value("old");
    const auto newValue = context.parsed.Value("new");
    // Both must be given; "" means no password and - reads a line.
    if (!oldValue || !newValue)
        throw CUsageError(
            "set-master-password needs --old and --new (\"\" for none, - to read a line of input)");
    // The old secret is read before the new one, so when both are - the first input line is the
    // old password and the second the new.
    const std::string oldPassword = Secret(*oldValue);
    const std::string newPassword = Secret(*newValue);
    const auto started = std::chrono::steady_clock::now();
    // Change runs even when the two passwords are equal; only the message below differs.
    const CReencryptResult result = MasterPassword::Change(context.Db(), oldPassword, newPassword);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    if (oldPassword == newPassword) {
        context.out << "the master password is unchanged\n";
        return kSuccess;
    }
    context.out << (newPassword.empty() ? "removed the master password" : "changed the master password")
                << "; stored " << result.values << " texts of " << result.rows << " rows again in "
                << std::fixed << std::setprecision(1) << took.count() << " s\n";
    return kSuccess;
}

int RunSeed(CContext& context)
{
    const auto started = std::chrono::steady_clock::now();
    CSeedResult result;
    // --records chooses synthetic data; without it the demo data is seeded and the synthetic
    // options are ignored.
    if (const auto records = NumberOption(context.parsed, "records", 1, SafeSeeder::kMaxSyntheticRecords)) {
        CSyntheticOptions options;
        options.records = *records;
        options.groups = NumberOption(context.parsed, "groups", 1, 100).value_or(options.groups);
        options.members = context.parsed.All("member");
        // Without --seed the seed is 0.
        options.seed = static_cast<uint64_t>(NumberOption(context.parsed, "seed", 0, 2147483647).value_or(0));
        result = SafeSeeder::SeedSynthetic(context.Db(), options);
    } else {
        CDemoOptions options;
        options.createAccounts = !context.parsed.Has("no-accounts");
        if (const auto password = context.parsed.Value("alice-password"))
            options.alicePassword = Secret(*password);
        if (const auto password = context.parsed.Value("bob-password"))
            options.bobPassword = Secret(*password);
        result = SafeSeeder::SeedDemo(context.Db(), options);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    context.out << "seeded " << result.records << " records in " << result.groups << " groups ("
                << result.customFields << " with their own field layout, " << result.attachments
                << " with an attachment) in " << std::fixed << std::setprecision(1) << took.count() << " s\n";
    return kSuccess;
}

int RunSummary(CContext& context)
{
    CSafeAdmin admin(context.Db());
    // A missing safe is no error here: it is reported on the normal output with the exit code
    // kNoSafe.
    if (!admin.SafeExists()) {
        context.out << "no safe on this server (schema TESSARINDB does not exist)\n";
        return kNoSafe;
    }
    const CSafeSummary summary = admin.Summary();
    std::string accounts;
    // Only accounts that are not built-in are named, and disabled ones are marked.
    for (const auto& user : admin.ListUsers()) {
        if (!user.builtin)
            accounts
                += (accounts.empty() ? "" : ", ") + Shown(user.name) + (user.disabled ? " (disabled)" : "");
    }
    // The group count leaves out personal groups, which are given separately.
    context.out << "safe TESSARINDB\n"
                << "  master password: "
                << (summary.hasMasterPassword ? "set" : "none (texts are stored in clear)")
                << "\n  password policy: "
                << (summary.policy ? PolicyText(*summary.policy) : "none (clients require 4 characters)")
                << "\n  types: " << summary.types << "\n  groups: " << summary.groups - summary.personalGroups
                << " (and " << summary.personalGroups << " personal)"
                << "\n  records: " << summary.records << " (" << summary.customFields
                << " with their own field layout, " << summary.attachments << " with an attachment)"
                << "\n  accounts: " << summary.users
                << (accounts.empty() ? "" : " (" + accounts + ", and the built-in one)")
                << "\n  audit entries: " << summary.events << "\n";
    return kSuccess;
}

const std::vector<CCommand>& Commands()
{
    // Built once, and its order is the order of the general help. Each entry holds the name, the
    // positional argument words, the summary, the detailed help (when empty, the summary is shown
    // instead), the options and the run function.
    static const std::vector<CCommand> commands = {
        { "init",
          "",
          "create the safe (schema TESSARINDB) with its built-in types and account",
          "Creates schema TESSARINDB with every table, mysql.user_info when missing, the built-in types\n"
          "(\"Unfiled\" and the common record types, \"Web Login\" among them) and the built-in account.\n"
          "Refuses a server whose lower_case_table_names is not 1 and a server that already holds a safe.",
          { { "master-password", "PW",
              "the safe's master password (default: none, texts stored in clear; - reads a line)" },
            { "min-length", "N", "password policy: minimum length of account passwords (0-79)" },
            { "charset-flags", "F", "password policy: 1 needs a letter, 4 needs a digit (sum them)" } },
          RunInit },
        { "upgrade",
          "",
          "bring a safe made by an earlier version of this tool up to date",
          "Removes the membership rows that made each account a member of its own personal group:\n"
          "clients reach the personal group through the account's identifier, and listed it twice.\n"
          "Running it again changes nothing.",
          {},
          RunUpgrade },
        { "drop-safe",
          "",
          "delete the safe and the server accounts of its users",
          "Drops schema TESSARINDB with everything in it and the server accounts listed in its user table\n"
          "(never root nor the account running this tool).",
          { { "yes", "", "confirm" } },
          RunDropSafe },
        { "add-user", "NAME", "add an account that signs in from the client",
          "Adds the server account NAME@'%' with the rights a client needs (SELECT, INSERT, UPDATE, DELETE\n"
          "on TESSARINDB, SELECT on mysql.user_info), the safe's account row, its preferences, its account\n"
          "details and its personal group \"Personal-NAME\". Without --account-password a random password "
          "is\n"
          "made and printed. Names have at most 15 characters.",
          [] {
              // The add-user options are built in an immediately invoked lambda: the account
              // password first, then the permission options, then the account details and
              // memberships.
              std::vector<COption> options = {
                  { "account-password", "PW", "the account's password (- reads a line of input)" },
              };
              for (const auto& option : PermissionOptions())
                  options.push_back(option);
              options.insert(options.end(),
                             {
                                 { "no-change-password", "", "the user may not change the password" },
                                 { "client-host", "HOST",
                                   "host the client connects from (default %; clients can change their "
                                   "password only with %)" },
                                 { "full-name", "TEXT", "account details: full name" },
                                 { "description", "TEXT", "account details: description" },
                                 { "email", "TEXT", "account details: e-mail address" },
                                 { "phone", "TEXT", "account details: phone" },
                                 { "member-of", "GROUP", "join this group too", true },
                             });
              return options;
          }(),
          RunAddUser },
        { "set-password",
          "NAME",
          "set an account's password (server and safe)",
          "",
          { { "account-password", "PW",
              "the new password (- reads a line; default: a random one, printed)" } },
          RunSetPassword },
        { "set-permissions", "NAME", "change an account's permission words",
          "Changes the given permission words of account NAME; the others stay. A signed-in user gets\n"
          "the change at the next reload.",
          [] {
              // set-permissions takes the permission options plus --can-change-password.
              auto options = PermissionOptions();
              options.push_back(
                  { "can-change-password", "yes|no", "whether the user may change the password" });
              return options;
          }(),
          RunSetPermissions },
        { "disable-user",
          "NAME",
          "disable an account (clients refuse to sign it in)",
          "",
          {},
          [](CContext& context) { return RunSetDisabled(context, true); } },
        { "enable-user",
          "NAME",
          "enable a disabled account",
          "",
          {},
          [](CContext& context) { return RunSetDisabled(context, false); } },
        { "delete-user",
          "NAME",
          "delete an account, its personal group and that group's records",
          "",
          {},
          RunDeleteUser },
        { "list-users", "", "list the accounts of the safe", "", {}, RunListUsers },
        { "add-group",
          "NAME",
          "add a group",
          "Adds a group. Its record permission applies to its members instead of their own when\n"
          "--prevails is given.",
          { { "record-permission", "N",
              "the group's record permission: 1 add, 2 edit, 4 delete (default 7)" },
            { "prevails", "", "the group's record permission takes precedence over its members' own" },
            { "member", "NAME", "add this account as a member", true } },
          RunAddGroup },
        { "delete-group", "NAME", "delete a group and its records", "", {}, RunDeleteGroup },
        { "list-groups", "", "list the groups of the safe", "", {}, RunListGroups },
        { "add-member",
          "GROUP USER",
          "add an account to a group",
          "",
          {},
          [](CContext& context) { return RunMembership(context, true); } },
        { "remove-member",
          "GROUP USER",
          "remove an account from a group",
          "",
          {},
          [](CContext& context) { return RunMembership(context, false); } },
        { "set-policy",
          "",
          "set the password policy of the accounts",
          "Sets the policy clients apply when a user changes the password (and this tool when it sets one).",
          { { "min-length", "N", "minimum length (0-79; 0: none)" },
            { "charset-flags", "F", "1 needs a letter, 4 needs a digit (sum them)" } },
          RunSetPolicy },
        { "set-master-password",
          "",
          "set, change or remove the master password",
          "Verifies the old master password, refuses while any account of the safe is signed in (a running\n"
          "client keeps the old key), and stores every text of the safe again under the new password, in "
          "one\n"
          "transaction with the safe's tables locked. Use \"\" for no password.",
          { { "old", "PW", "the present master password (\"\" when there is none; - reads a line)" },
            { "new", "PW",
              "the new master password, at most 39 characters (\"\" removes it; - reads a line)" } },
          RunSetMasterPassword },
        { "seed",
          "",
          "add demo data, or a large synthetic safe for benchmarks",
          "Without --records: the demo groups and records and the accounts alice (every right) and bob\n"
          "(read-mostly). With --records N: N synthetic records (up to 1,000,000) in new groups, about 5 %\n"
          "with their own field layout and 1 % with an attachment, in one transaction.",
          { { "records", "N", "synthetic records to add" },
            { "groups", "N", "synthetic groups to spread them over (default 8)" },
            { "member", "NAME", "synthetic groups: this account joins them (default: every account)", true },
            { "seed", "N", "synthetic data: random seed, for repeatable runs" },
            { "no-accounts", "", "demo data: do not create alice and bob" },
            { "alice-password", "PW", "demo data: alice's password" },
            { "bob-password", "PW", "demo data: bob's password" } },
          RunSeed },
        { "summary", "", "show what the safe holds (exit code 3 when there is no safe)", "", {}, RunSummary },
    };
    return commands;
}

// ----- parsing and help ------------------------------------------------------------------

void PrintOptions(std::ostream& out, const std::vector<COption>& options)
{
    for (const auto& option : options) {
        std::string head = "  --" + option.name + (option.value.empty() ? "" : " " + option.value);
        // Pads the option head to 30 columns so the help texts line up; a longer head pushes its
        // text to the right.
        out << std::left << std::setw(30) << head << " " << option.help
            << (option.repeatable ? " (repeatable)" : "") << "\n";
    }
}

void PrintGeneralHelp(std::ostream& out)
{
    out << "Usage: tessarin-admin [connection options] COMMAND [arguments] [options]\n\n"
           "Creates and looks after a Tessarin Enterprise safe on its database server.\n\nCommands:\n";
    // Command names are padded to 21 columns.
    for (const auto& command : Commands())
        out << "  " << std::left << std::setw(21) << command.name << command.summary << "\n";
    out << "\nConnection options (every command):\n";
    PrintOptions(out, ConnectionOptions());
    out << "\nRun 'tessarin-admin COMMAND --help' for the options of a command.\n"
           "Exit codes: 0 done, 1 failed (the reason on standard error), 2 wrong command line, 3 no safe.\n";
}

void PrintCommandHelp(std::ostream& out, const CCommand& command)
{
    out << "Usage: tessarin-admin " << command.name
        << (command.arguments.empty() ? "" : " " + command.arguments)
        << (command.options.empty() ? "" : " [options]") << "\n\n"
        << (command.details.empty() ? command.summary : command.details) << "\n";
    // The Options section appears only for commands that have options.
    if (!command.options.empty()) {
        out << "\nOptions:\n";
        PrintOptions(out, command.options);
    }
    out << "\nConnection options:\n";
    PrintOptions(out, ConnectionOptions());
}

const COption* FindOption(const std::vector<COption>& options, const std::string& name)
{
    // Linear search by exact name; the first match wins.
    for (const auto& option : options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

std::string ToSafeText(const std::string& what, const std::string& utf8)
{
    const auto converted = Utf8ToCp1252(utf8);
    if (!converted)
        throw CUsageError(what + " holds a character that Windows-1252 cannot hold");
    return *converted;
}

// Splits the words after the command into positionals, options with values and switches.
CParsed Parse(const CCommand& command, const std::vector<std::string>& words)
{
    CParsed parsed;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A word counts as an option only when it starts with "--" and has a name after it, so
        // "-", "--" and single-dash words become positionals.
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
            parsed.positionals.push_back(ToSafeText("an argument", word));
            continue;
        }
        const size_t equals = word.find('=');
        // The name ends at the first =: "--member=ann" gives the name member and the value ann.
        const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        // The command's own options are searched before the connection options, so a command
        // option would shadow a connection option of the same name.
        const COption* option = FindOption(command.options, name);
        if (!option)
            option = FindOption(ConnectionOptions(), name);
        if (!option)
            throw CUsageError("unknown option --" + name + " for " + command.name);
        // An option without a value placeholder is a switch and takes no =value.
        if (option->value.empty()) {
            if (equals != std::string::npos)
                throw CUsageError("--" + name + " takes no value");
            parsed.switches.insert(name);
            continue;
        }
        // The value is the text after = or else the next word, which is taken whatever it looks
        // like.
        std::string value;
        if (equals != std::string::npos)
            value = word.substr(equals + 1);
        else if (i + 1 < words.size())
            value = words[++i];
        else
            throw CUsageError("--" + name + " needs a value (" + option->value + ")");
        auto& slot = parsed.values[name];
        // A second value is refused unless the option is repeatable.
        if (!slot.empty() && !option->repeatable)
            throw CUsageError("--" + name + " is given twice");
        // The socket path keeps its command-line bytes; every other value is converted to
        // Windows-1252 or refused.
        slot.push_back(name == "socket" ? value : ToSafeText("--" + name, value));
    }
    // Example for add-user: "ann --member-of ops --member-of=dev" gives one positional, ann, and
    // the member-of values ops and dev.
    if (parsed.positionals.size() != command.PositionalCount())
        throw CUsageError(command.name + " takes "
                          + (command.arguments.empty() ? std::string("no arguments") : command.arguments)
                          + "; see tessarin-admin " + command.name + " --help");
    return parsed;
}

CConnectionOptions ConnectionFrom(const CParsed& parsed)
{
    CConnectionOptions options;
    // Missing options leave the host and socket empty and make root the user.
    options.host = parsed.Value("host").value_or("");
    if (const auto port = parsed.Value("port"))
        options.port = static_cast<unsigned>(ParseNumber("port", *port, 1, 65535));
    options.socket = parsed.Value("socket").value_or("");
    options.user = parsed.Value("user").value_or("root");
    // --password takes precedence over TESSARIN_ADMIN_PASSWORD; the variable's value is converted
    // like an option value, but only --password can be - to read a line.
    if (const auto password = parsed.Value("password")) {
        options.password = Secret(*password);
    } else if (const char* fromEnvironment = std::getenv("TESSARIN_ADMIN_PASSWORD")) {
        options.password = ToSafeText("TESSARIN_ADMIN_PASSWORD", fromEnvironment);
    }
    // Host and socket are two ways to reach the server, so giving both is refused.
    if (!options.host.empty() && !options.socket.empty())
        throw CUsageError("give --host or --socket, not both");
    return options;
}

bool WantsHelp(const std::vector<std::string>& words)
{
    // --help or -h anywhere among the words asks for help.
    return std::any_of(words.begin(), words.end(),
                       [](const std::string& word) { return word == "--help" || word == "-h"; });
}

// Error texts may span several lines; Run prints them as one.
std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

const CCommand* FindCommand(const std::string& name)
{
    for (const auto& command : Commands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

} // namespace

std::vector<std::string> CommandNames()
{
    std::vector<std::string> names;
    for (const auto& command : Commands())
        names.push_back(command.name);
    return names;
}

int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // The command is the first word that is neither an option nor an option's value.
    std::vector<std::string> words;
    // Words before the command that start with -- are kept for Parse; a connection option also
    // takes the next word along, so "--user admin list-users" does not mistake admin for the
    // command.
    const CCommand* command = nullptr;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (!command && word.compare(0, 2, "--") == 0) {
            words.push_back(word);
            const std::string name = word.substr(2);
            // Only the bare --name form takes the next word; "--host=x" looks up the name
            // "host=x", finds nothing and stays a single word.
            if (FindOption(ConnectionOptions(), name) && i + 1 < arguments.size())
                words.push_back(arguments[++i]);
            continue;
        }
        // -h is never taken as the command; it stays in words and leads to the general help.
        if (!command && word != "-h") {
            // "help X" looks up X; any other word is looked up itself.
            command = FindCommand(word == "help" && i + 1 < arguments.size() ? arguments[i + 1] : word);
            // "help" without a known command after it prints the general help.
            if (!command && word == "help") {
                PrintGeneralHelp(out);
                return kSuccess;
            }
            if (!command) {
                err << "tessarin-admin: unknown command '" << word << "'; see tessarin-admin --help\n";
                return kUsage;
            }
            // For "help X" the words after X are not examined.
            if (word == "help") {
                PrintCommandHelp(out, *command);
                return kSuccess;
            }
            continue;
        }
        words.push_back(word);
    }
    // Without a command the general help goes to the output stream when asked for, otherwise to
    // the error stream with the usage code.
    if (!command) {
        PrintGeneralHelp(WantsHelp(words) ? out : err);
        return WantsHelp(words) ? kSuccess : kUsage;
    }
    if (WantsHelp(words)) {
        PrintCommandHelp(out, *command);
        return kSuccess;
    }
    try {
        // Parse and ConnectionFrom run inside the try, so their usage errors are reported just
        // like the command's own.
        CContext context { Parse(*command, words), {}, out, nullptr };
        context.connection = ConnectionFrom(context.parsed);
        return command->run(context);
    } catch (const CUsageError& error) {
        err << "tessarin-admin " << command->name << ": " << error.what() << "\n";
        return kUsage;
    } catch (const CAdminError& error) {
        // Admin errors are converted from Windows-1252 and folded onto one line.
        err << "tessarin-admin " << command->name << ": " << OneLine(Cp1252ToUtf8(error.what())) << "\n";
        return kFailure;
    } catch (const sql::SQLException& error) {
        err << "tessarin-admin " << command->name << ": "
            << Cp1252ToUtf8(ServerErrorText("server error", error)) << "\n";
        return kFailure;
    } catch (const std::exception& error) {
        err << "tessarin-admin " << command->name << ": " << error.what() << "\n";
        return kFailure;
    }
}

} // namespace AdminCommands
