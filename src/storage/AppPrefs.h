#pragma once

#include "model/Category.h"
#include "model/UID.h"
#include "storage/UserStore.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CUserItem;

// A list font as the preferences keep it. The height is in logical pixels of the
// screen the font is shown on: negative for a character height, positive for a
// cell height (character plus internal leading), 0 for the default size.
struct LogFont
{
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string faceName;

    friend bool operator==(const LogFont&, const LogFont&) = default;
};

// What the font conversion needs to know about the screen, given by the user
// interface so that storage stays free of it.
struct FontScreen
{
    int logicalDpiY = 96;
    // True when a font family of this name is installed (compared without case).
    // Without it no stored face name is taken.
    std::function<bool(const std::string& faceName)> isFaceInstalled;
};

// Windows' MulDiv: a * b / c rounded to the nearest integer, halves away from
// zero; -1 when c is 0 or the result does not fit 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// The clipboard-clearing preference: off, or on after so many minutes.
struct ClipboardTimer
{
    bool enabled = false;
    int32_t minutes = 0;

    friend bool operator==(const ClipboardTimer&, const ClipboardTimer&) = default;
};

// Why a preference was not written.
enum class PrefWriteStatus
{
    Ok,
    NoUser, // no user given: nothing is stored
    BadUserId, // the user's identifier is not identifier text
    TooLong, // the value does not fit its column; nothing was sent
    Failed, // the server refused or the connection is gone
};

struct PrefWriteResult
{
    PrefWriteStatus status = PrefWriteStatus::Ok;
    std::string_view column; // the column concerned, e.g. "WINDOWPOS"
    std::size_t limit = 0; // its size in bytes, for TooLong

    bool Ok() const { return status == PrefWriteStatus::Ok; }
};

// Column sizes of APPPREFTABLE that a value can exceed.
namespace AppPrefLimit {
constexpr std::size_t WindowPos = 260;
constexpr std::size_t FontName = 32;
constexpr std::size_t HintBlob = 65535;
} // namespace AppPrefLimit

// Column numbers of a SELECT * row of APPPREFTABLE.
namespace AppPrefColumn {
enum : int
{
    UserId = 1,
    UserName,
    CurrentType,
    CurrentCategory,
    WindowPos,
    SortInfo,
    ShowDetailPane,
    DetailPaneWidth,
    AutoLock,
    FontHeight,
    FontWidth,
    FontEscapement,
    FontOrientation,
    FontWeight,
    FontItalic,
    FontUnderline,
    FontStrikeOut,
    FontCharSet,
    FontOutPrecision,
    FontClipPrecision,
    FontQuality,
    FontPitchAndFamily,
    FontName,
    RowColor,
    SleepMinutes,
    MaxSleepMinutes,
    PwdGenFlag,
    CaseSensitiveSearch,
    WholeWordSearch,
    HintQNo,
    HintQAnswer,
    HintQuestion,
    LastView,
    AutoSubmit,
    SearchColumn,
    ClearClipboardOnExit,
    ClearClipboardTimer,
    MinimiseToSysTray,
    LoginAttemptCount,
    ExportImportTip,
    BackupRestoreTip,
};
} // namespace AppPrefColumn

// The cached preference values of one user.
struct AppPrefValues
{
    CUID currentType = ALL_ITEMS_UID;
    CUID currentCategory = ALL_ITEMS_UID;
    std::string windowPos;
    CShowColumns columns;
    int32_t sortInfo = 0;
    bool showDetailPane = true;
    int32_t detailPaneWidth = 250;
    bool autoLock = false;
    int32_t rowColor = 0xFFFFFF;
    int32_t sleepMinutes = 60;
    int32_t maxSleepMinutes = 60;
    int32_t pwdGenFlag = 0;
    bool caseSensitiveSearch = false;
    bool wholeWordSearch = false;
    int32_t lastView = 1;
    bool autoSubmit = false;
    bool searchColumn = false;
    bool clearClipboardOnExit = false;
    ClipboardTimer clipboardTimer;
    bool minimiseToSysTray = false;
    int32_t loginAttemptCount = 0;
    int32_t exportImportTip = 0;
    int32_t backupRestoreTip = 0;
};

// Per-user preferences on the server, one statement per column. A null user, a
// user without a row and a failed statement all give the column's default; a
// setter for a user without a row stores nothing. Setters return false when no
// statement ran or it failed; LastWriteResult() tells why.
class CAppPrefs
{
public:
    // Defaults of the getters.
    static constexpr int32_t kDefaultSortInfo = 65539; // column 3, ascending
    static constexpr int32_t kMinimumDetailPaneWidth = 250;
    static constexpr int32_t kDefaultRowColor = 0xFFFFFF;
    static constexpr int32_t kDefaultSleepMinutes = 10;
    static constexpr int32_t kNoUserSleepMinutes = 60;
    static constexpr int32_t kDefaultMaxSleepMinutes = 60;
    static constexpr int32_t kDefaultPwdGenFlag = -1;
    static constexpr int32_t kDefaultHintQNo = -1;
    static constexpr int32_t kDefaultTips = 65537; // both tips on

