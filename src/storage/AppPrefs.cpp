/*
 * Reads and writes the per-user preference row of APPPREFTABLE, including its font columns, and
 * the column layout in COLUMNINFOTABLE, and finds the application's local folders. The
 * kAppPrefColumns entries drive the preference values. readStored and bindValue convert between a
 * column's kind and PrefValue, valueOfNumber turns numeric defaults into values, and applyRule
 * clamps numbers afterwards. CAppPrefs reads and writes straight against the database,
 * substituting defaults when no row is read. CAppPrefMgr, one shared instance, caches the cached
 * columns, the layout and the password policy, refreshing them together in LoadPreferences and
 * writing through in its setters.
 */
#include "storage/AppPrefs.h"

#include "model/Cp1252.h"
#include "model/User.h"
#include "storage/DBConnector.h"
#include "storage/SqlSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cppconn/connection.h>
#include <cppconn/prepared_statement.h>
#include <cppconn/resultset.h>
#include <cppconn/statement.h>
#include <cstdlib>
#include <limits>
#include <optional>
#include <type_traits>

namespace {

// The user identifier is formatted into the statement text, so callers first pass it through
// IsSafeIdentifierText.
constexpr const char* kRowSql = "SELECT * FROM APPPREFTABLE WHERE USERID='%s'";
// The first %s is the column name from the column table; the value itself is bound as parameter 1.
constexpr const char* kSetterSql = "UPDATE IGNORE APPPREFTABLE SET %s = ? WHERE USERID = '%s'";
// Three setters were written without the blank after '=' and with two before WHERE.
constexpr const char* kTightSetterSql = "UPDATE IGNORE APPPREFTABLE SET %s =?  WHERE USERID = '%s'";
constexpr const char* kSetFontSql
    = "UPDATE IGNORE APPPREFTABLE SET FONTHEIGHT = ?,FONTWIDTH = ?,FONTESCAPEMENT = ?,FONTORIENTATION = "
      "?,FONTWEIGHT = ?,FONTITALIC = ?,FONTUNDERLINE = ?,FONTSTRIKEOUT = ?,FONTCHARSET = ?,FONTOUTPRECISION "
      "= "
      "?,FONTCLIPPRECISION = ?,FONTQUALITY = ?,FONTPITCHANDFAMILY = ?,FONTNAME = ? WHERE USERID = '%s'";
constexpr const char* kColumnsSql = "SELECT * FROM COLUMNINFOTABLE WHERE USERID = '%s' AND TYPEID = '%s'";
// Sixteen parameters: user id, type text, then the 14 layout entries.
constexpr const char* kSetColumnsSql
    = "REPLACE INTO COLUMNINFOTABLE VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The one TYPEID under which the layout is both read and written.
constexpr const char* kAllTypesText = "000000000000FFFF";
// Entry e is stored in result column e + 2, that is columns 3 to 16.
constexpr int kStoredLayoutEntries = 14;

// A null user or an identifier that fails the check means no query is run.
bool isUsable(const CUserItem* user)
{
    return user && IsSafeIdentifierText(user->GetUserId());
}

// --- reading ---

// What the row query gave: the value read from the first row, nothing without
// a user or a row; failed when there was a user whose row could not be read.
template<typename T> struct PrefRowRead
{
    // Empty both when there is no user and when the query found no row.
    std::optional<T> value;
    // Set only when a user was given but the query could not run. An unusable identifier also
    // counts as failed; a missing row does not.
    bool failed = false;
};

// Runs the row query for the user and hands its first row to read.
template<typename Read>
auto readPrefRow(const CUserItem* user, Read&& read)
    -> PrefRowRead<std::invoke_result_t<Read, sql::ResultSet&>>
{
    PrefRowRead<std::invoke_result_t<Read, sql::ResultSet&>> result;
    bool ok = false;
    if (isUsable(user)) {
        ok = RunGuarded([&] {
            auto connection = CDBConnector::GetInstance()->GetConnection();
            if (!connection)
                return false;
            std::unique_ptr<sql::Statement> statement(connection->createStatement());
            std::unique_ptr<sql::ResultSet> rows(
                statement->executeQuery(FormatSql(kRowSql, user->GetUserId().c_str())));
            if (rows->next())
                result.value = read(*rows);
            return true;
        });
    }
    // With no user, ok stays false but failed stays false as well.
    result.failed = user && !ok;
    return result;
}

// Big-endian: the low 8 bits of value go into the last byte, so 1 gives all zero bytes except a
// final 0x01.
CUID uidFromInteger(uint64_t value)
{
    CUID::Bytes bytes {};
    for (std::size_t i = CUID::Size; i-- > 0; value >>= 8)
        bytes[i] = static_cast<uint8_t>(value & 0xFF);
    return CUID(bytes);
}

// A number of the table (a default) as a value of the column's kind.
PrefValue valueOfNumber(const PrefColumn& column, int64_t number)
{
    switch (column.kind) {
    case PrefKind::Identifier:
        return uidFromInteger(static_cast<uint64_t>(number));
    case PrefKind::Text:
    case PrefKind::Blob:
        return std::string();
    case PrefKind::Int:
    case PrefKind::Bigint:
        return static_cast<int32_t>(number);
    case PrefKind::Flag:
        return number != 0;
    case PrefKind::Timer:
        return ClipboardTimer { false, static_cast<int32_t>(number) };
    }
    return {};
}

// A stored value of 0 or less means disabled, and the minutes are then set to 1. For example, 15
// gives {true, 15} and 0 gives {false, 1}.
ClipboardTimer timerOf(int32_t stored)
{
    return stored > 0 ? ClipboardTimer { true, stored } : ClipboardTimer { false, 1 };
}

// A disabled timer is stored as 0, so its minutes are not kept.
int32_t storedFormOf(const ClipboardTimer& timer)
{
    return timer.enabled ? timer.minutes : 0;
}

// The one way a column is read, shared by the single getters and the load.
PrefValue readStored(sql::ResultSet& row, const PrefColumn& column)
{
    const auto number = static_cast<uint32_t>(column.number);
    switch (column.kind) {
    case PrefKind::Identifier:
        return CUID::FromString(ReadText(row, column.number));
    case PrefKind::Text:
        return ReadText(row, column.number);
    case PrefKind::Blob:
        return ReadBlob(row, column.number, column.limit);
    case PrefKind::Int:
        return static_cast<int32_t>(row.getInt(number));
    case PrefKind::Bigint:
        // BIGINT columns hold 32-bit values written sign-extended: keep the low 32 bits.
        return static_cast<int32_t>(static_cast<uint32_t>(row.getInt64(number)));
    case PrefKind::Flag:
        return row.getBoolean(number);
    case PrefKind::Timer:
        return timerOf(row.getInt(number));
    }
    return {};
}

// The column's rule on a value read or defaulted; sleepCap is the maximum the
// sleep minutes are held to.
PrefValue applyRule(const PrefColumn& column, PrefValue value, int32_t sleepCap)
{
    // Only int32_t values take a rule; every other kind is returned unchanged.
    int32_t* number = std::get_if<int32_t>(&value);
    if (!number)
        return value;
    switch (column.rule) {
    case PrefRule::AsStored:
        break;
    case PrefRule::AtLeastMinimumPaneWidth:
        *number = std::max(*number, CAppPrefs::kMinimumDetailPaneWidth);
        break;
    case PrefRule::NotNegative:
        *number = std::max(*number, 0);
        break;
    // Example: with a cap of 30, a stored 45 becomes 30 while 20 stays 20.
    case PrefRule::CappedBySleepMaximum:
        *number = std::min(*number, sleepCap);
        break;
    }
    return value;
}

// The cap comes from the manager's cache, not from the row being read.
int32_t cachedMaxSleepMinutes()
{
    return CAppPrefMgr::GetInstance()->GetMaxSleepMinutes();
}

using PrefValues = std::array<PrefValue, kAppPrefColumns.size()>;

// Indexes by the numeric value of pref; the array has one slot per entry of kAppPrefColumns.
PrefValue& at(PrefValues& values, AppPref pref)
{
    return values[static_cast<std::size_t>(pref)];
}

// Every cached value of the row, or of the defaults when there is no row or
// it cannot be read; the sleep minutes capped by the row's own maximum, so
// the cache never holds a delay above it. False when the read failed.
bool readCachedValues(const CUserItem* user, PrefValues& values)
{
    // One query reads all cached columns of the first row; columns that are not cached keep what
    // values already held.
    auto row = readPrefRow(user, [](sql::ResultSet& row) {
        PrefValues read;
        for (const PrefColumn& column : kAppPrefColumns) {
            if (column.IsCached())
                at(read, column.pref) = readStored(row, column);
        }
        return read;
    });
    // With no row, or a failed read, every cached value takes its default for the with-user or
    // no-user case.
    for (const PrefColumn& column : kAppPrefColumns) {
        if (column.IsCached())
            at(values, column.pref) = row.value ? std::move(at(*row.value, column.pref))
                                                : CAppPrefs::DefaultOf(column.pref, user != nullptr);
    }
    // The cap is taken after defaults are filled in and before any rule runs. For example, a row
    // maximum of 20 holds stored sleep minutes of 45 to 20.
    const int32_t sleepCap = std::get<int32_t>(at(values, AppPref::MaxSleepMinutes));
    for (const PrefColumn& column : kAppPrefColumns) {
        if (column.IsCached())
            at(values, column.pref) = applyRule(column, at(values, column.pref), sleepCap);
    }
    return !row.failed;
}

// The font's columns of a SELECT * row.
namespace FontColumn {
// One-based result-set indices from Height at 10 to Name at 23, following the column order of
// SELECT *.
enum : int
{
    Height = 10,
    Width,
    Escapement,
    Orientation,
    Weight,
    Italic,
    Underline,
    StrikeOut,
    CharSet,
    OutPrecision,
    ClipPrecision,
    Quality,
    PitchAndFamily,
    Name,
};
} // namespace FontColumn

int32_t intColumn(sql::ResultSet& row, int column)
{
    return row.getInt(static_cast<uint32_t>(column));
}

bool boolColumn(sql::ResultSet& row, int column)
{
    return row.getBoolean(static_cast<uint32_t>(column));
}

LogFont readFont(sql::ResultSet& row)
{
    LogFont font;
    font.height = intColumn(row, FontColumn::Height); // points, converted by the caller
    font.width = intColumn(row, FontColumn::Width);
    font.escapement = intColumn(row, FontColumn::Escapement);
    font.orientation = intColumn(row, FontColumn::Orientation);
    font.weight = intColumn(row, FontColumn::Weight);
    font.italic = boolColumn(row, FontColumn::Italic);
    font.underline = boolColumn(row, FontColumn::Underline);
    font.strikeOut = boolColumn(row, FontColumn::StrikeOut);
    font.charSet = static_cast<uint8_t>(intColumn(row, FontColumn::CharSet));
    font.outPrecision = static_cast<uint8_t>(intColumn(row, FontColumn::OutPrecision));
    font.clipPrecision = static_cast<uint8_t>(intColumn(row, FontColumn::ClipPrecision));
    font.quality = static_cast<uint8_t>(intColumn(row, FontColumn::Quality));
    font.pitchAndFamily = static_cast<uint8_t>(intColumn(row, FontColumn::PitchAndFamily));
    font.faceName = ReadText(row, FontColumn::Name);
    return font;
}

// Every matching row is read, and a later row overwrites the entries of an earlier one. layout
// changes only when the whole read succeeds.
bool readColumns(const CUserItem* user, CShowColumns& layout)
{
    if (!isUsable(user))
        return false;
    CShowColumns read;
    const bool ok = RunGuarded([&] {
        auto connection = CDBConnector::GetInstance()->GetConnection();
        if (!connection)
            return false;
        std::unique_ptr<sql::Statement> statement(connection->createStatement());
        std::unique_ptr<sql::ResultSet> rows(
            statement->executeQuery(FormatSql(kColumnsSql, user->GetUserId().c_str(), kAllTypesText)));
        while (rows->next()) {
            for (int entry = 1; entry <= kStoredLayoutEntries; ++entry) {
                // The low 16 bits hold the width and the high bits the visibility. For example,
                // 65656 gives width 120, visible.
                const auto value = static_cast<uint32_t>(rows->getInt64(static_cast<uint32_t>(entry + 2)));
                read.SetWidth(entry, static_cast<int>(value & 0xFFFF)); // never below 24
                read.SetVisible(entry, (value >> 16) == 1);
            }
        }
        return true;
    });
    if (ok)
        layout = read;
    return ok;
}

// --- writing ---

// Prepares the statement for the user, lets bind fill its parameters and runs it.
template<typename Bind> WriteResult writePref(std::string_view column, const std::string& sql, Bind&& bind)
{
    // RunUnreported runs the statement, and Report then handles the outcome. The result carries
    // the column name on success as well as on failure.
    const SqlOutcome outcome = RunUnreported([&] {
        auto connection = CDBConnector::GetInstance()->GetConnection();
        if (!connection)
            return false;
        std::unique_ptr<sql::PreparedStatement> statement(connection->prepareStatement(sql));
        // Lives to the end of the lambda, past executeUpdate.
        BlobBinder blobs;
        bind(*statement, blobs);
        statement->executeUpdate();
        return true;
    });
    outcome.Report();
    WriteResult result = outcome ? WriteResult() : WriteResult::Failed(outcome.sqlCode);
    result.column = column;
    return result;
}

// No user: nothing to write for; an identifier that is not identifier text
// never goes into a statement.
WriteResult checkUser(const CUserItem* user, std::string_view column)
{
    // A missing user is refused before the identifier check, each with its own status.
    if (!user)
        return WriteResult::Refused(WriteStatus::NoItem, column);
    if (!IsSafeIdentifierText(user->GetUserId()))
        return WriteResult::Refused(WriteStatus::BadIdentifier, column);
    return {};
}

WriteResult tooLong(std::string_view column, std::size_t length, std::size_t limit)
{
    return WriteResult::TooLong(column, "the preference " + std::string(column), length, limit);
}

// Why the value cannot be stored in the column, found before any statement
// runs: a column this client never writes or a value of another type, or a
// text too long.
WriteResult refusalOf(const PrefColumn& column, const PrefValue& value)
{
    // A value's type is checked by comparing its variant index with that of the column's own
    // default. A flag column given an int32_t, for instance, is refused with NoItem.
    if (!column.IsWritten() || value.index() != valueOfNumber(column, 0).index())
        return WriteResult::Refused(WriteStatus::NoItem, column.name);
    if (const auto* text = std::get_if<std::string>(&value); text && text->size() > column.limit)
        return tooLong(column.name, text->size(), column.limit);
    return {};
}

// Parameter 1 is always the value, because the user identifier is already part of the statement
// text.
void bindValue(sql::PreparedStatement& s, BlobBinder& blobs, const PrefColumn& column, const PrefValue& value)
{
    switch (column.kind) {
    case PrefKind::Identifier:
        s.setString(1, std::get<CUID>(value).ToString());
        break;
    case PrefKind::Text:
        s.setString(1, std::get<std::string>(value));
        break;
    case PrefKind::Blob:
        blobs.Bind(s, 1, std::get<std::string>(value));
        break;
    case PrefKind::Int:
        s.setInt(1, std::get<int32_t>(value));
        break;
    case PrefKind::Bigint:
        // Sign-extended to 64 bits, so -1 is stored as -1; readStored keeps only the low 32 bits
        // back.
        s.setInt64(1, static_cast<int64_t>(std::get<int32_t>(value)));
        break;
    case PrefKind::Flag:
        s.setBoolean(1, std::get<bool>(value));
        break;
    case PrefKind::Timer:
        s.setInt(1, storedFormOf(std::get<ClipboardTimer>(value)));
        break;
    }
}

// --- local folders ---

// Creates a missing folder for the user alone; an existing one is left as it is.
bool ensureFolder(const QString& path)
{
    // mkdir is not recursive, so the parent must exist. The new folder gets owner-only read, write
    // and search permissions.
    const QDir dir(path);
    if (dir.exists())
        return true;
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Falls back to the home folder when the platform reports no documents location.
QString documentsFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return documents;
}

// Returns an empty string when the application folder or the subfolder cannot be had.
QString subfolderOfApp(const QString& name)
{
    const QString app = CAppPrefMgr::GetAppFolder();
    if (app.isEmpty())
        return {};
    const QString path = app + QLatin1Char('/') + name;
    return ensureFolder(path) ? path : QString();
}

} // namespace

