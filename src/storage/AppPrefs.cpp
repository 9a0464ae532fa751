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

namespace Column = AppPrefColumn;

constexpr const char* kRowSql = "SELECT * FROM APPPREFTABLE WHERE USERID='%s'";
constexpr const char* kSetterSql = "UPDATE IGNORE APPPREFTABLE SET %s = ? WHERE USERID = '%s'";
// Three setters were written without the blank after '=' and with two before WHERE.
constexpr const char* kTightSetterSql = "UPDATE IGNORE APPPREFTABLE SET %s =?  WHERE USERID = '%s'";
constexpr const char* kSetFontSql
    = "UPDATE IGNORE APPPREFTABLE SET FONTHEIGHT = ?,FONTWIDTH = ?,FONTESCAPEMENT = ?,FONTORIENTATION = "
      "?,FONTWEIGHT = ?,FONTITALIC = ?,FONTUNDERLINE = ?,FONTSTRIKEOUT = ?,FONTCHARSET = ?,FONTOUTPRECISION "
      "= "
      "?,FONTCLIPPRECISION = ?,FONTQUALITY = ?,FONTPITCHANDFAMILY = ?,FONTNAME = ? WHERE USERID = '%s'";
constexpr const char* kColumnsSql = "SELECT * FROM COLUMNINFOTABLE WHERE USERID = '%s' AND TYPEID = '%s'";
constexpr const char* kSetColumnsSql
    = "REPLACE INTO COLUMNINFOTABLE VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kAllTypesText = "000000000000FFFF";
constexpr int kStoredLayoutEntries = 14;

thread_local PrefWriteResult lastWrite;

bool succeed()
{
    lastWrite = PrefWriteResult();
    return true;
}

bool fail(PrefWriteStatus status, std::string_view column, std::size_t limit = 0)
{
    lastWrite = PrefWriteResult { status, column, limit };
    return false;
}

bool isUsable(const CUserItem* user)
{
    return user && IsSafeIdentifierText(user->GetUserId());
}

// --- reading ---

// The one way a column is read, shared by the single-column getters and the
// one-query load.
CUID uidColumn(sql::ResultSet& row, int column)
{
    return CUID::FromString(ReadText(row, column));
}

int32_t intColumn(sql::ResultSet& row, int column)
{
    return row.getInt(static_cast<uint32_t>(column));
}

// BIGINT columns hold 32-bit values written sign-extended: keep the low 32 bits.
int32_t bigintColumn(sql::ResultSet& row, int column)
{
    return static_cast<int32_t>(static_cast<uint32_t>(row.getInt64(static_cast<uint32_t>(column))));
}

bool boolColumn(sql::ResultSet& row, int column)
{
    return row.getBoolean(static_cast<uint32_t>(column));
}

std::string textColumn(sql::ResultSet& row, int column)
{
    return ReadText(row, column);
}

std::string blobColumn(sql::ResultSet& row, int column)
{
    return ReadBlob(row, column, AppPrefLimit::HintBlob);
}

// Runs the row query for the user and hands its first row to read. Nothing
// comes back without a user, without a row, or when the query failed (failed
// then tells which).
template<typename Read>
auto readPrefRow(const CUserItem* user, Read&& read, bool* failed = nullptr)
    -> std::optional<std::invoke_result_t<Read, sql::ResultSet&>>
{
    std::optional<std::invoke_result_t<Read, sql::ResultSet&>> value;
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
                value = read(*rows);
            return true;
        });
    }
    if (failed)
        *failed = user && !ok;
    return value;
}

template<typename T>
std::optional<T> readColumn(const CUserItem* user, int column, T (*reader)(sql::ResultSet&, int))
{
    return readPrefRow(user, [&](sql::ResultSet& row) { return reader(row, column); });
}

// --- conversions of stored values ---

int32_t detailPaneWidthOf(int32_t stored)
{
    return std::max(stored, CAppPrefs::kMinimumDetailPaneWidth);
}

int32_t loginAttemptsOf(int32_t stored)
{
    return std::max(stored, 0);
}

ClipboardTimer clipboardTimerOf(int32_t stored)
{
    return stored > 0 ? ClipboardTimer { true, stored } : ClipboardTimer { false, 1 };
}

