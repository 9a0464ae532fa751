// Per-user preferences against the test server: defaults, conversions, the
// cache, the font and column layout rows, refusals and the local folders.

#include "ItemStoreFixture.h"
#include "storage/AppPrefs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

// A value of a number, flag, identifier or timer column as one number:
// identifiers as their integer, a timer as 1000 when on plus its minutes.
int64_t asNumber(const PrefValue& value)
{
    if (const auto* uid = std::get_if<CUID>(&value))
        return static_cast<int64_t>(uid->AsInteger());
    if (const auto* number = std::get_if<int32_t>(&value))
        return *number;
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? 1 : 0;
    // A timer on for 7 minutes gives 1007 and off for 7 minutes gives 7, keeping the flag and the
    // minutes apart while minutes stay below 1000.
    if (const auto* timer = std::get_if<ClipboardTimer>(&value))
        return (timer->enabled ? 1000 : 0) + timer->minutes;
    return -12345; // a text
}

// The value of the column's kind that asNumber gives as number.
PrefValue valueOf(const PrefColumn& column, int64_t number)
{
    // Int and Bigint columns both take int32_t values, so a number beyond 32 bits is cut here.
    switch (column.kind) {
    case PrefKind::Int:
    case PrefKind::Bigint:
        return static_cast<int32_t>(number);
    case PrefKind::Flag:
        return number != 0;
    case PrefKind::Timer:
        // The inverse of asNumber's timer form: 1007 gives on with 7 minutes, 7 gives off with 7
        // minutes.
        return ClipboardTimer { number >= 1000, static_cast<int32_t>(number % 1000) };
    default:
        // Identifier and text columns have no number form; reaching here fails the current test
        // and returns a default-built value.
        QTest::qFail("no number form for this column", __FILE__, __LINE__);
        return {};
    }
}

const PrefColumn& columnNamed(const QString& name)
{
    // A linear search over the column table by name; an unknown name stops the whole run with
    // qFatal instead of failing one test.
    const auto found = std::find_if(kAppPrefColumns.begin(), kAppPrefColumns.end(),
                                    [&](const PrefColumn& c) { return name == QLatin1String(c.name); });
    if (found == kAppPrefColumns.end())
        qFatal("no column %s", qPrintable(name));
    return *found;
}

bool isText(const PrefColumn& column)
{
    // Text and Blob columns are the ones asNumber cannot express as a number.
    return column.kind == PrefKind::Text || column.kind == PrefKind::Blob;
}

const char* nameOf(const PrefColumn& column)
{
    // Serves as the QVERIFY2 message, so a failing step of a loop over the columns names its
    // column.
    return column.name.data(); // the names are literals
}

std::string repeat(char c, std::size_t n)
{
    return std::string(n, c);
}

} // namespace

class TestAppPrefs : public QObject
{
    Q_OBJECT

    ItemStoreFixture m_fixture;
    // A private home directory, so the folder tests create their folders inside a temporary tree
    // that is removed with the object.
    QTemporaryDir m_home;
    // Set while the client's SELECT on the preference table is revoked, so cleanup grants it back
    // even when a test fails midway.
    bool m_prefTableRevoked = false;

    const CUserItem* user() const { return m_fixture.User(); }
    TestSafe& safe() { return m_fixture.Safe(); }

    // The user's row as the administration tool makes it.
    void recreateRow()
    {
        // Deleting first lets the insert run whether or not a row exists; every column the insert
        // does not name takes the table's default.
        safe().Admin().ExecuteWith("DELETE FROM APPPREFTABLE WHERE USERID = ?", { m_fixture.UserId() });
        safe().Admin().ExecuteWith(
            "INSERT INTO APPPREFTABLE (USERID, USERNAME, HINTQANSWER, HINTQUESTION) VALUES(?, ?, '', '')",
            { m_fixture.UserId(), ItemStoreFixture::kClientName });
    }

    void deleteRow()
    {
        // Leaves the user without a row, the case the fallback tests need.
        safe().Admin().ExecuteWith("DELETE FROM APPPREFTABLE WHERE USERID = ?", { m_fixture.UserId() });
    }

    void setRaw(const std::string& assignments)
    {
        // The assignments are spliced into the SQL text as given, while the user id is bound as a
        // parameter.
        safe().Admin().ExecuteWith("UPDATE APPPREFTABLE SET " + assignments + " WHERE USERID = ?",
                                   { m_fixture.UserId() });
    }

    std::string raw(const std::string& column)
    {
        // Returns the first row's value as text, or a marker distinct from any stored value when
        // the user has no row.
        const auto rows = safe().QueryRows("SELECT " + column + " FROM APPPREFTABLE WHERE USERID = ?",
                                           { m_fixture.UserId() });
        return rows.empty() ? std::string("<no row>") : rows.at(0).at(0);
    }

    // The client's server account as GRANT and REVOKE name it.
    std::string clientAccount()
    {
        // QUOTE wraps the user and the host in quotes, so the pair can follow TO or FROM exactly
        // as it stands.
        const auto rows
            = safe().QueryRows("SELECT CONCAT(QUOTE(User), '@', QUOTE(Host)) FROM mysql.user WHERE User = ?",
                               { ItemStoreFixture::kClientName });
        return rows.at(0).at(0);
    }

    int64_t rowCount()
    {
        return safe().QueryInt("SELECT COUNT(*) FROM APPPREFTABLE WHERE USERID = ?", { m_fixture.UserId() });
    }

private slots:
    void initTestCase()
    {
        // The local folders go under the documents folder of a private home.
        QVERIFY(m_home.isValid());
        // XDG_CONFIG_HOME moves as well, so a user-dirs file in the real configuration folder
        // cannot send the documents folder outside the temporary home.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/.config"));
        // The conversions and folders need no server; the rest skip without one.
        if (TestServer::IsConfigured())
            m_fixture.Create("");
    }