    static std::string GetUserName(const CUserItem* user);
    static CUID GetCurrentType(const CUserItem* user);
    static bool SetCurrentType(const CUserItem* user, const CUID& type);
    static CUID GetCurrentCategory(const CUserItem* user);
    static bool SetCurrentCategory(const CUserItem* user, const CUID& group);
    static std::string GetWindowPos(const CUserItem* user);
    static bool SetWindowPos(const CUserItem* user, std::string_view placement);
    static int32_t GetSortInfo(const CUserItem* user);
    static bool SetSortInfo(const CUserItem* user, int32_t sortInfo);
    static bool GetShowDetailPane(const CUserItem* user);
    static bool SetShowDetailPane(const CUserItem* user, bool show);
    static int32_t GetDetailPaneWidth(const CUserItem* user);
    static bool SetDetailPaneWidth(const CUserItem* user, int32_t width);
    static bool GetAutoLock(const CUserItem* user);
    static bool SetAutoLock(const CUserItem* user, bool on);

    // Fills font from the user's row (height converted from points to the
    // screen's logical pixels); the face name only when that face is installed.
    // Returns false, leaving font as the caller preset it, when there is no row.
    static bool GetFont(const CUserItem* user, const FontScreen& screen, LogFont& font);
    // Stores the font with its height in points. internalLeading is the font's,
    // needed only for a positive (cell) height.
    static bool SetFont(const CUserItem* user, const FontScreen& screen, const LogFont& font,
                        int32_t internalLeading = 0);
    // The conversions between stored points and logical heights.
    static int32_t PointsToLogicalHeight(int32_t points, int logicalDpiY);
    static int32_t LogicalHeightToPoints(int32_t height, int logicalDpiY, int32_t internalLeading = 0);

    static int32_t GetRowColor(const CUserItem* user);
    static bool SetRowColor(const CUserItem* user, int32_t color);
    // Never above the cached maximum (CAppPrefMgr).
    static int32_t GetSleepMinutes(const CUserItem* user);
    static bool SetSleepMinutes(const CUserItem* user, int32_t minutes);
    static int32_t GetMaxSleepMinutes(const CUserItem* user);
    static int32_t GetPwdGenFlag(const CUserItem* user);
    static bool SetPwdGenFlag(const CUserItem* user, int32_t flags);
    static bool GetCaseSensitiveSearch(const CUserItem* user);
    static bool GetWholeWordSearch(const CUserItem* user);

    static int32_t GetHintQNo(const CUserItem* user);
    static bool SetHintQNo(const CUserItem* user, int32_t number);
    static std::string GetHintQAnswer(const CUserItem* user);
    static bool SetHintQAnswer(const CUserItem* user, std::string_view bytes);
    static std::string GetHintQuestion(const CUserItem* user);
    static bool SetHintQuestion(const CUserItem* user, std::string_view bytes);

    static int32_t GetLastView(const CUserItem* user);
    static bool SetLastView(const CUserItem* user, int32_t view);
    static bool GetAutoSubmit(const CUserItem* user);
    static bool SetAutoSubmit(const CUserItem* user, bool on);
    static bool GetSearchColumn(const CUserItem* user);
    static bool SetSearchColumn(const CUserItem* user, bool firstFieldOnly);
    static bool GetClearClipboardOnExit(const CUserItem* user);
    static bool SetClearClipboardOnExit(const CUserItem* user, bool on);
    static ClipboardTimer GetClearClipboardTimer(const CUserItem* user);
    static bool SetClearClipboardTimer(const CUserItem* user, const ClipboardTimer& timer);
    static bool GetMinimiseToSysTray(const CUserItem* user);
    static bool SetMinimiseToSysTray(const CUserItem* user, bool on);
    static int32_t GetLoginAttemptCount(const CUserItem* user);
    static bool SetLoginAttemptCount(const CUserItem* user, int32_t count);
    static int32_t GetExportImportTip(const CUserItem* user);
    static bool SetExportImportTip(const CUserItem* user, int32_t flags);
    static int32_t GetBackupRestoreTip(const CUserItem* user);
    static bool SetBackupRestoreTip(const CUserItem* user, int32_t flags);

    // The user's own list layout (the COLUMNINFOTABLE row for all types); the
    // default layout when there is none.
    static CShowColumns GetColumns(const CUserItem* user);
    static bool SetColumns(const CUserItem* user, const CShowColumns& layout);

    // Every cached value of the preferences row with one query, converted as
    // the getters convert them (the sleep minutes capped by the row's own
    // maximum); the column layout is left alone. Without a user or a row, and
    // when the query fails, values gets the getters' defaults; the result is
    // false when the query failed.
    static bool ReadAll(const CUserItem* user, AppPrefValues& values);