// --- MulDiv ---

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    // Rounds half away from zero in 64-bit arithmetic. MulDiv(11, 96, 72) is 1056 / 72 = 14.67,
    // and (1056 + 36) / 72 gives 15; MulDiv(-11, 96, 72) gives -15. A zero divisor or a result
    // beyond int32_t gives -1.
    if (c == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t divisor = c;
    const bool negative = (product < 0) != (divisor < 0);
    const int64_t magnitude = (std::abs(product) + std::abs(divisor) / 2) / std::abs(divisor);
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>(result);
}

// --- CAppPrefs ---

PrefValue CAppPrefs::DefaultOf(AppPref pref, bool hasUser)
{
    // hasUser picks the fallback column default; without a user the no-user default applies.
    const PrefColumn& column = PrefColumnOf(pref);
    return valueOfNumber(column, hasUser ? column.fallback : column.withoutUser);
}

// The values the manager's cache holds before any preferences are loaded.
PrefValue CAppPrefs::CacheStartOf(AppPref pref)
{
    const PrefColumn& column = PrefColumnOf(pref);
    return valueOfNumber(column, column.cacheStart);
}

// Each call runs the full row query. A missing row or a failed read gives the default, and the
// rule is applied in both cases.
PrefValue CAppPrefs::Get(const CUserItem* user, AppPref pref)
{
    const PrefColumn& column = PrefColumnOf(pref);
    std::optional<PrefValue> stored
        = readPrefRow(user, [&](sql::ResultSet& row) { return readStored(row, column); }).value;
    // The cap is fetched only for the rule that uses it; otherwise 0 is passed and never read.
    const int32_t sleepCap = column.rule == PrefRule::CappedBySleepMaximum ? cachedMaxSleepMinutes() : 0;
    return applyRule(column, stored ? std::move(*stored) : DefaultOf(pref, user != nullptr), sleepCap);
}