    // Each test starts from a freshly made row and a reset cache, so no value carries over from
    // the test before.
    void init()
    {
        if (!TestServer::IsConfigured())
            return;
        recreateRow();
        CAppPrefMgr::GetInstance()->ResetCache();
    }

    void cleanup()
    {
        if (!TestServer::IsConfigured())
            return;
        // The grant is restored before SignIn, so the new session can read the table again.
        if (m_prefTableRevoked) {
            safe().Exec("GRANT SELECT ON TESSARINDB.APPPREFTABLE TO " + clientAccount());
            m_prefTableRevoked = false;
        }
        m_fixture.SignIn(); // a test may have ended the client's session
    }

    // --- conversions without the server ---

    void mulDiv_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("result");
        // MulDiv multiplies, then divides, rounding to nearest with halves away from zero: 10 × 96
        // / 72 = 13.33 gives 13, 13 × 72 / 96 = 9.75 gives 10, and 1 × 1 / 2 = 0.5 gives 1.
        QTest::newRow("exact") << 9 << 96 << 72 << 12;
        QTest::newRow("rounds down") << 10 << 96 << 72 << 13; // 13.33
        QTest::newRow("rounds up") << 13 << 72 << 96 << 10; // 9.75
        QTest::newRow("half away from zero") << 1 << 1 << 2 << 1;
        QTest::newRow("negative half away from zero") << -1 << 1 << 2 << -1;
        QTest::newRow("negative") << -13 << 72 << 96 << -10;
        QTest::newRow("negative divisor") << 13 << 72 << -96 << -10;
        // A zero divisor and a result beyond 32 bits both give −1; 0x40000000 × 8 overflows 32
        // bits on the way, yet divided by 16 it gives 0x20000000, so the product must be held
        // wider.
        QTest::newRow("no divisor") << 5 << 7 << 0 << -1;
        QTest::newRow("too large") << 0x7FFFFFFF << 4 << 1 << -1;
        QTest::newRow("wide intermediate") << 0x40000000 << 8 << 16 << 0x20000000;
    }

    void mulDiv()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(int, result);
        QCOMPARE(MulDiv(a, b, c), result);
    }

    void fontHeightsRoundTripThroughPoints()
    {
        // Every whole point size from 1 to 72 at five resolutions must survive the trip to a
        // negative logical height and back.
        for (int dpi : { 72, 96, 120, 144, 192 }) {
            for (int points = 1; points <= 72; ++points) {
                const int32_t height = CAppPrefs::PointsToLogicalHeight(points, dpi);
                QVERIFY(height < 0);
                QCOMPARE(CAppPrefs::LogicalHeightToPoints(height, dpi), points);
            }
        }
        // 10 points at 96 dpi: 10 × 96 / 72 = 13.33, rounded to 13 and made negative; zero stays
        // zero in both directions.
        QCOMPARE(CAppPrefs::PointsToLogicalHeight(10, 96), -13);
        QCOMPARE(CAppPrefs::PointsToLogicalHeight(0, 96), 0);
        // A cell height leaves out the internal leading.
        QCOMPARE(CAppPrefs::LogicalHeightToPoints(20, 96, 4), 12);
        QCOMPARE(CAppPrefs::LogicalHeightToPoints(0, 96), 0);
        // A screen that reports no resolution is taken as 96 dots per inch.
        QCOMPARE(CAppPrefs::PointsToLogicalHeight(9, 0), -12);
    }

    // --- defaults ---

    // The defaults the session relies on (auto-lock on, tips shown, the list
    // sorted by its first text column), checked apart from the table that
    // holds them.
    void defaultsOfTheColumns_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<qlonglong>("withoutRow");
        QTest::addColumn<qlonglong>("withoutUser");
        // withoutRow is the default for a user who has no row and withoutUser for a null user;
        // they differ only for SLEEPMINUTES and CLEARCLIPBOARDTIMER.
        QTest::newRow("CURRENTTYPE") << "CURRENTTYPE" << 0xFFFFLL << 0xFFFFLL;
        QTest::newRow("CURRENTCATEGORY") << "CURRENTCATEGORY" << 0xFFFFLL << 0xFFFFLL;
        QTest::newRow("SORTINFO") << "SORTINFO" << 65539LL << 65539LL;
        QTest::newRow("SHOWDETAILPANE") << "SHOWDETAILPANE" << 1LL << 1LL;
        QTest::newRow("DETAILPANEWIDTH") << "DETAILPANEWIDTH" << 250LL << 250LL;
        QTest::newRow("AUTOLOCK") << "AUTOLOCK" << 1LL << 1LL;
        QTest::newRow("ROWCOLOR") << "ROWCOLOR" << 0xFFFFFFLL << 0xFFFFFFLL;
        QTest::newRow("SLEEPMINUTES") << "SLEEPMINUTES" << 10LL << 60LL;
        QTest::newRow("MAXSLEEPMINUTES") << "MAXSLEEPMINUTES" << 60LL << 60LL;
        QTest::newRow("PWDGENFLAG") << "PWDGENFLAG" << -1LL << -1LL;
        QTest::newRow("HINTQNO") << "HINTQNO" << -1LL << -1LL;
        QTest::newRow("LASTVIEW") << "LASTVIEW" << 0LL << 0LL;
        QTest::newRow("CLEARCLIPBOARDTIMER") << "CLEARCLIPBOARDTIMER" << 1LL << 0LL; // off, 1 or 0 minutes
        QTest::newRow("EXPORTIMPORTTIP") << "EXPORTIMPORTTIP" << 65537LL << 65537LL;
        QTest::newRow("BACKUPRESTORETIP") << "BACKUPRESTORETIP" << 65537LL << 65537LL;
    }

    void defaultsOfTheColumns()
    {
        QFETCH(QString, column);
        QFETCH(qlonglong, withoutRow);
        QFETCH(qlonglong, withoutUser);
        const PrefColumn& c = columnNamed(column);
        // DefaultOf with true gives the default for a user without a row, and with false the one
        // for a null user, as defaultsWithoutRowOrUser pairs them.
        QCOMPARE(asNumber(CAppPrefs::DefaultOf(c.pref, true)), withoutRow);
        QCOMPARE(asNumber(CAppPrefs::DefaultOf(c.pref, false)), withoutUser);
    }

    // Every column of the table reads as its default without a row or a user.
    void defaultsWithoutRowOrUser()
    {
        TESSARIN_REQUIRE_SERVER();
        // With the row gone every getter falls back: a text column reads as an empty string and
        // the column layout as a default-built CShowColumns.
        deleteRow();
        for (const PrefColumn& c : kAppPrefColumns) {
            QVERIFY2(CAppPrefs::Get(user(), c.pref) == CAppPrefs::DefaultOf(c.pref, true), nameOf(c));
            QVERIFY2(CAppPrefs::Get(nullptr, c.pref) == CAppPrefs::DefaultOf(c.pref, false), nameOf(c));
            if (isText(c))
                QVERIFY2(CAppPrefs::Get(user(), c.pref) == PrefValue(std::string()), nameOf(c));
        }
        QVERIFY(CAppPrefs::GetColumns(user()) == CShowColumns());
    }

    void loadWithoutRowGivesTheGettersDefaults()
    {
        TESSARIN_REQUIRE_SERVER();
        deleteRow();
        auto mgr = CAppPrefMgr::GetInstance();
        // A load without a row still reports success, and each cached value must equal what its
        // single getter gives.
        QVERIFY(mgr->LoadPreferences(user()));
        for (const PrefColumn& c : kAppPrefColumns) {
            if (c.IsCached())
                QVERIFY2(mgr->Get(c.pref) == CAppPrefs::Get(user(), c.pref), nameOf(c));
        }
    }

    // Only the columns this client writes have a setter, and only the cached
    // ones a setter in the cache; the types of the values come from the table.
    void typedAccessFollowsTheTable()
    {
        // These fail at compile time if the table gives a column another value type.
        static_assert(std::is_same_v<PrefType<AppPref::AutoLock>, bool>);
        static_assert(std::is_same_v<PrefType<AppPref::SortInfo>, int32_t>);
        static_assert(std::is_same_v<PrefType<AppPref::CurrentType>, CUID>);
        static_assert(std::is_same_v<PrefType<AppPref::HintQAnswer>, std::string>);
        static_assert(std::is_same_v<PrefType<AppPref::ClearClipboardTimer>, ClipboardTimer>);
        for (const PrefColumn& c : kAppPrefColumns) {
            // Column numbers lie between 2 and 41, each written text column carries a positive
            // length limit, and the cache holds each column's start value before any load.
            QVERIFY2(c.number >= 2 && c.number <= 41, nameOf(c));
            QVERIFY2(!isText(c) || c.limit > 0 || !c.IsWritten(), nameOf(c));
            QVERIFY2(CAppPrefMgr::GetInstance()->Get(c.pref) == CAppPrefs::CacheStartOf(c.pref), nameOf(c));
        }
        // A value of another type than the column's is refused before anything runs.
        auto mgr = CAppPrefMgr::GetInstance();
        // An int32_t for the bool AUTOLOCK column is refused with NoItem and leaves the cached
        // value at its start, false.
        QCOMPARE(mgr->Set(user(), AppPref::AutoLock, PrefValue(int32_t(1))).status, WriteStatus::NoItem);
        QCOMPARE(mgr->GetAutoLock(), false);
        QCOMPARE(CAppPrefs::Set(user(), AppPref::MaxSleepMinutes, PrefValue(int32_t(99))).status,
                 WriteStatus::NoItem);
    }

    void changesOfAUserWithoutRowAreNotStored()
    {
        TESSARIN_REQUIRE_SERVER();
        deleteRow();
        auto mgr = CAppPrefMgr::GetInstance();
        // For a user without a row the setters report success yet insert no row, while the stored
        // getter keeps giving the default.
        QVERIFY(mgr->SetSortInfo(user(), 4));
        QVERIFY(mgr->SetWindowPos(user(), "0001 0002 0003 0004 0000"));
        QVERIFY(CAppPrefs::SetHintQAnswer(user(), "hint"));
        QCOMPARE(rowCount(), 0);
        QCOMPARE(mgr->GetSortInfo(), 4); // the cache keeps it for the session
        QCOMPARE(CAppPrefs::GetSortInfo(user()), CAppPrefs::kDefaultSortInfo);
    }

    void nullUserStoresNothing()
    {
        TESSARIN_REQUIRE_SERVER();
        // A null user is refused with NoItem naming the column, and the row keeps the SORTINFO it
        // was made with.
        const WriteResult refused = CAppPrefs::SetSortInfo(nullptr, 7);
        QCOMPARE(refused.status, WriteStatus::NoItem);
        QCOMPARE(refused.column, std::string("SORTINFO"));
        QVERIFY(!CAppPrefs::SetColumns(nullptr, CShowColumns()));
        QCOMPARE(raw("SORTINFO"), std::string("65539"));
    }

    // --- round trips ---

    void roundTrip_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<QString>("stored");

        QTest::newRow("SORTINFO") << "SORTINFO" << qlonglong(4) << "4";
        // The rows give the value set, as asNumber forms it, and the text stored: a negative
        // SORTINFO is stored sign-extended, and a timer stores its minutes when on and 0 when off,
        // so 1007 stores 7 and 7 stores 0.
        QTest::newRow("SORTINFO sign-extended") << "SORTINFO" << qlonglong(-65536) << "-65536";
        QTest::newRow("SHOWDETAILPANE") << "SHOWDETAILPANE" << qlonglong(0) << "0";
        QTest::newRow("DETAILPANEWIDTH") << "DETAILPANEWIDTH" << qlonglong(320) << "320";
        QTest::newRow("AUTOLOCK") << "AUTOLOCK" << qlonglong(0) << "0";
        QTest::newRow("ROWCOLOR") << "ROWCOLOR" << qlonglong(0x00C0FFEE) << "12648430";
        QTest::newRow("SLEEPMINUTES") << "SLEEPMINUTES" << qlonglong(25) << "25";
        QTest::newRow("PWDGENFLAG") << "PWDGENFLAG" << qlonglong(0x2F) << "47";
        QTest::newRow("HINTQNO") << "HINTQNO" << qlonglong(3) << "3";
        QTest::newRow("LASTVIEW") << "LASTVIEW" << qlonglong(2) << "2";
        QTest::newRow("AUTOSUBMIT") << "AUTOSUBMIT" << qlonglong(1) << "1";
        QTest::newRow("SEARCHCOLUMN") << "SEARCHCOLUMN" << qlonglong(1) << "1";
        QTest::newRow("CLEARCLIPBOARDONEXIT") << "CLEARCLIPBOARDONEXIT" << qlonglong(1) << "1";
        QTest::newRow("CLEARCLIPBOARDTIMER on") << "CLEARCLIPBOARDTIMER" << qlonglong(1007) << "7";
        QTest::newRow("CLEARCLIPBOARDTIMER off") << "CLEARCLIPBOARDTIMER" << qlonglong(7) << "0";
        QTest::newRow("MINIMISETOSYSTRAY") << "MINIMISETOSYSTRAY" << qlonglong(1) << "1";
        QTest::newRow("LOGINATTEMPTCOUNT") << "LOGINATTEMPTCOUNT" << qlonglong(6) << "6";
        QTest::newRow("EXPORTIMPORTTIP") << "EXPORTIMPORTTIP" << qlonglong(0x10000) << "65536";
        QTest::newRow("BACKUPRESTORETIP") << "BACKUPRESTORETIP" << qlonglong(1) << "1";
    }

    // Each setter goes through the cache to the server; the getter reads it back.
    void roundTrip()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(QString, column);
        QFETCH(qlonglong, value);
        QFETCH(QString, stored);
        auto mgr = CAppPrefMgr::GetInstance();
        const PrefColumn& c = columnNamed(column);
        const PrefValue set = valueOf(c, value);
        // Columns outside the cache have only the CAppPrefs setter.
        QVERIFY(c.IsCached() ? mgr->Set(user(), c.pref, set) : CAppPrefs::Set(user(), c.pref, set));
        QCOMPARE(raw(column.toStdString()), stored.toStdString());

        // A timer set off is stored as 0, which the getter reads as off with 1 minute, that is 1;
        // the cache still holds the minutes set, so it is compared with value itself.
        const int64_t expected = c.kind == PrefKind::Timer && value < 1000 ? 1 : value;
        QCOMPARE(asNumber(CAppPrefs::Get(user(), c.pref)), expected);
        if (c.IsCached())
            QCOMPARE(asNumber(mgr->Get(c.pref)), value);
    }

    void identifiersAndTextsRoundTrip()
    {
        TESSARIN_REQUIRE_SERVER();
        auto mgr = CAppPrefMgr::GetInstance();
        // Both literals must parse, since the result is dereferenced; identifiers are stored as
        // their 16 upper-case hex digits.
        const CUID type = *CUID::Parse("0000000000000012");
        const CUID group = *CUID::Parse("A1B2C3D4E5F60718");
        QVERIFY(mgr->SetCurrentType(user(), type));
        QVERIFY(mgr->SetCurrentCategory(user(), group));
        QCOMPARE(raw("CURRENTCATEGORY"), std::string("A1B2C3D4E5F60718"));
        QCOMPARE(CAppPrefs::GetCurrentType(user()), type);
        QCOMPARE(CAppPrefs::GetCurrentCategory(user()), group);

        // A quote in a text is bound, not pasted.
        const std::string placement = "0010 0020 0800 0600 0001'; DELETE FROM APPPREFTABLE; --";
        QVERIFY(mgr->SetWindowPos(user(), placement));
        QCOMPARE(CAppPrefs::GetWindowPos(user()), placement);
        // Still exactly one row, so the DELETE inside the text never ran.
        QCOMPARE(rowCount(), 1);
        // USERNAME keeps the name recreateRow wrote.
        QCOMPARE(CAppPrefs::GetUserName(user()), std::string(ItemStoreFixture::kClientName));
    }

    void hintBlobsKeepEveryByte()
    {
        TESSARIN_REQUIRE_SERVER();
        // The length 11 keeps the zero bytes, the last one included, inside the answer; the quote,
        // double quote and backslash check escaping, and 4000 bytes of 0x80 check a long question
        // that is not valid UTF-8.
        const std::string answer("\x01\x00\xFF'\"\\ end\x00", 11);
        const std::string question(4000, '\x80');
        QVERIFY(CAppPrefs::SetHintQAnswer(user(), answer));
        QVERIFY(CAppPrefs::SetHintQuestion(user(), question));
        QCOMPARE(CAppPrefs::GetHintQAnswer(user()), answer);
        QCOMPARE(CAppPrefs::GetHintQuestion(user()), question);
        // An empty answer is stored and read back as empty.
        QVERIFY(CAppPrefs::SetHintQAnswer(user(), ""));
        QCOMPARE(CAppPrefs::GetHintQAnswer(user()), std::string());
    }

    // --- stored values the getters convert ---

    void storedValuesAreConverted_data()
    {
        QTest::addColumn<QString>("assignment");
        QTest::addColumn<QString>("column");
        QTest::addColumn<qlonglong>("read");

        // Rows give a raw assignment and what the getters read: width 100 reads as 250, a negative
        // attempt count as 0, a timer of 0 or below as off with 1 minute and 5 as on with 5, a
        // malformed identifier as 0, a wide BIGINT by its low 32 bits, and SLEEPMINUTES capped at
        // 60.
        QTest::newRow("narrow detail pane") << "DETAILPANEWIDTH = 100"
                                            << "DETAILPANEWIDTH" << qlonglong(250);
        QTest::newRow("negative attempts") << "LOGINATTEMPTCOUNT = -4"
                                           << "LOGINATTEMPTCOUNT" << qlonglong(0);
        QTest::newRow("clipboard timer off") << "CLEARCLIPBOARDTIMER = 0"
                                             << "CLEARCLIPBOARDTIMER" << qlonglong(1);
        QTest::newRow("clipboard timer negative") << "CLEARCLIPBOARDTIMER = -3"
                                                  << "CLEARCLIPBOARDTIMER" << qlonglong(1);
        QTest::newRow("clipboard timer on") << "CLEARCLIPBOARDTIMER = 5"
                                            << "CLEARCLIPBOARDTIMER" << qlonglong(1005);
        QTest::newRow("malformed type identifier") << "CURRENTTYPE = 'not an id'"
                                                   << "CURRENTTYPE" << qlonglong(0);
        QTest::newRow("wide BIGINT keeps its low 32 bits") << "SORTINFO = 4294967296 + 3"
                                                           << "SORTINFO" << qlonglong(3);
        QTest::newRow("sleep capped by the cached maximum") << "SLEEPMINUTES = 90"
                                                            << "SLEEPMINUTES" << qlonglong(60);
    }

    // Read the same by the single getter and by the one-query load.
    void storedValuesAreConverted()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(QString, assignment);
        QFETCH(QString, column);
        QFETCH(qlonglong, read);
        setRaw(assignment.toStdString());
        const PrefColumn& c = columnNamed(column);
        QCOMPARE(asNumber(CAppPrefs::Get(user(), c.pref)), read);
        auto mgr = CAppPrefMgr::GetInstance();
        QVERIFY(mgr->LoadPreferences(user()));
        QCOMPARE(asNumber(mgr->Get(c.pref)), read);
    }

    void sleepMinutesNeverExceedTheMaximum()
    {
        TESSARIN_REQUIRE_SERVER();
        // The stored maximum of 30 lies below the stored 90, so which cap applies depends on what
        // the cache has loaded.
        setRaw("SLEEPMINUTES = 90, MAXSLEEPMINUTES = 30");
        auto mgr = CAppPrefMgr::GetInstance();
        // Before the cache knows the maximum, 60 caps.
        QCOMPARE(CAppPrefs::GetSleepMinutes(user()), 60);
        QVERIFY(mgr->LoadPreferences(user()));
        // Once loaded, the cached maximum of 30 caps the cache and the single getter alike, even
        // for a null user.
        QCOMPARE(mgr->GetMaxSleepMinutes(), 30);
        QCOMPARE(mgr->GetSleepMinutes(), 30);
        QCOMPARE(CAppPrefs::GetSleepMinutes(user()), 30);
        QCOMPARE(CAppPrefs::GetSleepMinutes(nullptr), 30);
    }

    // The one-query load gives every value its single getter gives.
    void loadMatchesTheGetters()
    {
        TESSARIN_REQUIRE_SERVER();
        // Every cached column gets a value other than its no-row default, so a load that dropped
        // one would fail the second check below.
        setRaw(
            "CURRENTTYPE = '0000000000000012', CURRENTCATEGORY = '1122334455667788', "
            "WINDOWPOS = '0001 0002 0003 0004 0001', SORTINFO = 2, SHOWDETAILPANE = 0, "
            "DETAILPANEWIDTH = 400, AUTOLOCK = 0, ROWCOLOR = 255, SLEEPMINUTES = 15, MAXSLEEPMINUTES = 45, "
            "PWDGENFLAG = 7, CSAESENSITIVESEARCH = 1, WHOLEWORDSEARCH = 1, LASTVIEW = 2, AUTOSUBMIT = 1, "
            "SEARCHCOLUMN = 1, CLEARCLIPBOARDONEXIT = 1, CLEARCLIPBOARDTIMER = 3, MINIMISETOSYSTRAY = 1, "
            "LOGINATTEMPTCOUNT = 5, EXPORTIMPORTTIP = 1, BACKUPRESTORETIP = 65536");
        auto mgr = CAppPrefMgr::GetInstance();
        QVERIFY(mgr->LoadPreferences(user()));
        for (const PrefColumn& c : kAppPrefColumns) {
            if (!c.IsCached())
                continue;
            QVERIFY2(mgr->Get(c.pref) == CAppPrefs::Get(user(), c.pref), nameOf(c));
            QVERIFY2(mgr->Get(c.pref) != CAppPrefs::DefaultOf(c.pref, true), nameOf(c));
        }
        QCOMPARE(mgr->GetWindowPos(), std::string("0001 0002 0003 0004 0001"));
    }

    // --- column layout ---

    void columnLayout()
    {
        TESSARIN_REQUIRE_SERVER();
        std::string values;
        // Builds the 14 stored column values: column 1 gets 5, column 2 65536 + 120, column 3
        // 65536 + 3 and the rest 65536 + 80; the layout read back shows 65536 as the visible mark
        // and the low part as the width.
        for (int i = 1; i <= 14; ++i)
            values += ", "
                + std::to_string(i == 1       ? 5
                                     : i == 2 ? 65536 + 120
                                     : i == 3 ? 65536 + 3
                                              : 65536 + 80);
        // REPLACE inserts or overwrites the user's layout row, so every run starts from the same
        // values.
        safe().Admin().ExecuteWith("REPLACE INTO COLUMNINFOTABLE VALUES(?, '000000000000FFFF'" + values + ")",
                                   { m_fixture.UserId() });
        const CShowColumns layout = CAppPrefs::GetColumns(user());
        QCOMPARE(layout.At(1).visible, false); // 5: hidden ...
        QCOMPARE(int(layout.At(1).width), 24); // ... and widened to the minimum
        QCOMPARE(layout.At(2).visible, true);
        QCOMPARE(int(layout.At(2).width), 120);
        // 3 is below the minimum of 24 too, so it also reads as 24.
        QCOMPARE(int(layout.At(3).width), 24);
        QCOMPARE(int(layout.At(14).width), 80);
        QCOMPARE(layout.At(0), CShowColumns().At(0)); // entry 0 is not stored

        CShowColumns changed = layout;
        // Width 333 on a visible column is stored as 65536 + 333, as the query below shows.
        changed.SetWidth(5, 333);
        changed.SetVisible(6, false);
        auto mgr = CAppPrefMgr::GetInstance();
        QVERIFY(mgr->SetColumns(user(), changed));
        QVERIFY(CAppPrefs::GetColumns(user()) == changed);
        QCOMPARE(
            safe().QueryInt("SELECT COLUMN5 FROM COLUMNINFOTABLE WHERE USERID = ?", { m_fixture.UserId() }),
            int64_t(65536 + 333));
        // A full load must give the layout the setter stored.
        QVERIFY(mgr->LoadPreferences(user()));
        QVERIFY(mgr->GetColumns() == changed);
    }

    // --- font ---

    void fontFromTheRow()
    {
        TESSARIN_REQUIRE_SERVER();
        // Every other font field is copied as stored, with only the height converted from points
        // at the screen's resolution.
        setRaw(
            "FONTHEIGHT = 10, FONTWIDTH = 3, FONTESCAPEMENT = 900, FONTORIENTATION = 450, FONTWEIGHT = 700, "
            "FONTITALIC = 1, FONTUNDERLINE = 0, FONTSTRIKEOUT = 1, FONTCHARSET = 238, FONTOUTPRECISION = 3, "
            "FONTCLIPPRECISION = 2, FONTQUALITY = 5, FONTPITCHANDFAMILY = 34, FONTNAME = 'DejaVu Sans'");
        QStringList asked;
        // The screen reports 120 dpi, and its face check records each face asked about and accepts
        // only the stored face, ignoring case.
        FontScreen screen { 120, [&](const std::string& face) {
                               asked << QString::fromStdString(face);
                               return QString::fromStdString(face).compare("dejavu sans", Qt::CaseInsensitive)
                                   == 0;
                           } };
        LogFont font;
        font.faceName = "Caller Face";
        QVERIFY(CAppPrefs::GetFont(user(), screen, font));
        QCOMPARE(font.height, -17); // 10 points at 120 dpi: 16.67
        QCOMPARE(font.width, 3);
        QCOMPARE(font.escapement, 900);
        QCOMPARE(font.orientation, 450);
        QCOMPARE(font.weight, 700);
        QVERIFY(font.italic && !font.underline && font.strikeOut);
        QCOMPARE(int(font.charSet), 238);
        QCOMPARE(int(font.outPrecision), 3);
        QCOMPARE(int(font.clipPrecision), 2);
        QCOMPARE(int(font.quality), 5);
        QCOMPARE(int(font.pitchAndFamily), 34);
        QCOMPARE(font.faceName, std::string("DejaVu Sans"));
        // The stored face is asked about exactly once.
        QCOMPARE(asked, QStringList { "DejaVu Sans" });

        // A face that is not installed leaves the caller's in place.
        setRaw("FONTNAME = 'No Such Face'");
        font.faceName = "Caller Face";
        QVERIFY(CAppPrefs::GetFont(user(), screen, font));
        QCOMPARE(font.faceName, std::string("Caller Face"));
        // So does a screen that cannot tell.
        QVERIFY(CAppPrefs::GetFont(user(), FontScreen { 96, {} }, font));
        QCOMPARE(font.faceName, std::string("Caller Face"));
        QCOMPARE(font.height, -13);
    }

    void fontWithoutRowIsLeftAsPreset()
    {
        TESSARIN_REQUIRE_SERVER();
        // Without a row, or with a null user, GetFont returns false and leaves every field of the
        // caller's font as it was.
        deleteRow();
        LogFont font;
        font.height = -11;
        font.faceName = "Preset";
        const LogFont preset = font;
        QVERIFY(
            !CAppPrefs::GetFont(user(), FontScreen { 96, [](const std::string&) { return true; } }, font));
        QVERIFY(font == preset);
        QVERIFY(!CAppPrefs::GetFont(nullptr, FontScreen {}, font));
        QVERIFY(font == preset);
    }

    void fontIsStoredInPoints()
    {
        TESSARIN_REQUIRE_SERVER();
        LogFont font;
        // −16 at 96 dpi is 16 × 72 / 96 = 12 points, the value stored as FONTHEIGHT.
        font.height = -16;
        font.weight = 400;
        font.underline = true;
        font.charSet = 1;
        font.pitchAndFamily = 49;
        // The quote in the face name must be stored exactly as given.
        font.faceName = "O'Face";
        const FontScreen screen { 96, [](const std::string&) { return true; } };
        QVERIFY(CAppPrefs::SetFont(user(), screen, font));
        QCOMPARE(raw("FONTHEIGHT"), std::string("12"));
        QCOMPARE(raw("FONTNAME"), std::string("O'Face"));
        QCOMPARE(raw("FONTUNDERLINE"), std::string("1"));
        QCOMPARE(raw("FONTPITCHANDFAMILY"), std::string("49"));
        LogFont back;
        QVERIFY(CAppPrefs::GetFont(user(), screen, back));
        // Reading back at the same resolution gives the font that was set, height included.
        QVERIFY(back == font);

        font.height = 20; // a cell height with 4 pixels of leading: 16 pixels, 12 points
        QVERIFY(CAppPrefs::SetFont(user(), screen, font, 4));
        QCOMPARE(raw("FONTHEIGHT"), std::string("12"));
    }

    // --- refusals ---

    void textsThatDoNotFitAreRefused_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("limit");
        // Rows give each text setter's column and its length limit; a text of exactly the limit is
        // stored and one more character is refused.
        QTest::newRow("window placement") << "windowpos"
                                          << "WINDOWPOS" << 260;
        QTest::newRow("font name") << "font"
                                   << "FONTNAME" << 32;
        QTest::newRow("hint answer") << "hintanswer"
                                     << "HINTQANSWER" << 65535;
        QTest::newRow("hint question") << "hintquestion"
                                       << "HINTQUESTION" << 65535;
    }

    void textsThatDoNotFitAreRefused()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(QString, which);
        QFETCH(QString, column);
        QFETCH(int, limit);
        auto mgr = CAppPrefMgr::GetInstance();
        // The hint rows reach 65535, so they write strings of that length.
        const std::string fits = repeat('x', std::size_t(limit));
        const std::string tooLong = repeat('y', std::size_t(limit) + 1);
        const std::map<QString, std::function<WriteResult(const std::string&)>> setters = {
            { "windowpos", [&](const std::string& t) { return mgr->SetWindowPos(user(), t); } },
            { "font",
              [&](const std::string& t) {
                  LogFont font;
                  font.faceName = t;
                  // The font setter is reached through a LogFont whose only set field is the face
                  // name, with a default-built screen.
                  return CAppPrefs::SetFont(user(), FontScreen {}, font);
              } },
            { "hintanswer", [&](const std::string& t) { return CAppPrefs::SetHintQAnswer(user(), t); } },
            { "hintquestion", [&](const std::string& t) { return CAppPrefs::SetHintQuestion(user(), t); } },
        };
        // at throws for an unknown which, so every row's key needs a setter in this map.
        const auto& set = setters.at(which);
        QVERIFY(set(fits));
        const std::string before = raw(column.toStdString());
        const WriteResult result = set(tooLong);
        // A refusal carries the status, column, limit and actual length, and Describe names the
        // column.
        QCOMPARE(result.status, WriteStatus::TextTooLong);
        QCOMPARE(QString::fromStdString(result.column), column);
        QCOMPARE(int(result.limit), limit);
        QCOMPARE(int(result.length), limit + 1);
        QVERIFY(result.Describe().find(result.column) != std::string::npos);
        // Nothing was written: the stored text is still the one that fit.
        QCOMPARE(raw(column.toStdString()), before);
        if (which == "windowpos")
            QCOMPARE(mgr->GetWindowPos(), fits); // the cache was not changed either
    }

    void identifierThatIsNoIdentifierTextRunsNothing()
    {
        TESSARIN_REQUIRE_SERVER();
        CUserItem intruder;
        // A user id with a quote in it must be refused as BadIdentifier before any SQL runs: the
        // setter refuses, the getter gives the default, the load fails and the row's SORTINFO
        // stays as made.
        intruder.SetUserId(m_fixture.UserId().substr(0, 10) + "' OR '1");
        QCOMPARE(CAppPrefs::SetSortInfo(&intruder, 99).status, WriteStatus::BadIdentifier);
        QCOMPARE(CAppPrefs::GetSortInfo(&intruder), CAppPrefs::kDefaultSortInfo);
        QVERIFY(!CAppPrefMgr::GetInstance()->LoadPreferences(&intruder));
        QCOMPARE(raw("SORTINFO"), std::string("65539"));
    }

    // --- lost connection ---

    void lostConnection_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("getter") << "getter";
        QTest::newRow("setter") << "setter";
        QTest::newRow("font") << "font";
        QTest::newRow("columns") << "columns";
        QTest::newRow("load") << "load";
    }

    void lostConnection()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(QString, operation);
        // A load of known values first, so the cache holds values other than the defaults when the
        // connection goes.
        setRaw("SORTINFO = 9, AUTOLOCK = 0");
        auto mgr = CAppPrefMgr::GetInstance();
        QVERIFY(mgr->LoadPreferences(user()));
        const int32_t widthBefore = mgr->GetDetailPaneWidth();
        EventRecorder events;
        // Ends the client's server sessions, so its next statement fails with 2013, the code the
        // write result and the events are expected to carry.
        m_fixture.KillClientSessions();
        if (operation == "getter") {
            // A getter that cannot read gives the default.
            QCOMPARE(CAppPrefs::GetSortInfo(user()), CAppPrefs::kDefaultSortInfo);
        } else if (operation == "setter") {
            const WriteResult failed = CAppPrefs::SetSortInfo(user(), 3);
            QCOMPARE(failed.status, WriteStatus::ServerError);
            QCOMPARE(failed.sqlCode, 2013);
        } else if (operation == "font") {
            LogFont font;
            font.faceName = "kept";
            QVERIFY(!CAppPrefs::GetFont(user(), FontScreen {}, font));
            QCOMPARE(font.faceName, std::string("kept"));
        } else if (operation == "columns") {
            QVERIFY(!CAppPrefs::SetColumns(user(), CShowColumns()));
        } else {
            QVERIFY(!mgr->LoadPreferences(user()));
            // What could not be read takes its default, not what was held before.
            QCOMPARE(mgr->GetSortInfo(), CAppPrefs::kDefaultSortInfo);
            QCOMPARE(mgr->GetAutoLock(), true);
            QCOMPARE(mgr->GetDetailPaneWidth(), widthBefore);
        }
        // Each failing operation records at least one event, the first with code 2013.
        QVERIFY(!events.Codes().empty());
        QCOMPARE(events.Codes().front(), 2013);
        // After signing in again, the stored SORTINFO shows the failed operations changed nothing.
        m_fixture.SignIn();
        QCOMPARE(raw("SORTINFO"), std::string("9"));
    }

    // A load that cannot read the row gives every value its default: never the
    // cache's start values (auto-lock off, tips hidden, sorted by the icon
    // column) nor what an earlier load held.
    void failedLoadGivesTheDefaults_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("lost connection") << "lost connection";
        QTest::newRow("refused table") << "refused table";
    }

    void failedLoadGivesTheDefaults()
    {
        TESSARIN_REQUIRE_SERVER();
        QFETCH(QString, failure);
        setRaw("SORTINFO = 9, AUTOLOCK = 0, LASTVIEW = 2, EXPORTIMPORTTIP = 0, SLEEPMINUTES = 20");
        auto mgr = CAppPrefMgr::GetInstance();
        QVERIFY(mgr->LoadPreferences(user()));
        // A successful load of values other than the defaults sets the baseline that the failed
        // load must not keep.
        QCOMPARE(mgr->GetSortInfo(), 9);
        EventRecorder events;
        if (failure == "lost connection") {
            m_fixture.KillClientSessions();
        } else {
            // Revoking SELECT makes the load fail on this table alone while the connection stays
            // up; m_prefTableRevoked tells cleanup to grant it back.
            safe().Exec("REVOKE SELECT ON TESSARINDB.APPPREFTABLE FROM " + clientAccount());
            m_prefTableRevoked = true;
        }
        QVERIFY(!mgr->LoadPreferences(user()));
        for (const PrefColumn& c : kAppPrefColumns) {
            if (c.IsCached())
                QVERIFY2(mgr->Get(c.pref) == CAppPrefs::DefaultOf(c.pref, true), nameOf(c));
        }
        // Only with the connection gone are the column layout and the password policy also checked
        // for their defaults.
        if (failure == "lost connection") {
            QVERIFY(mgr->GetColumns() == CShowColumns());
            QCOMPARE(mgr->GetPasswordPolicy(), CPwdPolicy());
        }
        // The cache starts with another value than the default in each of these.
        mgr->ResetCache();
        QVERIFY(!mgr->LoadPreferences(user()));
        QCOMPARE(mgr->GetAutoLock(), true);
        QCOMPARE(mgr->GetSortInfo(), CAppPrefs::kDefaultSortInfo);
        QCOMPARE(mgr->GetExportImportTip(), CAppPrefs::kDefaultTips);
        QCOMPARE(mgr->GetLastView(), 0);
    }

    // --- local folders ---

    void localFolders()
    {
        // The documents folder lies inside the temporary home set in initTestCase, so the folders
        // below are made there.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(documents.startsWith(m_home.path()));
        // After this call the app folder and its parent exist, each with owner-only permissions.
        const QString app = CAppPrefMgr::GetAppFolder();
        QCOMPARE(app, documents + "/Brindlecor/Tessarin");
        const auto privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        for (const QString& folder : { documents + "/Brindlecor", app }) {
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
            // The current-user bits are masked out, since QFileInfo reports them from the running
            // user's view and they repeat the owner bits here.
            QCOMPARE(QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                     privateFolder);
        }
        // The Backup and Preferences subfolders also exist once their paths have been asked for.
        QCOMPARE(CAppPrefMgr::GetBackupFolder(), app + "/Backup");
        QVERIFY(QFileInfo(app + "/Backup").isDir());
        QCOMPARE(CAppPrefMgr::GetEventLogPath(), app + "/Preferences/EventsLog.xml");
        QVERIFY(QFileInfo(app + "/Preferences").isDir());

        CUserItem account;
        account.SetUserId("AB:CD");
        // The colon becomes an underscore, and a null user gives an empty path.
        QCOMPARE(CAppPrefMgr::GetUserFolder(&account), app + "/AB_CD");
        QCOMPARE(CAppPrefMgr::GetUserFolder(nullptr), QString());
        // An existing folder keeps its permissions.
        QVERIFY(QFile::setPermissions(app, privateFolder | QFile::ReadGroup | QFile::ExeGroup));
        QCOMPARE(CAppPrefMgr::GetAppFolder(), app);
        // The group read bit set above survives a second GetAppFolder call.
        QVERIFY(QFileInfo(app).permissions() & QFile::ReadGroup);
    }

    void folderNames_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("folder");
        // Each reserved or control character becomes one underscore, and a name that is empty, a
        // dot or two dots becomes underscores, one per character and at least one.
        QTest::newRow("identifier") << "0123456789ABCDEF"
                                    << "0123456789ABCDEF";
        QTest::newRow("colon") << "AB:CD"
                               << "AB_CD";
        QTest::newRow("every reserved character") << "a\\b/c:d*e?f\"g<h>i|j"
                                                  << "a_b_c_d_e_f_g_h_i_j";
        QTest::newRow("control character") << "a\tb"
                                           << "a_b";
        QTest::newRow("empty") << ""
                               << "_";
        QTest::newRow("dot") << "."
                             << "_";
        QTest::newRow("parent") << ".."
                                << "__";
    }

    void folderNames()
    {
        QFETCH(QString, userId);
        QFETCH(QString, folder);
        QCOMPARE(QString::fromStdString(CAppPrefMgr::FolderNameOf(userId.toStdString())), folder);
    }
};

// Provides a core application object without any GUI.
QTEST_GUILESS_MAIN(TestAppPrefs)
#include "TestAppPrefs.moc"
