#pragma once

#include "model/Category.h"
#include "model/UID.h"
#include "storage/UserStore.h"
#include "storage/WriteResult.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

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

// Column sizes of APPPREFTABLE that a value can exceed.
namespace AppPrefLimit {
constexpr std::size_t Identifier = CUID::Size * 2;
constexpr std::size_t WindowPos = 260;
constexpr std::size_t FontName = 32;
constexpr std::size_t HintBlob = 65535;
} // namespace AppPrefLimit

// The values of APPPREFTABLE, one per column; the fourteen font columns are read
// and written together (GetFont, SetFont). The order is the order of
// kAppPrefColumns.
enum class AppPref
{
    UserName,
    CurrentType,
    CurrentCategory,
    WindowPos,
    SortInfo,
    ShowDetailPane,
    DetailPaneWidth,
    AutoLock,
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

// How a column is stored, and so the type of its value in memory.
enum class PrefKind
{
    Identifier, // identifier text; a CUID
    Text, // std::string
    Blob, // bytes in a std::string
    Int, // int32_t
    Bigint, // a 32-bit value stored sign-extended; int32_t
    Flag, // bool
    Timer, // minutes, 0 when off; a ClipboardTimer
};

// What reading does to a stored value besides giving it its type.
enum class PrefRule
{
    AsStored,
    AtLeastMinimumPaneWidth, // below 250 reads as 250
    NotNegative, // below 0 reads as 0
    CappedBySleepMaximum, // never above the cached MAXSLEEPMINUTES
};

// Whether the cache keeps a value and whether this client writes it.
enum class PrefUse
{
    Read, // only read, by the single getter
    Cached, // read into the cache, never written
    Written, // read and written by the single getter and setter, not cached
    CachedWritten, // in the cache, which writes it through
};

// One column of APPPREFTABLE.
struct PrefColumn
{
    AppPref pref;
    std::string_view name;
    int number; // position in a SELECT * row
    PrefKind kind;
    // The value when the user has no row or its read fails, when there is no
    // user, and in the cache before the first load: numbers and flags as they
    // are, an identifier as its integer (0xFFFF: all items), a timer as the
    // minutes of an off timer; texts are empty.
    int64_t fallback;
    int64_t withoutUser;
    int64_t cacheStart;
    PrefUse use;
    PrefRule rule = PrefRule::AsStored;
    std::size_t limit = 0; // texts: the most bytes the column takes
    // Three setters were written without the blank after '=' and with two before WHERE.
    bool tightSetter = false;