int32_t clipboardStoredForm(const ClipboardTimer& timer)
{
    return timer.enabled ? timer.minutes : 0;
}

int32_t cachedMaxSleepMinutes()
{
    return CAppPrefMgr::GetInstance()->GetMaxSleepMinutes();
}

// The values the getters give without a row (or without a user).
AppPrefValues getterDefaults(bool hasUser)
{
    AppPrefValues values;
    values.sortInfo = CAppPrefs::kDefaultSortInfo;
    values.autoLock = true;
    values.sleepMinutes = hasUser ? CAppPrefs::kDefaultSleepMinutes : CAppPrefs::kNoUserSleepMinutes;
    values.maxSleepMinutes = CAppPrefs::kDefaultMaxSleepMinutes;
    values.pwdGenFlag = CAppPrefs::kDefaultPwdGenFlag;
    values.lastView = 0;
    values.clipboardTimer = hasUser ? ClipboardTimer { false, 1 } : ClipboardTimer { false, 0 };
    values.exportImportTip = CAppPrefs::kDefaultTips;
    values.backupRestoreTip = CAppPrefs::kDefaultTips;
    return values;
}

void readValues(sql::ResultSet& row, AppPrefValues& values)
{
    values.currentType = uidColumn(row, Column::CurrentType);
    values.currentCategory = uidColumn(row, Column::CurrentCategory);
    values.windowPos = textColumn(row, Column::WindowPos);
    values.sortInfo = bigintColumn(row, Column::SortInfo);
    values.showDetailPane = boolColumn(row, Column::ShowDetailPane);
    values.detailPaneWidth = detailPaneWidthOf(intColumn(row, Column::DetailPaneWidth));
    values.autoLock = boolColumn(row, Column::AutoLock);
    values.rowColor = bigintColumn(row, Column::RowColor);
    values.maxSleepMinutes = intColumn(row, Column::MaxSleepMinutes);
    // Capped by this row's own maximum, so the cache never holds a delay above it.
    values.sleepMinutes = std::min(intColumn(row, Column::SleepMinutes), values.maxSleepMinutes);
    values.pwdGenFlag = bigintColumn(row, Column::PwdGenFlag);
    values.caseSensitiveSearch = boolColumn(row, Column::CaseSensitiveSearch);
    values.wholeWordSearch = boolColumn(row, Column::WholeWordSearch);
    values.lastView = intColumn(row, Column::LastView);
    values.autoSubmit = boolColumn(row, Column::AutoSubmit);
    values.searchColumn = boolColumn(row, Column::SearchColumn);
    values.clearClipboardOnExit = boolColumn(row, Column::ClearClipboardOnExit);
    values.clipboardTimer = clipboardTimerOf(intColumn(row, Column::ClearClipboardTimer));
    values.minimiseToSysTray = boolColumn(row, Column::MinimiseToSysTray);
    values.loginAttemptCount = loginAttemptsOf(intColumn(row, Column::LoginAttemptCount));
    values.exportImportTip = bigintColumn(row, Column::ExportImportTip);
    values.backupRestoreTip = bigintColumn(row, Column::BackupRestoreTip);
}

LogFont readFont(sql::ResultSet& row)
{
    LogFont font;
    font.height = intColumn(row, Column::FontHeight); // points, converted by the caller
    font.width = intColumn(row, Column::FontWidth);
    font.escapement = intColumn(row, Column::FontEscapement);
    font.orientation = intColumn(row, Column::FontOrientation);
    font.weight = intColumn(row, Column::FontWeight);
    font.italic = boolColumn(row, Column::FontItalic);
    font.underline = boolColumn(row, Column::FontUnderline);
    font.strikeOut = boolColumn(row, Column::FontStrikeOut);
    font.charSet = static_cast<uint8_t>(intColumn(row, Column::FontCharSet));
    font.outPrecision = static_cast<uint8_t>(intColumn(row, Column::FontOutPrecision));
    font.clipPrecision = static_cast<uint8_t>(intColumn(row, Column::FontClipPrecision));
    font.quality = static_cast<uint8_t>(intColumn(row, Column::FontQuality));
    font.pitchAndFamily = static_cast<uint8_t>(intColumn(row, Column::FontPitchAndFamily));
    font.faceName = textColumn(row, Column::FontName);
    return font;
}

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
template<typename Bind> bool writePref(std::string_view column, const std::string& sql, Bind&& bind)
{
    const bool ok = RunGuarded([&] {
        auto connection = CDBConnector::GetInstance()->GetConnection();
        if (!connection)
            return false;
        std::unique_ptr<sql::PreparedStatement> statement(connection->prepareStatement(sql));
        BlobBinder blobs;
        bind(*statement, blobs);
        statement->executeUpdate();
        return true;
    });
    return ok ? succeed() : fail(PrefWriteStatus::Failed, column);
}