WriteResult CAppPrefs::Set(const CUserItem* user, AppPref pref, const PrefValue& value)
{
    const PrefColumn& column = PrefColumnOf(pref);
    // Value checks come before the user check, so a bad value is reported even without a user.
    if (WriteResult refusal = refusalOf(column, value); !refusal)
        return refusal;
    if (WriteResult refusal = checkUser(user, column.name); !refusal)
        return refusal;
    const std::string name(column.name);
    const char* format = column.tightSetter ? kTightSetterSql : kSetterSql;
    return writePref(
        column.name, FormatSql(format, name.c_str(), user->GetUserId().c_str()),
        [&](sql::PreparedStatement& s, BlobBinder& blobs) { bindValue(s, blobs, column, value); });
}

// A negative height asks for character height; 96 dpi is assumed when none is given. Example: 12
// points at 96 dpi gives -MulDiv(12, 96, 72) = -16.
int32_t CAppPrefs::PointsToLogicalHeight(int32_t points, int logicalDpiY)
{
    return -MulDiv(points, logicalDpiY > 0 ? logicalDpiY : 96, 72);
}

// Example at 96 dpi: -16 gives 12 points, a positive 19 with 3 of leading gives 16 and then 12
// points, and 0 gives 0.
int32_t CAppPrefs::LogicalHeightToPoints(int32_t height, int logicalDpiY, int32_t internalLeading)
{
    const int32_t dpi = logicalDpiY > 0 ? logicalDpiY : 96;
    if (height < 0)
        return MulDiv(-height, 72, dpi);
    // A positive height is the cell height: the character height leaves out the leading.
    if (height > 0)
        return MulDiv(std::max(height - internalLeading, 0), 72, dpi);
    return 0;
}