    constexpr bool IsCached() const { return use == PrefUse::Cached || use == PrefUse::CachedWritten; }
    constexpr bool IsWritten() const { return use == PrefUse::Written || use == PrefUse::CachedWritten; }
};

namespace AppPrefDefault {
constexpr int64_t AllItems = 0xFFFF;
constexpr int64_t SortInfo = 65539; // column 3, ascending
constexpr int64_t MinimumDetailPaneWidth = 250;
constexpr int64_t RowColor = 0xFFFFFF;
constexpr int64_t Tips = 65537; // both tips on
} // namespace AppPrefDefault

namespace AppPrefTable {
using enum AppPref;
using enum PrefKind;
using enum PrefUse;
using enum PrefRule;
constexpr int64_t All = AppPrefDefault::AllItems;
constexpr int64_t Sort = AppPrefDefault::SortInfo;
constexpr int64_t White = AppPrefDefault::RowColor;
constexpr int64_t Tips = AppPrefDefault::Tips;
constexpr int64_t Pane = AppPrefDefault::MinimumDetailPaneWidth;
constexpr std::size_t Id = AppPrefLimit::Identifier;
constexpr std::size_t Pos = AppPrefLimit::WindowPos;
constexpr std::size_t Hint = AppPrefLimit::HintBlob;
constexpr bool Tight = true;

// clang-format off
inline constexpr std::array<PrefColumn, 26> kColumns = { {
//    value                 column                  #   kind        fallback no user start use            rule                     limit tight
    { UserName,             "USERNAME",             2,  Text,       0,       0,      0,    Read },
    { CurrentType,          "CURRENTTYPE",          3,  Identifier, All,     All,    All,  CachedWritten, AsStored,                Id },
    { CurrentCategory,      "CURRENTCATEGORY",      4,  Identifier, All,     All,    All,  CachedWritten, AsStored,                Id,   Tight },
    { WindowPos,            "WINDOWPOS",            5,  Text,       0,       0,      0,    CachedWritten, AsStored,                Pos },
    { SortInfo,             "SORTINFO",             6,  Bigint,     Sort,    Sort,   0,    CachedWritten },
    { ShowDetailPane,       "SHOWDETAILPANE",       7,  Flag,       1,       1,      1,    CachedWritten },
    { DetailPaneWidth,      "DETAILPANEWIDTH",      8,  Int,        Pane,    Pane,   Pane, CachedWritten, AtLeastMinimumPaneWidth },
    { AutoLock,             "AUTOLOCK",             9,  Flag,       1,       1,      0,    CachedWritten },
    { RowColor,             "ROWCOLOR",             24, Bigint,     White,   White,  White, CachedWritten },
    { SleepMinutes,         "SLEEPMINUTES",         25, Int,        10,      60,     60,   CachedWritten, CappedBySleepMaximum },
    { MaxSleepMinutes,      "MAXSLEEPMINUTES",      26, Int,        60,      60,     60,   Cached },
    { PwdGenFlag,           "PWDGENFLAG",           27, Bigint,     -1,      -1,     0,    CachedWritten },
    { CaseSensitiveSearch,  "CSAESENSITIVESEARCH",  28, Flag,       0,       0,      0,    Cached },
    { WholeWordSearch,      "WHOLEWORDSEARCH",      29, Flag,       0,       0,      0,    Cached },
    { HintQNo,              "HINTQNO",              30, Int,        -1,      -1,     -1,   Written,       AsStored,                0,    Tight },
    { HintQAnswer,          "HINTQANSWER",          31, Blob,       0,       0,      0,    Written,       AsStored,                Hint },
    { HintQuestion,         "HINTQUESTION",         32, Blob,       0,       0,      0,    Written,       AsStored,                Hint },
    { LastView,             "LASTVIEW",             33, Int,        0,       0,      1,    CachedWritten },
    { AutoSubmit,           "AUTOSUBMIT",           34, Flag,       0,       0,      0,    CachedWritten },
    { SearchColumn,         "SEARCHCOLUMN",         35, Flag,       0,       0,      0,    CachedWritten },
    { ClearClipboardOnExit, "CLEARCLIPBOARDONEXIT", 36, Flag,       0,       0,      0,    CachedWritten, AsStored,                0,    Tight },
    { ClearClipboardTimer,  "CLEARCLIPBOARDTIMER",  37, Timer,      1,       0,      0,    CachedWritten },
    { MinimiseToSysTray,    "MINIMISETOSYSTRAY",    38, Flag,       0,       0,      0,    CachedWritten },
    { LoginAttemptCount,    "LOGINATTEMPTCOUNT",    39, Int,        0,       0,      0,    CachedWritten, NotNegative },
    { ExportImportTip,      "EXPORTIMPORTTIP",      40, Bigint,     Tips,    Tips,   0,    CachedWritten },
    { BackupRestoreTip,     "BACKUPRESTORETIP",     41, Bigint,     Tips,    Tips,   0,    CachedWritten },
} };
// clang-format on
} // namespace AppPrefTable

// Every value of APPPREFTABLE with its column, in the order of AppPref.
inline constexpr const std::array<PrefColumn, 26>& kAppPrefColumns = AppPrefTable::kColumns;

constexpr const PrefColumn& PrefColumnOf(AppPref pref)
{
    return kAppPrefColumns[static_cast<std::size_t>(pref)];
}

constexpr bool appPrefTableInOrder()
{
    for (std::size_t i = 0; i < kAppPrefColumns.size(); ++i) {
        if (static_cast<std::size_t>(kAppPrefColumns[i].pref) != i)
            return false;
    }
    return true;
}
static_assert(appPrefTableInOrder(), "kAppPrefColumns must list the values in the order of AppPref");

// A preference value of any column; the alternative is the column's kind.
using PrefValue = std::variant<CUID, std::string, int32_t, bool, ClipboardTimer>;

template<PrefKind Kind> struct PrefKindType;
template<> struct PrefKindType<PrefKind::Identifier>
{
    using Type = CUID;
};
template<> struct PrefKindType<PrefKind::Text>
{
    using Type = std::string;
};
template<> struct PrefKindType<PrefKind::Blob>
{
    using Type = std::string;
};
template<> struct PrefKindType<PrefKind::Int>
{
    using Type = int32_t;
};
template<> struct PrefKindType<PrefKind::Bigint>
{
    using Type = int32_t;
};
template<> struct PrefKindType<PrefKind::Flag>
{
    using Type = bool;
};
template<> struct PrefKindType<PrefKind::Timer>
{
    using Type = ClipboardTimer;
};

// The type of a preference's value in memory.
template<AppPref Pref> using PrefType = typename PrefKindType<PrefColumnOf(Pref).kind>::Type;

// Per-user preferences on the server, one statement per column. A null user, a
// user without a row and a failed statement all give the column's default; a
// setter for a user without a row stores nothing. Setters tell why no
// statement ran or why it failed.
class CAppPrefs
{
public:
    static constexpr int32_t kDefaultSortInfo = AppPrefDefault::SortInfo;
    static constexpr int32_t kMinimumDetailPaneWidth = AppPrefDefault::MinimumDetailPaneWidth;
    static constexpr int32_t kDefaultRowColor = AppPrefDefault::RowColor;
    static constexpr int32_t kDefaultTips = AppPrefDefault::Tips;

