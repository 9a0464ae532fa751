// What a session reads besides the records, on a large safe: the user list, the
// preferences and the audit trail, and how fast log entries are written.
//
//   users   LoadUsers: every account with its details and group memberships,
//           beside the same rows read by the mariadb command-line client
//   prefs   LoadPreferences (row, column layout, policy: three queries) beside
//           the same values read one query per column
//   log     CLogEvents::Reload of the whole audit table beside its floor, the
//           same rows read by the mariadb command-line client into /dev/null
//   adds    CLogEvents::Log, one entry after another
//
// The safe is provisioned by bench/bench_session.sh. Run alone it needs
//   TESSARIN_BENCH_PORT, TESSARIN_BENCH_USER, TESSARIN_BENCH_PASSWORD
//   (optional) TESSARIN_BENCH_ROUNDS (default 5), TESSARIN_BENCH_ADDS (default 2000)

#include "BenchEnv.h"
#include "exchange/LogEvents.h"
#include "model/User.h"
#include "storage/AppPrefs.h"
#include "storage/DBConnector.h"
#include "storage/UserStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What LoadUsers reads: the accounts joined with their details, and the memberships.
constexpr const char* kUsersFloorSql
    = "SELECT UT.USERID,UT.USERNAME,UT.PASSWORD,UT.PLATFORMNAME, UT.GROUPPERMISSION,UT.TYPEPERMISSION,"
      "UT.RECORDPERMISSION, UT.DATAPERMISSION,UT.CANCHANGEPASSWORD,UT.ISACCOUNTDISABLED, UIT.FULL_NAME,"
      "UIT.DESCRIPTION,UIT.EMAIL,UIT.CONTACT_INFORMATION FROM USERTABLE UT LEFT OUTER JOIN MYSQL.USER_INFO "
      "UIT "
      "ON (UT.USERNAME LIKE UIT.USER); SELECT USERID, GROUPID FROM USERGROUPTABLE ORDER BY USERID, GROUPID";