bool checkUser(const CUserItem* user, std::string_view column)
{
    if (!user)
        return fail(PrefWriteStatus::NoUser, column);
    if (!IsSafeIdentifierText(user->GetUserId()))
        return fail(PrefWriteStatus::BadUserId, column);
    return true;
}

enum class Spacing
{
    Normal,
    Tight
};

template<typename Bind>
bool setColumn(const CUserItem* user, const char* column, Bind&& bind, Spacing spacing = Spacing::Normal)
{
    if (!checkUser(user, column))
        return false;
    const char* format = spacing == Spacing::Tight ? kTightSetterSql : kSetterSql;
    return writePref(column, FormatSql(format, column, user->GetUserId().c_str()), bind);
}

bool setInt(const CUserItem* user, const char* column, int32_t value, Spacing spacing = Spacing::Normal)
{
    return setColumn(
        user, column, [&](sql::PreparedStatement& s, BlobBinder&) { s.setInt(1, value); }, spacing);
}

bool setBigint(const CUserItem* user, const char* column, int32_t value)
{
    return setColumn(user, column, [&](sql::PreparedStatement& s, BlobBinder&) {
        s.setInt64(1, static_cast<int64_t>(value));
    });
}

bool setBool(const CUserItem* user, const char* column, bool value, Spacing spacing = Spacing::Normal)
{
    return setColumn(
        user, column, [&](sql::PreparedStatement& s, BlobBinder&) { s.setBoolean(1, value); }, spacing);
}

bool setText(const CUserItem* user, const char* column, std::string_view text, std::size_t limit,
             Spacing spacing = Spacing::Normal)
{
    if (text.size() > limit)
        return fail(PrefWriteStatus::TooLong, column, limit);
    return setColumn(
        user, column, [&](sql::PreparedStatement& s, BlobBinder&) { s.setString(1, std::string(text)); },
        spacing);
}

bool setBlob(const CUserItem* user, const char* column, std::string_view bytes)
{
    if (bytes.size() > AppPrefLimit::HintBlob)
        return fail(PrefWriteStatus::TooLong, column, AppPrefLimit::HintBlob);
    return setColumn(user, column, [&](sql::PreparedStatement& s, BlobBinder& blobs) {
        blobs.Bind(s, 1, std::string(bytes));
    });
}

// The cache takes the value first, then the server.
template<typename T, typename Value, typename Store>
bool keepAndStore(T& cached, const Value& value, const CUserItem* user, Store&& store)
{
    cached = value;
    return store(user, value);
}

// --- local folders ---

// Creates a missing folder for the user alone; an existing one is left as it is.
bool ensureFolder(const QString& path)
{
    const QDir dir(path);
    if (dir.exists())
        return true;
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString documentsFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return documents;
}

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

const PrefWriteResult& CAppPrefs::LastWriteResult()
{
    return lastWrite;
}

std::string CAppPrefs::GetUserName(const CUserItem* user)
{
    return readColumn(user, Column::UserName, textColumn).value_or(std::string());
}

CUID CAppPrefs::GetCurrentType(const CUserItem* user)
{
    return readColumn(user, Column::CurrentType, uidColumn).value_or(ALL_ITEMS_UID);
}

bool CAppPrefs::SetCurrentType(const CUserItem* user, const CUID& type)
{
    return setText(user, "CURRENTTYPE", type.ToString(), CUID::Size * 2);
}

CUID CAppPrefs::GetCurrentCategory(const CUserItem* user)
{
    return readColumn(user, Column::CurrentCategory, uidColumn).value_or(ALL_ITEMS_UID);
}

bool CAppPrefs::SetCurrentCategory(const CUserItem* user, const CUID& group)
{
    return setText(user, "CURRENTCATEGORY", group.ToString(), CUID::Size * 2, Spacing::Tight);
}