    // The stored value of one column as its getter gives it: converted, with
    // the column's rule applied, or its default (see PrefColumn).
    static PrefValue Get(const CUserItem* user, AppPref pref);
    template<AppPref Pref> static PrefType<Pref> Get(const CUserItem* user)
    {
        return std::get<PrefType<Pref>>(Get(user, Pref));
    }
    // Stores the value of a column this client writes. A value of another type
    // than the column's, or a text longer than the column, is refused before
    // any statement runs.
    static WriteResult Set(const CUserItem* user, AppPref pref, const PrefValue& value);
    template<AppPref Pref> static WriteResult Set(const CUserItem* user, const PrefType<Pref>& value)
    {
        static_assert(PrefColumnOf(Pref).IsWritten(), "this client never writes the column");
        return Set(user, Pref, PrefValue(std::in_place_type<PrefType<Pref>>, value));
    }
    // The column's value without a row (or without a user), and before the cache's first load.
    static PrefValue DefaultOf(AppPref pref, bool hasUser);
    static PrefValue CacheStartOf(AppPref pref);

    // The named getters and setters of the columns.
    static std::string GetUserName(const CUserItem* user) { return Get<AppPref::UserName>(user); }
    static CUID GetCurrentType(const CUserItem* user) { return Get<AppPref::CurrentType>(user); }
    static WriteResult SetCurrentType(const CUserItem* user, const CUID& type)
    {
        return Set<AppPref::CurrentType>(user, type);
    }
    static CUID GetCurrentCategory(const CUserItem* user) { return Get<AppPref::CurrentCategory>(user); }
    static WriteResult SetCurrentCategory(const CUserItem* user, const CUID& group)
    {
        return Set<AppPref::CurrentCategory>(user, group);
    }
    static std::string GetWindowPos(const CUserItem* user) { return Get<AppPref::WindowPos>(user); }
    static WriteResult SetWindowPos(const CUserItem* user, std::string_view placement)
    {
        return Set<AppPref::WindowPos>(user, std::string(placement));
    }
    static int32_t GetSortInfo(const CUserItem* user) { return Get<AppPref::SortInfo>(user); }
    static WriteResult SetSortInfo(const CUserItem* user, int32_t sortInfo)
    {
        return Set<AppPref::SortInfo>(user, sortInfo);
    }
    static bool GetShowDetailPane(const CUserItem* user) { return Get<AppPref::ShowDetailPane>(user); }
    static WriteResult SetShowDetailPane(const CUserItem* user, bool show)
    {
        return Set<AppPref::ShowDetailPane>(user, show);
    }
    static int32_t GetDetailPaneWidth(const CUserItem* user) { return Get<AppPref::DetailPaneWidth>(user); }
    static WriteResult SetDetailPaneWidth(const CUserItem* user, int32_t width)
    {
        return Set<AppPref::DetailPaneWidth>(user, width);
    }
    static bool GetAutoLock(const CUserItem* user) { return Get<AppPref::AutoLock>(user); }
    static WriteResult SetAutoLock(const CUserItem* user, bool on)
    {
        return Set<AppPref::AutoLock>(user, on);
    }
    static int32_t GetRowColor(const CUserItem* user) { return Get<AppPref::RowColor>(user); }
    static WriteResult SetRowColor(const CUserItem* user, int32_t color)
    {
        return Set<AppPref::RowColor>(user, color);
    }
    // Never above the cached maximum (CAppPrefMgr).
    static int32_t GetSleepMinutes(const CUserItem* user) { return Get<AppPref::SleepMinutes>(user); }
    static WriteResult SetSleepMinutes(const CUserItem* user, int32_t minutes)
    {
        return Set<AppPref::SleepMinutes>(user, minutes);
    }
    static int32_t GetMaxSleepMinutes(const CUserItem* user) { return Get<AppPref::MaxSleepMinutes>(user); }
    static int32_t GetPwdGenFlag(const CUserItem* user) { return Get<AppPref::PwdGenFlag>(user); }
    static WriteResult SetPwdGenFlag(const CUserItem* user, int32_t flags)
    {
        return Set<AppPref::PwdGenFlag>(user, flags);
    }
    static bool GetCaseSensitiveSearch(const CUserItem* user)
    {
        return Get<AppPref::CaseSensitiveSearch>(user);
    }
    static bool GetWholeWordSearch(const CUserItem* user) { return Get<AppPref::WholeWordSearch>(user); }
    static int32_t GetHintQNo(const CUserItem* user) { return Get<AppPref::HintQNo>(user); }
    static WriteResult SetHintQNo(const CUserItem* user, int32_t number)
    {
        return Set<AppPref::HintQNo>(user, number);
    }
    static std::string GetHintQAnswer(const CUserItem* user) { return Get<AppPref::HintQAnswer>(user); }
    static WriteResult SetHintQAnswer(const CUserItem* user, std::string_view bytes)
    {
        return Set<AppPref::HintQAnswer>(user, std::string(bytes));
    }
    static std::string GetHintQuestion(const CUserItem* user) { return Get<AppPref::HintQuestion>(user); }
    static WriteResult SetHintQuestion(const CUserItem* user, std::string_view bytes)
    {
        return Set<AppPref::HintQuestion>(user, std::string(bytes));
    }
    static int32_t GetLastView(const CUserItem* user) { return Get<AppPref::LastView>(user); }
    static WriteResult SetLastView(const CUserItem* user, int32_t view)
    {
        return Set<AppPref::LastView>(user, view);
    }
    static bool GetAutoSubmit(const CUserItem* user) { return Get<AppPref::AutoSubmit>(user); }
    static WriteResult SetAutoSubmit(const CUserItem* user, bool on)
    {
        return Set<AppPref::AutoSubmit>(user, on);
    }
    static bool GetSearchColumn(const CUserItem* user) { return Get<AppPref::SearchColumn>(user); }
    static WriteResult SetSearchColumn(const CUserItem* user, bool firstFieldOnly)
    {
        return Set<AppPref::SearchColumn>(user, firstFieldOnly);
    }
    static bool GetClearClipboardOnExit(const CUserItem* user)
    {
        return Get<AppPref::ClearClipboardOnExit>(user);
    }
    static WriteResult SetClearClipboardOnExit(const CUserItem* user, bool on)
    {
        return Set<AppPref::ClearClipboardOnExit>(user, on);
    }
    static ClipboardTimer GetClearClipboardTimer(const CUserItem* user)
    {
        return Get<AppPref::ClearClipboardTimer>(user);
    }
    static WriteResult SetClearClipboardTimer(const CUserItem* user, const ClipboardTimer& timer)
    {
        return Set<AppPref::ClearClipboardTimer>(user, timer);
    }
    static bool GetMinimiseToSysTray(const CUserItem* user) { return Get<AppPref::MinimiseToSysTray>(user); }
    static WriteResult SetMinimiseToSysTray(const CUserItem* user, bool on)
    {
        return Set<AppPref::MinimiseToSysTray>(user, on);
    }
    static int32_t GetLoginAttemptCount(const CUserItem* user)
    {
        return Get<AppPref::LoginAttemptCount>(user);
    }
    static WriteResult SetLoginAttemptCount(const CUserItem* user, int32_t count)
    {
        return Set<AppPref::LoginAttemptCount>(user, count);
    }
    static int32_t GetExportImportTip(const CUserItem* user) { return Get<AppPref::ExportImportTip>(user); }
    static WriteResult SetExportImportTip(const CUserItem* user, int32_t flags)
    {
        return Set<AppPref::ExportImportTip>(user, flags);
    }
    static int32_t GetBackupRestoreTip(const CUserItem* user) { return Get<AppPref::BackupRestoreTip>(user); }
    static WriteResult SetBackupRestoreTip(const CUserItem* user, int32_t flags)
    {
        return Set<AppPref::BackupRestoreTip>(user, flags);
    }