double SecondsOf(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Timings
{
    std::vector<double> seconds;

    double Best() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double Median() const
    {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

Timings Repeat(int rounds, const std::function<void()>& work)
{
    Timings timings;
    for (int i = 0; i < rounds; ++i)
        timings.seconds.push_back(SecondsOf(work));
    return timings;
}

// The rows of one statement read by the mariadb command-line client into /dev/null.
void Floor(const char* statement)
{
    QProcess client;
    client.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MYSQL_PWD", QString::fromStdString(Env("TESSARIN_BENCH_PASSWORD")));
    client.setProcessEnvironment(environment);
    client.start(
        "mariadb",
        { "--no-defaults", "--host=127.0.0.1", "--port=" + QString::fromStdString(Env("TESSARIN_BENCH_PORT")),
          "--user=" + QString::fromStdString(Env("TESSARIN_BENCH_USER")), "--default-character-set=latin1",
          "--batch", "--skip-column-names", "TESSARINDB", QStringLiteral("--execute=") + statement });
    if (!client.waitForFinished(600000) || client.exitCode() != 0) {
        std::fprintf(stderr, "bench_session: the mariadb client failed: %s\n",
                     client.readAllStandardError().constData());
        std::exit(1);
    }
}

volatile int64_t g_sink = 0; // keeps the reads from being optimised away

// The cached values read the way each column's getter reads them.
void PreferencesPerColumn(const CUserItem* user)
{
    int64_t sink = 0;
    sink += CAppPrefs::GetCurrentType(user).AsInteger();
    sink += CAppPrefs::GetCurrentCategory(user).AsInteger();
    sink += static_cast<int64_t>(CAppPrefs::GetWindowPos(user).size());
    sink += CAppPrefs::GetColumns(user).VisibleCount();
    sink += CAppPrefs::GetSortInfo(user) + CAppPrefs::GetShowDetailPane(user)
        + CAppPrefs::GetDetailPaneWidth(user);
    sink += CAppPrefs::GetAutoLock(user) + CAppPrefs::GetRowColor(user) + CAppPrefs::GetSleepMinutes(user);
    sink += CAppPrefs::GetMaxSleepMinutes(user) + CAppPrefs::GetPwdGenFlag(user);
    sink += CAppPrefs::GetCaseSensitiveSearch(user) + CAppPrefs::GetWholeWordSearch(user);
    sink += CAppPrefs::GetLastView(user) + CAppPrefs::GetAutoSubmit(user) + CAppPrefs::GetSearchColumn(user);
    sink += CAppPrefs::GetClearClipboardOnExit(user) + CAppPrefs::GetClearClipboardTimer(user).minutes;
    sink += CAppPrefs::GetMinimiseToSysTray(user) + CAppPrefs::GetExportImportTip(user);
    sink += CAppPrefs::GetBackupRestoreTip(user) + CAppPrefs::GetLoginAttemptCount(user);
    sink += LoadPasswordPolicy().value_or(CPwdPolicy()).minLength;
    g_sink = sink;
}

void PrintTimings(const char* label, const Timings& t, const char* what)
{
    std::printf("%-7s %s: best %.1f ms, median %.1f ms\n", label, what, t.Best() * 1000, t.Median() * 1000);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string port = Env("TESSARIN_BENCH_PORT");
    const std::string account = Env("TESSARIN_BENCH_USER");
    if (port.empty() || account.empty()) {
        std::fprintf(stderr,
                     "bench_session: run bench/bench_session.sh (or set TESSARIN_BENCH_PORT, "
                     "TESSARIN_BENCH_USER and TESSARIN_BENCH_PASSWORD)\n");
        return 2;
    }
    const int rounds = std::max(1, std::atoi(Env("TESSARIN_BENCH_ROUNDS", "5").c_str()));
    const int adds = std::max(1, std::atoi(Env("TESSARIN_BENCH_ADDS", "2000").c_str()));

    auto connector = CDBConnector::GetInstance();
    connector->SetConnectionInfo("127.0.0.1", account, Env("TESSARIN_BENCH_PASSWORD"),
                                 static_cast<uint16_t>(std::atoi(port.c_str())));
    if (connector->Reconnect() != 0 || connector->UseSchema() != 0) {
        std::fprintf(stderr, "bench_session: cannot sign in as %s\n", account.c_str());
        return 1;
    }

    CUserList users;
    const Timings usersFloor = Repeat(rounds, [] { Floor(kUsersFloorSql); });
    const Timings usersTime = Repeat(rounds, [&] { LoadUsers(users); });
    std::printf("users:  %zu accounts\n", users.GetCount());
    PrintTimings("users:", usersFloor, "floor (mariadb client)");
    PrintTimings("users:", usersTime, "LoadUsers");
    std::printf("users:  LoadUsers / floor = %.2f (median)\n", usersTime.Median() / usersFloor.Median());

    const CUserItem* user = users.FindUserByName(account);
    auto prefs = CAppPrefMgr::GetInstance();
    const Timings cached = Repeat(rounds * 4, [&] { prefs->LoadPreferences(user); });
    const Timings perColumn = Repeat(rounds * 4, [&] { PreferencesPerColumn(user); });
    PrintTimings("prefs:", cached, "LoadPreferences (3 queries)");
    PrintTimings("prefs:", perColumn, "one query per column (24)");
    std::printf("prefs:  per column / LoadPreferences = %.1f\n", perColumn.Median() / cached.Median());

    CLogEvents log;
    Timings floor;
    Timings reload;
    for (int i = 0; i < rounds; ++i) {
        floor.seconds.push_back(SecondsOf([] { Floor("SELECT * FROM EVENTLOGGERTABLE"); }));
        reload.seconds.push_back(SecondsOf([&] { log.Reload(); }));
    }
    std::printf("log:    %zu rows\n", log.GetCount());
    PrintTimings("log:", floor, "floor (mariadb client)");
    PrintTimings("log:", reload, "CLogEvents::Reload");
    std::printf("log:    reload / floor = %.2f (median)\n", reload.Median() / floor.Median());
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("log:    peak memory %.1f MB\n", usage.ru_maxrss / 1024.0);

    const double took = SecondsOf([&] {
        for (int i = 0; i < adds; ++i)
            log.Log(LogEntry::EditRecord, "Benchmark entry " + std::to_string(i), account);
    });
    std::printf("adds:   %d entries in %.2f s, %.0f entries/s\n", adds, took, adds / took);
    return 0;
}