std::string CAppPrefs::GetWindowPos(const CUserItem* user)
{
    return readColumn(user, Column::WindowPos, textColumn).value_or(std::string());
}

bool CAppPrefs::SetWindowPos(const CUserItem* user, std::string_view placement)
{
    return setText(user, "WINDOWPOS", placement, AppPrefLimit::WindowPos);
}

int32_t CAppPrefs::GetSortInfo(const CUserItem* user)
{
    return readColumn(user, Column::SortInfo, bigintColumn).value_or(kDefaultSortInfo);
}

bool CAppPrefs::SetSortInfo(const CUserItem* user, int32_t sortInfo)
{
    return setBigint(user, "SORTINFO", sortInfo);
}

bool CAppPrefs::GetShowDetailPane(const CUserItem* user)
{
    return readColumn(user, Column::ShowDetailPane, boolColumn).value_or(true);
}

bool CAppPrefs::SetShowDetailPane(const CUserItem* user, bool show)
{
    return setBool(user, "SHOWDETAILPANE", show);
}

int32_t CAppPrefs::GetDetailPaneWidth(const CUserItem* user)
{
    return detailPaneWidthOf(readColumn(user, Column::DetailPaneWidth, intColumn).value_or(0));
}

bool CAppPrefs::SetDetailPaneWidth(const CUserItem* user, int32_t width)
{
    return setInt(user, "DETAILPANEWIDTH", width);
}

bool CAppPrefs::GetAutoLock(const CUserItem* user)
{
    return readColumn(user, Column::AutoLock, boolColumn).value_or(true);
}

bool CAppPrefs::SetAutoLock(const CUserItem* user, bool on)
{
    return setBool(user, "AUTOLOCK", on);
}

int32_t CAppPrefs::PointsToLogicalHeight(int32_t points, int logicalDpiY)
{
    return -MulDiv(points, logicalDpiY > 0 ? logicalDpiY : 96, 72);
}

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

bool CAppPrefs::GetFont(const CUserItem* user, const FontScreen& screen, LogFont& font)
{
    const std::optional<LogFont> stored = readPrefRow(user, readFont);
    if (!stored)
        return false;
    const std::string callersFace = font.faceName;
    font = *stored;
    font.height = PointsToLogicalHeight(stored->height, screen.logicalDpiY);
    const bool installed
        = !stored->faceName.empty() && screen.isFaceInstalled && screen.isFaceInstalled(stored->faceName);
    font.faceName = installed ? stored->faceName : callersFace;
    return true;
}