    // Fills font from the user's row (height converted from points to the
    // screen's logical pixels); the face name only when that face is installed.
    // Returns false, leaving font as the caller preset it, when there is no row.
    static bool GetFont(const CUserItem* user, const FontScreen& screen, LogFont& font);
    // Stores the font with its height in points. internalLeading is the font's,
    // needed only for a positive (cell) height.
    static WriteResult SetFont(const CUserItem* user, const FontScreen& screen, const LogFont& font,
                               int32_t internalLeading = 0);
    // The conversions between stored points and logical heights.
    static int32_t PointsToLogicalHeight(int32_t points, int logicalDpiY);
    static int32_t LogicalHeightToPoints(int32_t height, int logicalDpiY, int32_t internalLeading = 0);

    // The user's own list layout (the COLUMNINFOTABLE row for all types); the
    // default layout when there is none.
    static CShowColumns GetColumns(const CUserItem* user);
    static WriteResult SetColumns(const CUserItem* user, const CShowColumns& layout);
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

    // The cached value of a column the cache keeps (its start value for any other).
    const PrefValue& Get(AppPref pref) const { return m_values[static_cast<std::size_t>(pref)]; }
    template<AppPref Pref> const PrefType<Pref>& Get() const
    {
        static_assert(PrefColumnOf(Pref).IsCached(), "the cache does not keep the column");
        return std::get<PrefType<Pref>>(Get(Pref));
    }
    // Keeps the value, then stores it for the user. A value the column cannot
    // take (another type, a text too long) changes neither.
    WriteResult Set(const CUserItem* user, AppPref pref, const PrefValue& value);
    template<AppPref Pref> WriteResult Set(const CUserItem* user, const PrefType<Pref>& value)
    {
        static_assert(PrefColumnOf(Pref).IsCached() && PrefColumnOf(Pref).IsWritten(),
                      "the cache does not write the column");
        return Set(user, Pref, PrefValue(std::in_place_type<PrefType<Pref>>, value));
    }