// With no row, or a failed read, it returns false and leaves font as the caller passed it.
bool CAppPrefs::GetFont(const CUserItem* user, const FontScreen& screen, LogFont& font)
{
    const std::optional<LogFont> stored = readPrefRow(user, readFont).value;
    if (!stored)
        return false;
    const std::string callersFace = font.faceName;
    font = *stored;
    font.height = PointsToLogicalHeight(stored->height, screen.logicalDpiY);
    const bool installed
        = !stored->faceName.empty() && screen.isFaceInstalled && screen.isFaceInstalled(stored->faceName);
    // The caller's face is kept when the stored face is empty, no installed-face check is given,
    // or the check says the face is not installed.
    font.faceName = installed ? stored->faceName : callersFace;
    return true;
}

WriteResult CAppPrefs::SetFont(const CUserItem* user, const FontScreen& screen, const LogFont& font,
                               int32_t internalLeading)
{
    // The face name length is checked before the user, and every result of this method is labelled
    // FONTHEIGHT.
    if (font.faceName.size() > AppPrefLimit::FontName)
        return tooLong("FONTNAME", font.faceName.size(), AppPrefLimit::FontName);
    if (WriteResult refusal = checkUser(user, "FONTHEIGHT"); !refusal)
        return refusal;
    const int32_t points = LogicalHeightToPoints(font.height, screen.logicalDpiY, internalLeading);
    return writePref("FONTHEIGHT", FormatSql(kSetFontSql, user->GetUserId().c_str()),
                     [&](sql::PreparedStatement& s, BlobBinder&) {
                         // The parameter order follows kSetFontSql; the height is stored in
                         // points.
                         s.setInt(1, points);
                         s.setInt(2, font.width);
                         s.setInt(3, font.escapement);
                         s.setInt(4, font.orientation);
                         s.setInt(5, font.weight);
                         s.setBoolean(6, font.italic);
                         s.setBoolean(7, font.underline);
                         s.setBoolean(8, font.strikeOut);
                         s.setInt(9, font.charSet);
                         s.setInt(10, font.outPrecision);
                         s.setInt(11, font.clipPrecision);
                         s.setInt(12, font.quality);
                         s.setInt(13, font.pitchAndFamily);
                         s.setString(14, font.faceName);
                     });
}