bool CAppPrefs::SetFont(const CUserItem* user, const FontScreen& screen, const LogFont& font,
                        int32_t internalLeading)
{
    constexpr std::string_view column = "FONTNAME";
    if (font.faceName.size() > AppPrefLimit::FontName)
        return fail(PrefWriteStatus::TooLong, column, AppPrefLimit::FontName);
    if (!checkUser(user, "FONTHEIGHT"))
        return false;
    const int32_t points = LogicalHeightToPoints(font.height, screen.logicalDpiY, internalLeading);
    return writePref("FONTHEIGHT", FormatSql(kSetFontSql, user->GetUserId().c_str()),
                     [&](sql::PreparedStatement& s, BlobBinder&) {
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

int32_t CAppPrefs::GetRowColor(const CUserItem* user)
{
    return readColumn(user, Column::RowColor, bigintColumn).value_or(kDefaultRowColor);
}

bool CAppPrefs::SetRowColor(const CUserItem* user, int32_t color)
{
    return setBigint(user, "ROWCOLOR", color);
}

int32_t CAppPrefs::GetSleepMinutes(const CUserItem* user)
{
    const int32_t fallback = user ? kDefaultSleepMinutes : kNoUserSleepMinutes;
    const int32_t stored = readColumn(user, Column::SleepMinutes, intColumn).value_or(fallback);
    return std::min(stored, cachedMaxSleepMinutes());
}

bool CAppPrefs::SetSleepMinutes(const CUserItem* user, int32_t minutes)
{
    return setInt(user, "SLEEPMINUTES", minutes);
}

int32_t CAppPrefs::GetMaxSleepMinutes(const CUserItem* user)
{
    return readColumn(user, Column::MaxSleepMinutes, intColumn).value_or(kDefaultMaxSleepMinutes);
}

int32_t CAppPrefs::GetPwdGenFlag(const CUserItem* user)
{
    return readColumn(user, Column::PwdGenFlag, bigintColumn).value_or(kDefaultPwdGenFlag);
}

bool CAppPrefs::SetPwdGenFlag(const CUserItem* user, int32_t flags)
{
    return setBigint(user, "PWDGENFLAG", flags);
}

bool CAppPrefs::GetCaseSensitiveSearch(const CUserItem* user)
{
    return readColumn(user, Column::CaseSensitiveSearch, boolColumn).value_or(false);
}

bool CAppPrefs::GetWholeWordSearch(const CUserItem* user)
{
    return readColumn(user, Column::WholeWordSearch, boolColumn).value_or(false);
}

int32_t CAppPrefs::GetHintQNo(const CUserItem* user)
{
    return readColumn(user, Column::HintQNo, intColumn).value_or(kDefaultHintQNo);
}

bool CAppPrefs::SetHintQNo(const CUserItem* user, int32_t number)
{
    return setInt(user, "HINTQNO", number, Spacing::Tight);
}

std::string CAppPrefs::GetHintQAnswer(const CUserItem* user)
{
    return readColumn(user, Column::HintQAnswer, blobColumn).value_or(std::string());
}

bool CAppPrefs::SetHintQAnswer(const CUserItem* user, std::string_view bytes)
{
    return setBlob(user, "HINTQANSWER", bytes);
}

std::string CAppPrefs::GetHintQuestion(const CUserItem* user)
{
    return readColumn(user, Column::HintQuestion, blobColumn).value_or(std::string());
}

bool CAppPrefs::SetHintQuestion(const CUserItem* user, std::string_view bytes)
{
    return setBlob(user, "HINTQUESTION", bytes);
}

int32_t CAppPrefs::GetLastView(const CUserItem* user)
{
    return readColumn(user, Column::LastView, intColumn).value_or(0);
}

bool CAppPrefs::SetLastView(const CUserItem* user, int32_t view)
{
    return setInt(user, "LASTVIEW", view);
}

bool CAppPrefs::GetAutoSubmit(const CUserItem* user)
{
    return readColumn(user, Column::AutoSubmit, boolColumn).value_or(false);
}

bool CAppPrefs::SetAutoSubmit(const CUserItem* user, bool on)
{
    return setBool(user, "AUTOSUBMIT", on);
}

bool CAppPrefs::GetSearchColumn(const CUserItem* user)
{
    return readColumn(user, Column::SearchColumn, boolColumn).value_or(false);
}

bool CAppPrefs::SetSearchColumn(const CUserItem* user, bool firstFieldOnly)
{
    return setBool(user, "SEARCHCOLUMN", firstFieldOnly);
}

bool CAppPrefs::GetClearClipboardOnExit(const CUserItem* user)
{
    return readColumn(user, Column::ClearClipboardOnExit, boolColumn).value_or(false);
}

bool CAppPrefs::SetClearClipboardOnExit(const CUserItem* user, bool on)
{
    return setBool(user, "CLEARCLIPBOARDONEXIT", on, Spacing::Tight);
}

ClipboardTimer CAppPrefs::GetClearClipboardTimer(const CUserItem* user)
{
    if (!user)
        return ClipboardTimer { false, 0 };
    return clipboardTimerOf(readColumn(user, Column::ClearClipboardTimer, intColumn).value_or(0));
}

bool CAppPrefs::SetClearClipboardTimer(const CUserItem* user, const ClipboardTimer& timer)
{
    return setInt(user, "CLEARCLIPBOARDTIMER", clipboardStoredForm(timer));
}

bool CAppPrefs::GetMinimiseToSysTray(const CUserItem* user)
{
    return readColumn(user, Column::MinimiseToSysTray, boolColumn).value_or(false);
}

bool CAppPrefs::SetMinimiseToSysTray(const CUserItem* user, bool on)
{
    return setBool(user, "MINIMISETOSYSTRAY", on);
}

int32_t CAppPrefs::GetLoginAttemptCount(const CUserItem* user)
{
    return loginAttemptsOf(readColumn(user, Column::LoginAttemptCount, intColumn).value_or(0));
}

bool CAppPrefs::SetLoginAttemptCount(const CUserItem* user, int32_t count)
{
    return setInt(user, "LOGINATTEMPTCOUNT", count);
}

int32_t CAppPrefs::GetExportImportTip(const CUserItem* user)
{
    return readColumn(user, Column::ExportImportTip, bigintColumn).value_or(kDefaultTips);
}

bool CAppPrefs::SetExportImportTip(const CUserItem* user, int32_t flags)
{
    return setBigint(user, "EXPORTIMPORTTIP", flags);
}

int32_t CAppPrefs::GetBackupRestoreTip(const CUserItem* user)
{
    return readColumn(user, Column::BackupRestoreTip, bigintColumn).value_or(kDefaultTips);
}

bool CAppPrefs::SetBackupRestoreTip(const CUserItem* user, int32_t flags)
{
    return setBigint(user, "BACKUPRESTORETIP", flags);
}

CShowColumns CAppPrefs::GetColumns(const CUserItem* user)
{
    CShowColumns layout;
    readColumns(user, layout);
    return layout;
}

bool CAppPrefs::SetColumns(const CUserItem* user, const CShowColumns& layout)
{
    constexpr std::string_view column = "COLUMNINFOTABLE";
    if (!checkUser(user, column))
        return false;
    return writePref(column, kSetColumnsSql, [&](sql::PreparedStatement& s, BlobBinder&) {
        s.setString(1, user->GetUserId());
        s.setString(2, kAllTypesText);
        for (int entry = 1; entry <= kStoredLayoutEntries; ++entry) {
            const CShowColumn& shown = layout.At(entry);
            const int64_t value = (shown.visible ? 65536 : 0) + shown.width;
            s.setInt64(static_cast<unsigned>(entry + 2), value);
        }
    });
}

bool CAppPrefs::ReadAll(const CUserItem* user, AppPrefValues& values)
{
    bool failed = false;
    const auto read = readPrefRow(
        user,
        [](sql::ResultSet& row) {
            AppPrefValues fromRow;
            readValues(row, fromRow);
            return fromRow;
        },
        &failed);
    // A read that failed gives the defaults, as a missing row does: never the
    // values of another user or the cache's start values.
    const CShowColumns layout = values.columns;
    values = read.value_or(getterDefaults(user != nullptr));
    values.columns = layout;
    return !failed;
}

// --- CAppPrefMgr ---

std::shared_ptr<CAppPrefMgr> CAppPrefMgr::GetInstance()
{
    static std::shared_ptr<CAppPrefMgr> instance(new CAppPrefMgr());
    return instance;
}

bool CAppPrefMgr::LoadPreferences(const CUserItem* user)
{
    // Each value that cannot be read takes its default, so a failed read never
    // leaves the session with the cache's start values (auto-lock off, tips
    // hidden) or with what an earlier user had.
    AppPrefValues values;
    const bool rowRead = CAppPrefs::ReadAll(user, values);
    values.columns = CShowColumns();
    const bool layoutRead = !user || readColumns(user, values.columns);
    bool policyRead = false;
    m_policy = LoadPasswordPolicy(&policyRead); // the built-in policy when unreadable
    m_values = std::move(values);
    return rowRead && layoutRead && policyRead;
}

void CAppPrefMgr::ResetCache()
{
    m_values = AppPrefValues();
    m_policy = CPwdPolicy();
}

bool CAppPrefMgr::SetCurrentType(const CUserItem* user, const CUID& type)
{
    return keepAndStore(m_values.currentType, type, user, CAppPrefs::SetCurrentType);
}

bool CAppPrefMgr::SetCurrentCategory(const CUserItem* user, const CUID& group)
{
    return keepAndStore(m_values.currentCategory, group, user, CAppPrefs::SetCurrentCategory);
}

bool CAppPrefMgr::SetWindowPos(const CUserItem* user, std::string_view placement)
{
    if (placement.size() > AppPrefLimit::WindowPos)
        return fail(PrefWriteStatus::TooLong, "WINDOWPOS", AppPrefLimit::WindowPos);
    m_values.windowPos = placement;
    return CAppPrefs::SetWindowPos(user, placement);
}

bool CAppPrefMgr::SetColumns(const CUserItem* user, const CShowColumns& layout)
{
    return keepAndStore(m_values.columns, layout, user, CAppPrefs::SetColumns);
}

bool CAppPrefMgr::SetSortInfo(const CUserItem* user, int32_t sortInfo)
{
    return keepAndStore(m_values.sortInfo, sortInfo, user, CAppPrefs::SetSortInfo);
}

bool CAppPrefMgr::SetShowDetailPane(const CUserItem* user, bool show)
{
    return keepAndStore(m_values.showDetailPane, show, user, CAppPrefs::SetShowDetailPane);
}

bool CAppPrefMgr::SetDetailPaneWidth(const CUserItem* user, int32_t width)
{
    return keepAndStore(m_values.detailPaneWidth, width, user, CAppPrefs::SetDetailPaneWidth);
}

bool CAppPrefMgr::SetAutoLock(const CUserItem* user, bool on)
{
    return keepAndStore(m_values.autoLock, on, user, CAppPrefs::SetAutoLock);
}

bool CAppPrefMgr::SetRowColor(const CUserItem* user, int32_t color)
{
    return keepAndStore(m_values.rowColor, color, user, CAppPrefs::SetRowColor);
}

bool CAppPrefMgr::SetSleepMinutes(const CUserItem* user, int32_t minutes)
{
    return keepAndStore(m_values.sleepMinutes, minutes, user, CAppPrefs::SetSleepMinutes);
}

bool CAppPrefMgr::SetPwdGenFlag(const CUserItem* user, int32_t flags)
{
    return keepAndStore(m_values.pwdGenFlag, flags, user, CAppPrefs::SetPwdGenFlag);
}

bool CAppPrefMgr::SetLastView(const CUserItem* user, int32_t view)
{
    return keepAndStore(m_values.lastView, view, user, CAppPrefs::SetLastView);
}

bool CAppPrefMgr::SetAutoSubmit(const CUserItem* user, bool on)
{
    return keepAndStore(m_values.autoSubmit, on, user, CAppPrefs::SetAutoSubmit);
}

bool CAppPrefMgr::SetSearchColumn(const CUserItem* user, bool firstFieldOnly)
{
    return keepAndStore(m_values.searchColumn, firstFieldOnly, user, CAppPrefs::SetSearchColumn);
}

bool CAppPrefMgr::SetClearClipboardOnExit(const CUserItem* user, bool on)
{
    return keepAndStore(m_values.clearClipboardOnExit, on, user, CAppPrefs::SetClearClipboardOnExit);
}

bool CAppPrefMgr::SetClearClipboardTimer(const CUserItem* user, const ClipboardTimer& timer)
{
    return keepAndStore(m_values.clipboardTimer, timer, user, CAppPrefs::SetClearClipboardTimer);
}

bool CAppPrefMgr::SetMinimiseToSysTray(const CUserItem* user, bool on)
{
    return keepAndStore(m_values.minimiseToSysTray, on, user, CAppPrefs::SetMinimiseToSysTray);
}

bool CAppPrefMgr::SetLoginAttemptCount(const CUserItem* user, int32_t count)
{
    return keepAndStore(m_values.loginAttemptCount, count, user, CAppPrefs::SetLoginAttemptCount);
}

bool CAppPrefMgr::SetExportImportTip(const CUserItem* user, int32_t flags)
{
    return keepAndStore(m_values.exportImportTip, flags, user, CAppPrefs::SetExportImportTip);
}

bool CAppPrefMgr::SetBackupRestoreTip(const CUserItem* user, int32_t flags)
{
    return keepAndStore(m_values.backupRestoreTip, flags, user, CAppPrefs::SetBackupRestoreTip);
}

QString CAppPrefMgr::GetAppFolder()
{
    const QString documents = documentsFolder();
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
    return app + QLatin1Char('/') + FromCp1252(FolderNameOf(user->GetUserId()));
}

QString CAppPrefMgr::GetBackupFolder()
{
    return subfolderOfApp(QStringLiteral("Backup"));
}

QString CAppPrefMgr::GetEventLogPath()
{
    const QString preferences = subfolderOfApp(QStringLiteral("Preferences"));
    if (preferences.isEmpty())
        return {};
    return preferences + QStringLiteral("/EventsLog.xml");
}