    // The named accessors of the cached values.
    CUID GetCurrentType() const { return Get<AppPref::CurrentType>(); }
    CUID GetCurrentCategory() const { return Get<AppPref::CurrentCategory>(); }
    const std::string& GetWindowPos() const { return Get<AppPref::WindowPos>(); }
    int32_t GetSortInfo() const { return Get<AppPref::SortInfo>(); }
    bool GetShowDetailPane() const { return Get<AppPref::ShowDetailPane>(); }
    int32_t GetDetailPaneWidth() const { return Get<AppPref::DetailPaneWidth>(); }
    bool GetAutoLock() const { return Get<AppPref::AutoLock>(); }
    int32_t GetRowColor() const { return Get<AppPref::RowColor>(); }
    int32_t GetSleepMinutes() const { return Get<AppPref::SleepMinutes>(); }
    int32_t GetMaxSleepMinutes() const { return Get<AppPref::MaxSleepMinutes>(); }
    int32_t GetPwdGenFlag() const { return Get<AppPref::PwdGenFlag>(); }
    bool GetCaseSensitiveSearch() const { return Get<AppPref::CaseSensitiveSearch>(); }
    bool GetWholeWordSearch() const { return Get<AppPref::WholeWordSearch>(); }
    int32_t GetLastView() const { return Get<AppPref::LastView>(); }
    bool GetAutoSubmit() const { return Get<AppPref::AutoSubmit>(); }
    bool GetSearchColumn() const { return Get<AppPref::SearchColumn>(); }
    bool GetClearClipboardOnExit() const { return Get<AppPref::ClearClipboardOnExit>(); }
    ClipboardTimer GetClearClipboardTimer() const { return Get<AppPref::ClearClipboardTimer>(); }
    bool GetMinimiseToSysTray() const { return Get<AppPref::MinimiseToSysTray>(); }
    int32_t GetLoginAttemptCount() const { return Get<AppPref::LoginAttemptCount>(); }
    int32_t GetExportImportTip() const { return Get<AppPref::ExportImportTip>(); }
    int32_t GetBackupRestoreTip() const { return Get<AppPref::BackupRestoreTip>(); }
    const CShowColumns& GetColumns() const { return m_columns; }
    const CPwdPolicy& GetPasswordPolicy() const { return m_policy; }