// A failed read returns the default layout.
CShowColumns CAppPrefs::GetColumns(const CUserItem* user)
{
    CShowColumns layout;
    readColumns(user, layout);
    return layout;
}

WriteResult CAppPrefs::SetColumns(const CUserItem* user, const CShowColumns& layout)
{
    constexpr std::string_view column = "COLUMNINFOTABLE";
    if (WriteResult refusal = checkUser(user, column); !refusal)
        return refusal;
    return writePref(column, kSetColumnsSql, [&](sql::PreparedStatement& s, BlobBinder&) {
        s.setString(1, user->GetUserId());
        s.setString(2, kAllTypesText);
        for (int entry = 1; entry <= kStoredLayoutEntries; ++entry) {
            const CShowColumn& shown = layout.At(entry);
            // Visibility is added as 65536, bit 16, above the width. For example, width 120
            // visible gives 65656, which readColumns splits back.
            const int64_t value = (shown.visible ? 65536 : 0) + shown.width;
            s.setInt64(static_cast<unsigned>(entry + 2), value);
        }
    });
}

// --- CAppPrefMgr ---

std::shared_ptr<CAppPrefMgr> CAppPrefMgr::GetInstance()
{
    // Created on first call through a function-local static and kept until the program ends.
    static std::shared_ptr<CAppPrefMgr> instance(new CAppPrefMgr());
    return instance;
}