    // Why the last setter of this thread returned false.
    static const PrefWriteResult& LastWriteResult();
};

// The preference cache of the signed-in user and the local folders. Reads are
// answered from memory; each setter updates the cache, then the server.
class CAppPrefMgr
{
public:
    static std::shared_ptr<CAppPrefMgr> GetInstance();

    CAppPrefMgr(const CAppPrefMgr&) = delete;
    CAppPrefMgr& operator=(const CAppPrefMgr&) = delete;

    // Reads the user's row, column layout and the password policy with three
    // queries. A user without a row gets the getters' defaults, and so does
    // every value whose read failed. False when any read failed.
    bool LoadPreferences(const CUserItem* user);
    // Back to the values before the first load (tests, a new sign-in).
    void ResetCache();

    const AppPrefValues& Values() const { return m_values; }
    CUID GetCurrentType() const { return m_values.currentType; }
    CUID GetCurrentCategory() const { return m_values.currentCategory; }
    const std::string& GetWindowPos() const { return m_values.windowPos; }
    const CShowColumns& GetColumns() const { return m_values.columns; }
    int32_t GetSortInfo() const { return m_values.sortInfo; }
    bool GetShowDetailPane() const { return m_values.showDetailPane; }
    int32_t GetDetailPaneWidth() const { return m_values.detailPaneWidth; }
    bool GetAutoLock() const { return m_values.autoLock; }
    int32_t GetRowColor() const { return m_values.rowColor; }
    int32_t GetSleepMinutes() const { return m_values.sleepMinutes; }
    int32_t GetMaxSleepMinutes() const { return m_values.maxSleepMinutes; }
    int32_t GetPwdGenFlag() const { return m_values.pwdGenFlag; }
    bool GetCaseSensitiveSearch() const { return m_values.caseSensitiveSearch; }
    bool GetWholeWordSearch() const { return m_values.wholeWordSearch; }
    int32_t GetLastView() const { return m_values.lastView; }
    bool GetAutoSubmit() const { return m_values.autoSubmit; }
    bool GetSearchColumn() const { return m_values.searchColumn; }
    bool GetClearClipboardOnExit() const { return m_values.clearClipboardOnExit; }
    ClipboardTimer GetClearClipboardTimer() const { return m_values.clipboardTimer; }
    bool GetMinimiseToSysTray() const { return m_values.minimiseToSysTray; }
    int32_t GetLoginAttemptCount() const { return m_values.loginAttemptCount; }
    int32_t GetExportImportTip() const { return m_values.exportImportTip; }
    int32_t GetBackupRestoreTip() const { return m_values.backupRestoreTip; }
    const CPwdPolicy& GetPasswordPolicy() const { return m_policy; }

    bool SetCurrentType(const CUserItem* user, const CUID& type);
    bool SetCurrentCategory(const CUserItem* user, const CUID& group);
    // A placement too long for its column is refused before the cache changes.
    bool SetWindowPos(const CUserItem* user, std::string_view placement);
    bool SetColumns(const CUserItem* user, const CShowColumns& layout);
    bool SetSortInfo(const CUserItem* user, int32_t sortInfo);
    bool SetShowDetailPane(const CUserItem* user, bool show);
    bool SetDetailPaneWidth(const CUserItem* user, int32_t width);
    bool SetAutoLock(const CUserItem* user, bool on);
    bool SetRowColor(const CUserItem* user, int32_t color);
    bool SetSleepMinutes(const CUserItem* user, int32_t minutes);
    bool SetPwdGenFlag(const CUserItem* user, int32_t flags);
    bool SetLastView(const CUserItem* user, int32_t view);
    bool SetAutoSubmit(const CUserItem* user, bool on);
    bool SetSearchColumn(const CUserItem* user, bool firstFieldOnly);
    bool SetClearClipboardOnExit(const CUserItem* user, bool on);
    bool SetClearClipboardTimer(const CUserItem* user, const ClipboardTimer& timer);
    bool SetMinimiseToSysTray(const CUserItem* user, bool on);
    bool SetLoginAttemptCount(const CUserItem* user, int32_t count);
    bool SetExportImportTip(const CUserItem* user, int32_t flags);
    bool SetBackupRestoreTip(const CUserItem* user, int32_t flags);

    // Local folders, under the documents folder; each is created (mode 0700)
    // when missing. Empty when it cannot be created.
    static QString GetAppFolder();
    // The application folder and the user's identifier with the characters a
    // file name cannot hold replaced by '_'. Not created here.
    static QString GetUserFolder(const CUserItem* user);
    static QString GetBackupFolder();
    static QString GetEventLogPath();
    // The user's identifier as a folder name.
    static std::string FolderNameOf(std::string_view userId);

private:
    CAppPrefMgr() = default;

    AppPrefValues m_values;
    CPwdPolicy m_policy;
};