    WriteResult SetCurrentType(const CUserItem* user, const CUID& type)
    {
        return Set<AppPref::CurrentType>(user, type);
    }
    WriteResult SetCurrentCategory(const CUserItem* user, const CUID& group)
    {
        return Set<AppPref::CurrentCategory>(user, group);
    }
    WriteResult SetWindowPos(const CUserItem* user, std::string_view placement)
    {
        return Set<AppPref::WindowPos>(user, std::string(placement));
    }
    WriteResult SetSortInfo(const CUserItem* user, int32_t sortInfo)
    {
        return Set<AppPref::SortInfo>(user, sortInfo);
    }
    WriteResult SetShowDetailPane(const CUserItem* user, bool show)
    {
        return Set<AppPref::ShowDetailPane>(user, show);
    }
    WriteResult SetDetailPaneWidth(const CUserItem* user, int32_t width)
    {
        return Set<AppPref::DetailPaneWidth>(user, width);
    }
    WriteResult SetAutoLock(const CUserItem* user, bool on) { return Set<AppPref::AutoLock>(user, on); }
    WriteResult SetRowColor(const CUserItem* user, int32_t color)
    {
        return Set<AppPref::RowColor>(user, color);
    }
    WriteResult SetSleepMinutes(const CUserItem* user, int32_t minutes)
    {
        return Set<AppPref::SleepMinutes>(user, minutes);
    }
    WriteResult SetPwdGenFlag(const CUserItem* user, int32_t flags)
    {
        return Set<AppPref::PwdGenFlag>(user, flags);
    }
    WriteResult SetLastView(const CUserItem* user, int32_t view)
    {
        return Set<AppPref::LastView>(user, view);
    }
    WriteResult SetAutoSubmit(const CUserItem* user, bool on) { return Set<AppPref::AutoSubmit>(user, on); }
    WriteResult SetSearchColumn(const CUserItem* user, bool firstFieldOnly)
    {
        return Set<AppPref::SearchColumn>(user, firstFieldOnly);
    }
    WriteResult SetClearClipboardOnExit(const CUserItem* user, bool on)
    {
        return Set<AppPref::ClearClipboardOnExit>(user, on);
    }
    WriteResult SetClearClipboardTimer(const CUserItem* user, const ClipboardTimer& timer)
    {
        return Set<AppPref::ClearClipboardTimer>(user, timer);
    }
    WriteResult SetMinimiseToSysTray(const CUserItem* user, bool on)
    {
        return Set<AppPref::MinimiseToSysTray>(user, on);
    }
    WriteResult SetLoginAttemptCount(const CUserItem* user, int32_t count)
    {
        return Set<AppPref::LoginAttemptCount>(user, count);
    }
    WriteResult SetExportImportTip(const CUserItem* user, int32_t flags)
    {
        return Set<AppPref::ExportImportTip>(user, flags);
    }
    WriteResult SetBackupRestoreTip(const CUserItem* user, int32_t flags)
    {
        return Set<AppPref::BackupRestoreTip>(user, flags);
    }
    WriteResult SetColumns(const CUserItem* user, const CShowColumns& layout);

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
    CAppPrefMgr();

    std::array<PrefValue, kAppPrefColumns.size()> m_values;
    CShowColumns m_columns;
    CPwdPolicy m_policy;
};