CAppPrefMgr::CAppPrefMgr()
{
    ResetCache();
}

bool CAppPrefMgr::LoadPreferences(const CUserItem* user)
{
    // Each value that cannot be read takes its default, so a failed read never
    // leaves the session with the cache's start values (auto-lock off, tips
    // hidden) or with what an earlier user had.
    PrefValues values = m_values;
    const bool rowRead = readCachedValues(user, values);
    CShowColumns columns;
    // With no user there is no layout to read, so the default layout counts as read.
    const bool layoutRead = !user || readColumns(user, columns);
    const std::optional<CPwdPolicy> policy = LoadPasswordPolicy();
    const bool policyRead = policy.has_value();
    m_policy = policy.value_or(CPwdPolicy()); // the built-in policy when unreadable
    // Cache fields are replaced only after all three reads, so the cache never mixes one load with
    // another. The result is true only when all three reads succeeded.
    m_values = std::move(values);
    m_columns = columns;
    return rowRead && layoutRead && policyRead;
}

void CAppPrefMgr::ResetCache()
{
    for (const PrefColumn& column : kAppPrefColumns)
        at(m_values, column.pref) = CAppPrefs::CacheStartOf(column.pref);
    m_columns = CShowColumns();
    m_policy = CPwdPolicy();
}

