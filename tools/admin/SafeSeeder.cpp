/*
 * Writes test content into an existing safe, either a fixed demo set of groups, records and
 * optionally two accounts, or generated records spread over numbered bulk groups. Both paths build
 * CRecordRow values, take identifiers from a CIdSource and pass the rows to a CBulkWriter. The
 * writer packs them into multi-row INSERTs, encoding every text with the safe's CFieldCodec and
 * writing it as a hexadecimal literal. Group and record writes happen inside one CTransaction,
 * which is committed only after the writer's last Flush. Demo accounts are created before that
 * transaction and deleted again if any later step throws.
 */
#include "SafeSeeder.h"

#include "AdminConnection.h"
#include "BuiltinItems.h"
#include "FieldCodec.h"
#include "SafeAdmin.h"
#include "model/DateForms.h"
#include "security/PasswordGenerator.h"
#include "security/StoredForms.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <unordered_set>

namespace SafeSeeder {

namespace {

// Attachment keys: 16 characters of all four classes.
constexpr int kAttachmentKeyLength = 16;
constexpr unsigned kAttachmentKeyFlags = 15;
// Statements stay well below the server's packet limit.
constexpr size_t kStatementBytes = 1 << 20;

// fields[i] fills FIELDi+1 of RECORDTABLE, and customLabels fills FIELD1 to FIELD10 of
// CUSTOMTYPETABLE. customIcon, customMasks and customLabels are written only when custom is true,
// and an empty attachmentName means no attachment row.
struct CRecordRow
{
    std::string id, typeId, groupId;
    std::array<std::string, 10> fields;
    std::string note;
    bool custom = false;
    int customIcon = 31, customMasks = 0;
    std::array<std::string, 10> customLabels;
    std::string attachmentName, attachmentData;
};

// Identifiers are pasted between single quotes without escaping, so only exactly 16 upper-case
// hexadecimal digits pass. A text with lower-case letters fails, and so does one with 15 digits.
bool IsIdentifierText(const std::string& id)
{
    return id.size() == 16 && id.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// Collects rows into multi-row INSERT statements: records first, then the custom field
// layouts and attachments that refer to them. Texts travel as hexadecimal literals.
class CBulkWriter
{
public:
    CBulkWriter(CAdminConnection& db, const CFieldCodec& codec)
        : m_db(db)
        , m_codec(codec)
    {
    }

    // The identifiers are checked before anything is appended, so a rejected row leaves all three
    // buffers as they were.
    void Add(const CRecordRow& row)
    {
        if (!IsIdentifierText(row.id) || !IsIdentifierText(row.typeId) || !IsIdentifierText(row.groupId))
            throw CAdminError("internal error: a malformed identifier in seeded data");
        AppendRecord(row);
        if (row.custom)
            AppendCustomFields(row);
        if (!row.attachmentName.empty())
            AppendAttachment(row);
        // The limit counts the three buffers together and is tested after the row is added, so a
        // statement can go over kStatementBytes by up to one row. Flushing all three together
        // means no custom or attachment row is sent before its record.
        if (m_records.size() + m_custom.size() + m_attachments.size() > kStatementBytes)
            Flush();
    }

    // Records run first because CUSTOMTYPETABLE and ATTACHMENTTABLE rows reference RECORDTABLE
    // through foreign keys. An empty buffer is skipped. The caller must call Flush after the last
    // Add, or the remaining rows are never written.
    void Flush()
    {
        Run(m_records);
        Run(m_custom);
        Run(m_attachments);
    }

    // The counts include rows still in the buffers, so they match the database only after a Flush
    // has succeeded.
    CSeedResult Result() const { return m_result; }

private:
    std::string Text(std::string_view plain) const { return HexLiteral(m_codec.Encode(plain)); }

    // An empty buffer gets the INSERT head and each later row gets a separating comma, so after
    // Run clears a buffer the next row opens a new statement.
    void Start(std::string& statement, const char* table)
    {
        statement += statement.empty() ? std::string("INSERT INTO ") + table + " VALUES " : std::string(",");
    }

    // Values follow RECORDTABLE's column order: the three identifiers, FIELD1 to FIELD10, NOTE,
    // then HASATTACHMENT, HASCUSTOMFIELD and a VIEWCOUNT of 0. A row with a custom layout and no
    // attachment therefore ends in ",0,1,0)".
    void AppendRecord(const CRecordRow& row)
    {
        Start(m_records, "RECORDTABLE");
        m_records += "('" + row.id + "','" + row.typeId + "','" + row.groupId + "'";
        for (const auto& field : row.fields)
            m_records += "," + Text(field);
        m_records += "," + Text(row.note);
        m_records += row.attachmentName.empty() ? ",0" : ",1";
        m_records += row.custom ? ",1" : ",0";
        m_records += ",0)";
        ++m_result.records;
    }

    void AppendCustomFields(const CRecordRow& row)
    {
        Start(m_custom, "CUSTOMTYPETABLE");
        m_custom
            += "('" + row.id + "'," + std::to_string(row.customIcon) + "," + std::to_string(row.customMasks);
        for (const auto& label : row.customLabels)
            m_custom += "," + Text(label);
        m_custom += ")";
        ++m_result.customFields;
    }

    // Each attachment gets its own newly generated key. The key is stored encoded like any other
    // text in ENCRYPTIONKEY, and DATA holds the output of EncryptAttachment under that key.
    void AppendAttachment(const CRecordRow& row)
    {
        const std::string key = GeneratePassword(kAttachmentKeyLength, kAttachmentKeyFlags);
        Start(m_attachments, "ATTACHMENTTABLE");
        m_attachments += "('" + row.id + "'," + Text(row.attachmentName) + "," + Text(key) + ","
            + HexLiteral(EncryptAttachment(key, row.attachmentData)) + ")";
        ++m_result.attachments;
    }

    void Run(std::string& statement)
    {
        if (statement.empty())
            return;
        m_db.Execute(statement);
        statement.clear();
    }

    CAdminConnection& m_db;
    const CFieldCodec& m_codec;
    std::string m_records, m_custom, m_attachments;
    CSeedResult m_result;
};

// Identifiers of seeded items: random, never reserved, never repeated within a run, and
// never taken from the seed of the contents, so that a repeated run adds new records.
class CIdSource
{
public:
    CIdSource()
        : m_random((uint64_t(std::random_device {}()) << 32) | std::random_device {}())
    {
    }

    // Draws below 256 are discarded, and a value this object has already handed out is drawn
    // again. Any other value is printed as 16 zero-padded upper-case hex digits, so 0x1A2B becomes
    // "0000000000001A2B" and every result passes IsIdentifierText.
    std::string Next()
    {
        for (;;) {
            const uint64_t value = m_random();
            if ((value >> 8) == 0)
                continue;
            char text[17];
            std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
            if (m_used.insert(value).second)
                return text;
        }
    }

private:
    std::mt19937_64 m_random;
    std::unordered_set<uint64_t> m_used;
};

// Searches the built-in types by uid. A type id that is not among them falls back to DefaultLabel
// for the same position; the callers here pass index 0 to 9.
std::string TypeLabel(const char* typeId, int index)
{
    for (const auto& type : BuiltinItems::Types()) {
        if (type.uid == typeId)
            return type.labels[index];
    }
    return BuiltinItems::DefaultLabel(index);
}

// ----- demo data -------------------------------------------------------------------------

struct CDemoRecord
{
    const char* group; // a group name, or "alice"/"bob" for that account's personal group
    const char* typeId;
    std::array<const char*, 9> fields; // fields 1 to 9; field 10 is the date
    const char* note;
};

constexpr const char* kCard = "0000000000000010";
constexpr const char* kBank = "0000000000000011";
constexpr const char* kWeb = BuiltinItems::kWebLoginTypeUid;
constexpr const char* kMail = "0000000000000013";
constexpr const char* kServer = "0000000000000014";
constexpr const char* kLicense = "0000000000000015";
constexpr const char* kMembership = "0000000000000016";
constexpr const char* kIdentity = "0000000000000017";
constexpr const char* kWireless = "0000000000000018";

// The first demo account joins every group, and bobIsMember decides whether the second account
// joins this one. prevails is passed to AddGroup as given.
struct CDemoGroup
{
    const char* name;
    int recordPermission;
    bool prevails;
    bool bobIsMember;
};

const std::array<CDemoGroup, 5> kDemoGroups = { {
    { "Finance", 7, false, false },
    { "IT Operations", 7, false, true },
    { "Marketing", 7, true, true },
    { "Human Resources", 7, false, false },
    { "Development", 7, false, false },
} };

// Positions in this list matter because DecorateDemoRow picks rows by index, so inserting or
// moving an entry moves the custom layout and the attachment to another record. The entries for
// the personal groups come last.
const std::vector<CDemoRecord>& DemoRecords()
{
    static const std::vector<CDemoRecord> records = {
        { "Finance",
          kBank,
          { "Operating account", "0042 7781 5520", "Northbank Ltd.", "4821", "GB29 NWBK 6016 1331 9268 19",
            "NWBKGB2L", "City branch", "+44 20 7946 0000", "" },
          "Signatories: CFO and one director." },
        { "Finance",
          kBank,
          { "Payroll account", "0042 7781 6631", "Northbank Ltd.", "1907", "GB82 WEST 1234 5698 7654 32",
            "NWBKGB2L", "City branch", "+44 20 7946 0000", "" },
          "" },
        { "Finance",
          kCard,
          { "Company Visa", "4111 1111 1111 1111", "09/27", "737", "2580", "Brindle Corp.", "Northbank Ltd.",
            "+44 20 7946 0100", "" },
          "Limit 20,000. Report loss at once." },
        { "Finance",
          kCard,
          { "Travel card", "5555 5555 5555 4444", "03/26", "421", "9512", "Brindle Corp.", "Northbank Ltd.",
            "+44 20 7946 0100", "" },
          "" },
        { "Finance",
          kWeb,
          { "Online banking", "brindle-treasury", "T7#qLx9!mPz2", "https://bank.example.com/business",
            "treasury@brindle.example", "", "", "", "" },
          "Hardware token is in the safe of the finance office." },
        { "Finance",
          kWeb,
          { "Tax portal", "BRC-447120", "Qe4$Vn8&yR1w", "https://tax.example.gov/login",
            "finance@brindle.example", "", "", "", "" },
          "" },
        { "Finance",
          kLicense,
          { "Ledger Pro", "12.4", "LP12-9F3K-22QX-7HHD", "Brindle Corp.", "2024-01-15", "Ledgerworks", "", "",
            "" },
          "Five seats." },
        { "IT Operations",
          kServer,
          { "Mail gateway", "mx1.brindle.example", "postmaster", "r9!Kd2#Lw8sQ", "SSH", "22", "", "", "" },
          "Key-only login from the admin network." },
        { "IT Operations",
          kServer,
          { "Database primary", "db1.brindle.example", "dba", "Zp7@Hc3$Nf6t", "SSH", "2222", "", "", "" },
          "" },
        { "IT Operations",
          kServer,
          { "Backup NAS", "10.20.0.15", "backup", "Uw5&Je1!Bk4m", "HTTPS", "5001", "", "", "" },
          "Snapshots every night at 02:00." },
        { "IT Operations",
          kWeb,
          { "Domain registrar", "brindle-it", "Gy3#Rb6@Tq9v", "https://registrar.example.net/account",
            "it@brindle.example", "", "", "", "" },
          "brindle.example renews in March." },
        { "IT Operations",
          kWeb,
          { "Cloud console", "ops@brindle.example", "Mv8!Xs2%Ld5p", "https://console.cloud.example.com",
            "ops@brindle.example", "", "", "", "" },
          "" },
        { "IT Operations",
          kWireless,
          { "BRINDLE-STAFF", "WPA3 Personal", "sunny-orchard-harbour-42", "Head office", "", "", "", "", "" },
          "" },
        { "IT Operations",
          kWireless,
          { "BRINDLE-GUEST", "WPA2 Personal", "welcome-visitor-2024", "Reception", "", "", "", "", "" },
          "Changes every quarter." },
        { "IT Operations",
          kMail,
          { "Helpdesk mailbox", "helpdesk@brindle.example", "Fh2$Wn7#Cz4k", "imap.brindle.example",
            "smtp.brindle.example", "", "", "", "" },
          "" },
        { "IT Operations",
          kLicense,
          { "Office suite", "2024", "OFS-77AQ-P3MX-92LD", "Brindle Corp.", "2024-02-01", "Suiteware", "", "",
            "" },
          "120 seats, yearly." },
        { "Marketing",
          kWeb,
          { "Social media", "brindle_official", "Kp6&Dt1!Wr3z", "https://social.example.com/login",
            "marketing@brindle.example", "", "", "", "" },
          "Two-factor codes go to the marketing phone." },
        { "Marketing",
          kWeb,
          { "Newsletter service", "brindle-news", "Ha9#Lm4@Vx2e", "https://mailer.example.org/signin",
            "news@brindle.example", "", "", "", "" },
          "" },
        { "Marketing",
          kWeb,
          { "Stock photos", "design@brindle.example", "Nc5!Qw8$Jb1s", "https://photos.example.com/login",
            "design@brindle.example", "", "", "", "" },
          "" },
        { "Marketing",
          kMembership,
          { "Trade association", "M-20931", "Yt4%Pg7#Ek2r", "https://association.example.org", "2025-06-30",
            "", "", "", "" },
          "" },
        { "Marketing",
          kMail,
          { "Press mailbox", "press@brindle.example", "Bs3@Kv9!Um6x", "imap.brindle.example",
            "smtp.brindle.example", "", "", "", "" },
          "" },
        { "Human Resources",
          kWeb,
          { "Payroll service", "hr-admin", "Ej7$Zr2#Wq5n", "https://payroll.example.com",
            "hr@brindle.example", "", "", "", "" },
          "" },
        { "Human Resources",
          kWeb,
          { "Job board", "brindle-careers", "Lu1!Fx6@Sd8c", "https://jobs.example.net/employer",
            "careers@brindle.example", "", "", "", "" },
          "" },
        { "Human Resources",
          kMembership,
          { "Pension scheme", "PS-558120", "Rw2#Hn5$Ty9a", "https://pension.example.org", "2025-12-31", "",
            "", "", "" },
          "" },
        { "Development",
          kServer,
          { "Build server", "ci.brindle.example", "builder", "Cq8%Vm3!Pz6h", "SSH", "22", "", "", "" },
          "" },
        { "Development",
          kWeb,
          { "Source hosting", "brindle-dev", "Wx4@Gs7#Kn1f", "https://code.example.com/login",
            "dev@brindle.example", "", "", "", "" },
          "Organisation owner account; use personal accounts for daily work." },
        { "Development",
          kLicense,
          { "IDE Ultimate", "2024.1", "IDE-4K9Q-ZP2M-77XR", "Brindle Corp.", "2024-03-10", "Toolsmiths", "",
            "", "" },
          "" },
        { "alice",
          kIdentity,
          { "Passport", "P1234567", "Alice Example", "Passport Office", "2019-05-04", "2029-05-03", "", "",
            "" },
          "" },
        { "alice",
          kWeb,
          { "Personal webmail", "alice.example", "Jd6!Rc2$Mv9k", "https://mail.example.com",
            "alice@example.com", "", "", "", "" },
          "" },
        { "bob",
          kWeb,
          { "Conference site", "bob.builder", "Pq3#Ls8@Xe5w", "https://conference.example.org/login",
            "bob@brindle.example", "", "", "", "" },
          "" },
    };
    return records;
}

// Copies fields 1 to 9 from the template and puts the date in FIELD10; the row starts with no
// custom layout and no attachment.
CRecordRow MakeDemoRow(const CDemoRecord& record, const std::string& id, const std::string& groupId,
                       const std::string& date)
{
    CRecordRow row;
    row.id = id;
    row.typeId = record.typeId;
    row.groupId = groupId;
    for (int i = 0; i < 9; ++i)
        row.fields[i] = record.fields[i];
    row.fields[9] = date;
    row.note = record.note;
    return row;
}

// One record shows a layout of its own, another an attachment.
void DecorateDemoRow(CRecordRow& row, size_t index)
{
    // Index 7 is the first server record. Its layout copies the type's labels, renames the seventh
    // label and fills the matching field.
    if (index == 7) {
        row.custom = true;
        row.customIcon = 10;
        row.customMasks = 1 << 3;
        for (int i = 0; i < 10; ++i)
            row.customLabels[i] = TypeLabel(row.typeId.c_str(), i);
        row.customLabels[6] = "Recovery Codes";
        row.fields[6] = "4411-0923 7781-2290";
    }
    // Index 0 is the first bank record, which receives a small text attachment.
    if (index == 0) {
        row.attachmentName = "signatories.txt";
        row.attachmentData
            = "Operating account signatories\r\n- Chief Financial Officer\r\n- Managing Director\r\n";
    }
}

// Returns the names actually created, which is none when createAccounts is false. On return either
// both accounts exist or neither does: if the second AddUser throws, the first account is deleted
// before the error is rethrown.
std::vector<std::string> CreateDemoAccounts(CSafeAdmin& admin, const CDemoOptions& options)
{
    std::vector<std::string> created;
    if (!options.createAccounts)
        return created;
    CNewUser alice;
    alice.name = "alice";
    alice.password = options.alicePassword;
    alice.permissions = { 7, 7, 7, 63 };
    alice.fullName = "Alice Example";
    alice.description = "Office manager (every right)";
    alice.email = "alice@brindle.example";
    alice.phone = "+44 20 7946 0101";
    admin.AddUser(alice);
    created.push_back(alice.name);
    try {
        CNewUser bob;
        bob.name = "bob";
        bob.password = options.bobPassword;
        bob.permissions = { 2, 0, 0, 1 };
        bob.canChangePassword = true;
        bob.fullName = "Bob Example";
        bob.description = "Marketing assistant (read-mostly)";
        bob.email = "bob@brindle.example";
        bob.phone = "+44 20 7946 0102";
        admin.AddUser(bob);
        created.push_back(bob.name);
    } catch (...) {
        admin.DeleteUser(alice.name);
        throw;
    }
    return created;
}

} // namespace

// Formats as "YYYY-MM-DD HH:MM:SS +0000" with zero padding, so (1, 2, 3, 4, 5, 6) gives
// "0001-02-03 04:05:06 +0000".
std::string DatabaseDate(int year, int month, int day, int hour, int minute, int second)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d +0000", year, month, day, hour, minute,
                  second);
    return text;
}

