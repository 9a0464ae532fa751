// The full load of a large safe beside its floor, and a burst of record adds.
//
//   floor   the same rows read by the mariadb command-line client (every row the
//           load reads: master password, types, the visible groups with their
//           members and subgroups, their records, own field layouts and
//           attachment names), output to /dev/null
//   load    CDatabaseObj::LoadDatabase in this process: the same rows, decrypted
//           and made into records; in its default mode and, for comparison,
//           with the records made on the other thread (reading or second)
//   cpu     the processor time of the client side of each (floor: the mariadb
//           process; load: this process), less disturbed by a busy machine
//   memory  the peak resident size after the first load
//   adds    WriteItem adds of new records, one after another, as an import
//           writes them
//
// Floor and load run in turn, round after round, so that a machine busy with
// other work slows both alike; each keeps its best and its median time.
//
// The safe is provisioned by bench/bench_load.sh (a private server, 100,000
// seeded records under a master password). Run alone it needs:
//   TESSARIN_BENCH_PORT, TESSARIN_BENCH_USER, TESSARIN_BENCH_PASSWORD
//   (optional) TESSARIN_BENCH_ROUNDS (default 5), TESSARIN_BENCH_ADDS (default 10000)

#include "BenchEnv.h"
#include "model/ItemLists.h"
#include "model/User.h"
#include "storage/DBConnector.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "storage/UserStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double CpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long PeakRssKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Timings
{
    std::vector<double> seconds;

    void Add(double s) { seconds.push_back(s); }
    double Best() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double Median() const
    {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

std::string InList(const std::vector<std::string>& ids)
{
    std::string list;
    for (const std::string& id : ids)
        list += (list.empty() ? "'" : ",'") + id + "'";
    return list.empty() ? "''" : list;
}

// Every statement whose rows the load reads, for the command-line client.
std::string FloorStatements(const std::vector<std::string>& groups)
{
    const std::string in = InList(groups);
    return "SELECT VALUE FROM DATABASEINFOTABLE WHERE NAME='DBPASSWORD';"
           "SELECT * FROM TYPETABLE;"
           "SELECT * FROM GROUPTABLE WHERE UID IN ("
        + in
        + ");"
          "SELECT SUBGROUPID FROM GROUPSUBGROUPTABLE WHERE GROUPID IN ("
        + in
        + ");"
          "SELECT USERID FROM USERGROUPTABLE WHERE GROUPID IN ("
        + in
        + ");"
          "SELECT * FROM RECORDTABLE WHERE GROUPUID IN ("
        + in
        + ");"
          "SELECT * FROM CUSTOMTYPETABLE WHERE RECORDID IN (SELECT RECORDID FROM RECORDTABLE WHERE GROUPUID "
          "IN ("
        + in
        + ") AND HASCUSTOMFIELD = 1);"
          "SELECT RECORDID, ATTACHMENTNAME, ENCRYPTIONKEY FROM ATTACHMENTTABLE WHERE RECORDID IN (SELECT "
          "RECORDID FROM RECORDTABLE WHERE GROUPUID IN ("
        + in + ") AND HASATTACHMENT = 1);";
}

// Only the visible records: the narrower floor (the record rows are nearly all
// of the bytes; the other tables are small).
std::string RecordFloorStatement(const std::vector<std::string>& groups)
{
    return "SELECT * FROM RECORDTABLE WHERE GROUPUID IN (" + InList(groups) + ");";
}

// Wall time of one run; its processor time is added to cpu.
double RunFloor(const std::string& statements, Timings& cpu)
{
    const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
    QProcess client;
    client.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MYSQL_PWD", QString::fromStdString(Env("TESSARIN_BENCH_PASSWORD")));
    client.setProcessEnvironment(environment);
    const auto start = Clock::now();
    client.start("mariadb",
                 { "--no-defaults", "--host=127.0.0.1",
                   "--port=" + QString::fromStdString(Env("TESSARIN_BENCH_PORT")),
                   "--user=" + QString::fromStdString(Env("TESSARIN_BENCH_USER")),
                   "--default-character-set=latin1", "--batch", "--skip-column-names", "TESSARINDB",
                   "--execute=" + QString::fromStdString(statements) });
    if (!client.waitForFinished(600000) || client.exitCode() != 0) {
        std::fprintf(stderr, "bench_load: the mariadb client failed: %s\n",
                     client.readAllStandardError().constData());
        std::exit(1);
    }
    const double took = Seconds(Clock::now() - start);
    cpu.Add(CpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
    return took;
}

double RunLoad(bool decodeThread, std::size_t& records, Timings& cpu)
{
    auto database = std::make_unique<CDatabaseObj>();
    database->SetDecodeThread(decodeThread);
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    const int result = database->LoadDatabase();
    const double took = Seconds(Clock::now() - start);
    cpu.Add(CpuSeconds(RUSAGE_SELF) - cpuBefore);
    if (result != 0) {
        std::fprintf(stderr, "bench_load: LoadDatabase returned %d\n", result);
        std::exit(1);
    }
    records = database->GetRecords().GetCount();
    return took;
}

// A record as an import makes it: nine short values, the date and a note.
std::unique_ptr<CRecord> ImportedRecord(const CUID& group, const CTypeItem* type, int n)
{
    auto record = std::make_unique<CRecord>();
    record->SetUID(GenerateUID());
    record->SetType(type);
    record->SetGroupUID(group);
    const std::string tag = std::to_string(n);
    record->SetFieldText(0, "Imported login " + tag);
    record->SetFieldText(1, "user" + tag + "@example.com");
    record->SetFieldText(2, "pw-" + tag + "-Xq7!zR");
    record->SetFieldText(3, "https://service" + tag + ".example.com/login");
    record->SetFieldText(9, "March 14, 2024");
    record->SetNote("Imported from the old safe, entry " + tag);
    return record;
}

void RunAdds(int count)
{
    CDatabaseObj database;
    if (database.LoadDatabase() != 0) {
        std::fprintf(stderr, "bench_load: LoadDatabase failed before the adds\n");
        std::exit(1);
    }
    CItemWriter& writer = database.GetItemWriter();
    auto group = std::make_unique<CCategoryItem>();
    group->SetUID(GenerateUID());
    group->SetName("Imported");
    if (!writer.WriteItem(WriteAction::Add, ItemKind::Group, group.get())) {
        std::fprintf(stderr, "bench_load: cannot add the import group: %s\n",
                     writer.GetLastResult().Describe().c_str());
        std::exit(1);
    }
    const CTypeItem* type = database.GetTypes().GetType(0);
    std::vector<std::unique_ptr<CRecord>> records;
    for (int i = 0; i < count; ++i)
        records.push_back(ImportedRecord(group->GetUID(), type, i));
    const auto start = Clock::now();
    for (auto& record : records) {
        if (!writer.WriteItem(WriteAction::Add, ItemKind::Record, record.get())) {
            std::fprintf(stderr, "bench_load: add failed: %s\n", writer.GetLastResult().Describe().c_str());
            std::exit(1);
        }
    }
    const double took = Seconds(Clock::now() - start);
    writer.WriteItem(WriteAction::Delete, ItemKind::Group, group.get());
    std::printf("adds:   %d WriteItem record adds in %.3f s: %.0f records per second\n", count, took,
                count / took);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int port = std::atoi(Env("TESSARIN_BENCH_PORT").c_str());
    const std::string user = Env("TESSARIN_BENCH_USER");
    if (port == 0 || user.empty()) {
        std::fprintf(stderr,
                     "bench_load: run bench/bench_load.sh, or set TESSARIN_BENCH_PORT, "
                     "TESSARIN_BENCH_USER and TESSARIN_BENCH_PASSWORD\n");
        return 2;
    }
    const int rounds = std::max(1, std::atoi(Env("TESSARIN_BENCH_ROUNDS", "5").c_str()));
    const int adds = std::max(0, std::atoi(Env("TESSARIN_BENCH_ADDS", "10000").c_str()));

    const auto connector = CDBConnector::GetInstance();
    connector->SetConnectionInfo("127.0.0.1", user, Env("TESSARIN_BENCH_PASSWORD"), uint16_t(port));
    if (connector->Reconnect() != 0 || connector->UseSchema() != 0) {
        std::fprintf(stderr, "bench_load: cannot sign in as %s\n", user.c_str());
        return 1;
    }
    CUserList users;
    if (!LoadUsers(users) || !users.FindUserByName(user)) {
        std::fprintf(stderr, "bench_load: cannot read the account %s\n", user.c_str());
        return 1;
    }
    connector->SetCurrentUser(users.FindUserByName(user));
    const std::string statements = FloorStatements(CDatabaseObj::VisibleGroupIds());
    const std::string recordStatement = RecordFloorStatement(CDatabaseObj::VisibleGroupIds());
    const long rssBefore = PeakRssKilobytes();

    // The load as configured by default, and in the other decoding mode for comparison.
    const bool decodeThread = CDatabaseObj().GetDecodeThread();
    Timings floor, recordFloor, load, other, floorCpu, recordFloorCpu, loadCpu, otherCpu;
    std::size_t records = 0;
    long rssPeak = 0; // of the first load: later ones reuse (or add to) its heap
    for (int round = 0; round < rounds; ++round) {
        floor.Add(RunFloor(statements, floorCpu));
        recordFloor.Add(RunFloor(recordStatement, recordFloorCpu));
        load.Add(RunLoad(decodeThread, records, loadCpu));
        if (round == 0)
            rssPeak = PeakRssKilobytes();
        other.Add(RunLoad(!decodeThread, records, otherCpu));
    }

    std::printf("safe:   %zu records loaded (visible groups: %zu)\n", records,
                CDatabaseObj::VisibleGroupIds().size());
    std::printf("floor:  mariadb client, best %.3f s, median %.3f s (%d rounds)\n", floor.Best(),
                floor.Median(), rounds);
    std::printf("        records only, best %.3f s, median %.3f s (SELECT * of the visible records)\n",
                recordFloor.Best(), recordFloor.Median());
    std::printf("load:   LoadDatabase,   best %.3f s, median %.3f s (records made %s)\n", load.Best(),
                load.Median(), decodeThread ? "on a second thread" : "on the reading thread");
    std::printf("        other mode,     best %.3f s, median %.3f s (records made %s)\n", other.Best(),
                other.Median(), decodeThread ? "on the reading thread" : "on a second thread");
    std::printf("ratio:  load / floor = %.2f (best), %.2f (median); aim: at most 1.5\n",
                load.Best() / floor.Best(), load.Median() / floor.Median());
    std::printf("        load / records-only floor = %.2f (best), %.2f (median)\n",
                load.Best() / recordFloor.Best(), load.Median() / recordFloor.Median());
    std::printf("cpu:    client processor time, floor best %.3f s, load best %.3f s (ratio %.2f)\n",
                floorCpu.Best(), loadCpu.Best(), loadCpu.Best() / floorCpu.Best());
    std::printf("memory: peak RSS %.1f MB (%.1f MB before the first load)\n", rssPeak / 1024.0,
                rssBefore / 1024.0);
    if (adds > 0)
        RunAdds(adds);
    return 0;
}