WriteResult CAppPrefMgr::Set(const CUserItem* user, AppPref pref, const PrefValue& value)
{
    const PrefColumn& column = PrefColumnOf(pref);
    // Only cached columns go through the manager; other columns are refused with NoItem.
    if (!column.IsCached())
        return WriteResult::Refused(WriteStatus::NoItem, column.name);
    // A value the column cannot take is refused before the cache changes.
    if (WriteResult refusal = refusalOf(column, value); !refusal)
        return refusal;
    // The cache takes the value before the database write, so it keeps the new value even when the
    // write fails.
    at(m_values, pref) = value;
    return CAppPrefs::Set(user, pref, value);
}

WriteResult CAppPrefMgr::SetColumns(const CUserItem* user, const CShowColumns& layout)
{
    // As with Set, the cache is updated whether or not the write succeeds.
    m_columns = layout;
    return CAppPrefs::SetColumns(user, layout);
}

QString CAppPrefMgr::GetAppFolder()
{
    const QString documents = documentsFolder();
    // mkpath creates the documents folder and any missing parents. The two folders below it are
    // created one at a time with owner-only permissions.
    if (!QDir().mkpath(documents))
        return {};
    const QString brindlecor = documents + QStringLiteral("/Brindlecor");
    const QString tessarin = brindlecor + QStringLiteral("/Tessarin");
    if (!ensureFolder(brindlecor) || !ensureFolder(tessarin))
        return {};
    return tessarin;
}

std::string CAppPrefMgr::FolderNameOf(std::string_view userId)
{
    // Example: "a/b:c" becomes "a_b_c". Bytes from 0x80 upwards are kept as they are.
    std::string name(userId);
    for (char& c : name) {
        const bool reserved = std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
        if (reserved || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    }
    // The folder is wiped on a lock-out: it must never name the application
    // folder itself or its parent.
    if (name.empty() || name == "." || name == "..")
        name.assign(std::max<std::size_t>(name.size(), 1), '_');
    return name;
}

QString CAppPrefMgr::GetUserFolder(const CUserItem* user)
{
    const QString app = GetAppFolder();
    if (app.isEmpty() || !user)
        return {};
    // The folder is only named here, not created; FromCp1252 turns the 8-bit name into a QString.
    return app + QLatin1Char('/') + FromCp1252(FolderNameOf(user->GetUserId()));
}

QString CAppPrefMgr::GetBackupFolder()
{
    // Creates the subfolder when missing and returns an empty string when it cannot.
    return subfolderOfApp(QStringLiteral("Backup"));
}

QString CAppPrefMgr::GetEventLogPath()
{
    const QString preferences = subfolderOfApp(QStringLiteral("Preferences"));
    if (preferences.isEmpty())
        return {};
    // Only the Preferences folder is created; the log file itself is not.
    return preferences + QStringLiteral("/EventsLog.xml");
}