std::string DatabaseDateNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    // gmtime_r gives UTC; tm_year counts from 1900 and tm_mon from 0, hence the adjustments below.
    gmtime_r(&now, &utc);
    return DatabaseDate(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

CSeedResult SeedDemo(CAdminConnection& connection, const CDemoOptions& options)
{
    CSafeAdmin admin(connection);
    connection.UseSafe();
    const CFieldCodec codec(admin.MasterPassword());
    // The check compares the encoded name, so it finds an earlier demo run only when encoding
    // "Finance" again yields the stored bytes.
    if (connection.QueryInt("SELECT COUNT(*) FROM GROUPTABLE WHERE NAME = "
                            + HexLiteral(codec.Encode("Finance")))
        > 0)
        throw CAdminError("the safe already holds the demo data (it has a group named 'Finance')");

    // Accounts are made before the transaction starts, so the catch block below, not the
    // transaction, is what removes them.
    const std::vector<std::string> accounts = CreateDemoAccounts(admin, options);
    try {
        CTransaction transaction(connection);
        std::map<std::string, std::string> groupIds;
        for (const auto& group : kDemoGroups) {
            groupIds[group.name] = admin.AddGroup(group.name, group.recordPermission, group.prevails);
            for (const auto& account : accounts) {
                // The first account joins every group and the second only groups whose bobIsMember
                // is set; if no accounts were created, the groups get no members.
                if (account == "alice" || group.bobIsMember)
                    admin.AddMember(group.name, account);
            }
        }
        // Personal records use the account's user id as GROUPUID. The id is keyed by account name
        // so the "alice" and "bob" entries of DemoRecords find it, and it must also pass
        // IsIdentifierText in Add.
        for (const auto& account : accounts)
            groupIds[account] = admin.UserId(account);

        CBulkWriter writer(connection, codec);
        CIdSource ids;
        const std::string date = DatabaseDateNow();
        const auto& records = DemoRecords();
        for (size_t i = 0; i < records.size(); ++i) {
            const auto group = groupIds.find(records[i].group);
            if (group == groupIds.end())
                continue; // a personal record of an account that was not created
            CRecordRow row = MakeDemoRow(records[i], ids.Next(), group->second, date);
            // The index is the position in the full list, so skipping personal records never
            // changes which row is decorated.
            DecorateDemoRow(row, i);
            writer.Add(row);
        }
        writer.Flush();
        // Commit comes after the final Flush, so groups and records are committed together only
        // once every statement has run.
        transaction.Commit();
        CSeedResult result = writer.Result();
        result.groups = static_cast<int64_t>(kDemoGroups.size());
        return result;
    } catch (...) {
        // Deletion errors are ignored so that every account still gets a deletion attempt and the
        // rethrow reports the original failure.
        for (const auto& account : accounts) {
            try {
                admin.DeleteUser(account);
            } catch (...) {
            }
        }
        throw;
    }
}

// ----- synthetic safes -------------------------------------------------------------------

namespace {

class CSyntheticRecords
{
public:
    // A seed of 0 draws a random one. Any other seed repeats the same contents, while identifiers
    // still come from the shared CIdSource and differ on each run.
    CSyntheticRecords(CIdSource& ids, uint64_t seed, std::vector<std::string> groupIds)
        : m_ids(ids)
        , m_random(seed != 0 ? seed : (uint64_t(std::random_device {}()) << 32) | std::random_device {}())
        , m_groupIds(std::move(groupIds))
    {
    }

    // Each call draws in a fixed order: word, password, site, date, note, layout, attachment.
    // Changing that order changes what a given seed produces.
    CRecordRow Make(int64_t index)
    {
        static const std::array<const char*, 9> kTypes
            = { kWeb, kWeb, kWeb, kCard, kBank, kMail, kServer, kLicense, BuiltinItems::kUnfiledTypeUid };
        static const std::array<const char*, 8> kWords
            = { "alpha", "harbour", "orchard", "summit", "lantern", "meadow", "copper", "falcon" };
        CRecordRow row;
        row.id = m_ids.Next();
        // The type cycles through nine entries, three of them web logins, so index 0 to 2 give web
        // records and index 3 gives a card.
        row.typeId = kTypes[index % kTypes.size()];
        // Groups are assigned round-robin; with 3 groups, index 4 goes to the group at position 1.
        row.groupId = m_groupIds[static_cast<size_t>(index) % m_groupIds.size()];
        const std::string number = std::to_string(index + 1);
        const char* word = kWords[Draw(kWords.size())];
        row.fields[0] = std::string("Account ") + number + " " + word;
        row.fields[1] = std::string("user") + number;
        row.fields[2] = RandomText(12);
        row.fields[3] = "https://site" + std::to_string(Draw(5000)) + ".example.com/login";
        row.fields[4] = std::string(word) + number + "@example.com";
        row.fields[9] = RandomDate();
        // About 3 in 10 records get a note, 5 in 100 a custom layout and 1 in 100 an attachment.
        if (Draw(10) < 3)
            row.note = "Synthetic note " + number + ": " + RandomText(20 + static_cast<int>(Draw(120)));
        if (Draw(100) < 5)
            MakeCustom(row);
        if (Draw(100) < 1) {
            row.attachmentName = "document-" + number + ".txt";
            row.attachmentData
                = "Attachment of record " + number + "\r\n" + RandomText(200 + static_cast<int>(Draw(1800)));
        }
        return row;
    }

private:
    // Returns a value from 0 to below - 1; below must not be 0.
    size_t Draw(size_t below) { return static_cast<size_t>(m_random() % below); }

    std::string RandomText(int length)
    {
        static constexpr char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!#$%&@";
        std::string text;
        for (int i = 0; i < length; ++i)
            text += kAlphabet[Draw(sizeof kAlphabet - 1)];
        return text;
    }

    std::string RandomDate()
    {
        // Days stop at 28, so every month and day drawn together form a valid date.
        return DatabaseDate(2021 + static_cast<int>(Draw(4)), 1 + static_cast<int>(Draw(12)),
                            1 + static_cast<int>(Draw(28)), static_cast<int>(Draw(24)),
                            static_cast<int>(Draw(60)), static_cast<int>(Draw(60)));
    }

    // The layout copies the type's labels and replaces the sixth, and the matching field gets a
    // value.
    void MakeCustom(CRecordRow& row)
    {
        row.custom = true;
        row.customIcon = static_cast<int>(Draw(64));
        row.customMasks = 1 << 2;
        for (int i = 0; i < 10; ++i)
            row.customLabels[i] = TypeLabel(row.typeId.c_str(), i);
        row.customLabels[5] = "Custom Label " + std::to_string(Draw(100));
        row.fields[5] = "custom value " + RandomText(8);
    }

    CIdSource& m_ids;
    std::mt19937_64 m_random;
    std::vector<std::string> m_groupIds;
};

// Looks up existing groups by encoded name and tries "(2)", "(3)" and so on until a name is free.
// Index 9 gives "Bulk 10" and index 99 gives "Bulk 100".
std::string SyntheticGroupName(CAdminConnection& db, const CFieldCodec& codec, int index)
{
    // "Bulk 01", or "Bulk 01 (2)" when an earlier run already used the name.
    const std::string base = "Bulk " + std::string(index < 9 ? "0" : "") + std::to_string(index + 1);
    for (int attempt = 1;; ++attempt) {
        const std::string name = attempt == 1 ? base : base + " (" + std::to_string(attempt) + ")";
        if (db.QueryInt("SELECT COUNT(*) FROM GROUPTABLE WHERE NAME = " + HexLiteral(codec.Encode(name)))
            == 0)
            return name;
    }
}

} // namespace

CSeedResult SeedSynthetic(CAdminConnection& connection, const CSyntheticOptions& options)
{
    if (options.records < 1 || options.records > kMaxSyntheticRecords)
        throw CAdminError("the number of records must be from 1 to 1000000");
    if (options.groups < 1 || options.groups > 100)
        throw CAdminError("the number of groups must be from 1 to 100");
    CSafeAdmin admin(connection);
    const CFieldCodec codec(admin.MasterPassword());
    std::vector<std::string> members = options.members;
    // When no members are given, every account that is not built-in joins every bulk group; if
    // there are no such accounts either, the groups have no members.
    if (members.empty()) {
        for (const auto& user : admin.ListUsers()) {
            if (!user.builtin)
                members.push_back(user.name);
        }
    }
    for (const auto& member : members)
        admin.UserId(member); // every member must exist before anything is written

    // Everything from here to Commit runs in one transaction. The membership check above runs
    // before it, so an unknown member fails with nothing written.
    CTransaction transaction(connection);
    std::vector<std::string> groupIds;
    for (int i = 0; i < options.groups; ++i) {
        const std::string name = SyntheticGroupName(connection, codec, i);
        groupIds.push_back(admin.AddGroup(name));
        for (const auto& member : members)
            admin.AddMember(name, member);
    }
    CIdSource ids;
    CSyntheticRecords generator(ids, options.seed, groupIds);
    CBulkWriter writer(connection, codec);
    for (int64_t i = 0; i < options.records; ++i)
        writer.Add(generator.Make(i));
    writer.Flush();
    transaction.Commit();
    CSeedResult result = writer.Result();
    result.groups = options.groups;
    return result;
}

} // namespace SafeSeeder
