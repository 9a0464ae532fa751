// vID exchange files: writing and reading a large file, and importing one.
//
//   write   BuildVidText + WriteExportFile of N records (default 100,000) in
//           version 3.0, with a password and without
//   read    the file read back whole and every item yielded by CVidReader
//   import  (with a server) the items of a protected file built into records of
//           the safe by CItemBuilder, beside the same number of plain
//           WriteItem record adds of records made beforehand: the import's
//           cost over the writes it cannot avoid
//
// Without a server only write and read run. bench/bench_vid.sh starts a private
// server and sets TESSARIN_BENCH_PORT, TESSARIN_BENCH_USER and
// TESSARIN_BENCH_PASSWORD. TESSARIN_BENCH_RECORDS sets N, TESSARIN_BENCH_IMPORTS
// the import sizes (default "10000,100000").

#include "BenchEnv.h"
#include "exchange/ItemBuilder.h"
#include "exchange/VidExport.h"
#include "exchange/VidFile.h"
#include "model/Category.h"
#include "model/ItemLists.h"
#include "model/User.h"
#include "storage/DBConnector.h"
#include "storage/DatabaseObj.h"
#include "storage/ItemWriter.h"
#include "storage/UserStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Every file timing runs this many rounds, and Best keeps the fastest.
constexpr int kRounds = 3;

double Seconds(Clock::duration d)
{
    // Converts a steady_clock duration to seconds as a double: 1,500 ms gives 1.5.
    return std::chrono::duration<double>(d).count();
}

// Processor time of this thread: less disturbed than the wall time on a busy machine.
double CpuSeconds()
{
    // Seconds and nanoseconds are joined into one double: 2 s and 250,000,000 ns give 2.25. Only
    // this thread's time counts, so work done by the server or by other threads shows in the wall
    // time but not here.
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A record as people keep them: a few short values, a date, often a note.
std::unique_ptr<CRecord> SampleRecord(const CUID& group, const CTypeItem* type, int n)
{
    auto record = std::make_unique<CRecord>();
    record->SetUID(GenerateUID());
    record->SetType(type);
    record->SetGroupUID(group);
    // Every value carries n, so no two records of one sample share a login, address or password
    // text.
    const std::string tag = std::to_string(n);
    record->SetFieldText(0, "Login " + tag);
    record->SetFieldText(1, "user" + tag + "@example.com");
    // The password holds a comma and double quotes. Every third note holds a CRLF line break and a
    // byte above 127, so writing and reading meet more than plain text.
    record->SetFieldText(2, "pw-" + tag + "-Xq7!zR,\"q\"");
    record->SetFieldText(3, "https://service" + tag + ".example.com/login");
    record->SetFieldText(9, "March 14, 2024");
    if (n % 3 == 0)
        record->SetNote("Entry " + tag + "\r\nsecond line, caf\xe9");
    return record;
}

struct Sample
{
    CTypesList types;
    CCategoryList groups;
    CRecordList records;

    // The pointers point into records, so they stay valid only while the Sample lives and records
    // is left unchanged.
    std::vector<const CRecord*> All() const
    {
        std::vector<const CRecord*> all;
        all.reserve(records.GetCount());
        for (const CRecord* record : records.Records())
            all.push_back(record);
        return all;
    }
};

// Adds three types and one group with the caller's UID. Record i takes type (i / 1000) % 3:
// records 0 to 999 get the first type, 1000 to 1999 the second, and 3000 starts over with the
// first.
void MakeSample(Sample& sample, int count, const CUID& group)
{
    for (const char* name : { "Web Logins", "Bank Accounts", "Servers" }) {
        auto type = std::make_unique<CTypeItem>();
        type->SetName(name);
        sample.types.AddWithUID(std::move(type));
    }
    auto groupItem = std::make_unique<CCategoryItem>();
    groupItem->SetUID(group);
    groupItem->SetName("Team");
    sample.groups.AddWithUID(std::move(groupItem));
    sample.records.Reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        sample.records.AddRecord(SampleRecord(group, sample.types.GetType(std::size_t(i / 1000) % 3), i));
}

double Best(const std::vector<double>& times)
{
    // Expects a non-empty vector.
    return *std::min_element(times.begin(), times.end());
}

// Makes two passes over the same records, without and then with a file password, each writing and
// reading the same path kRounds times. The write timing covers building the text and writing it.
// The read timing covers reading the file whole and taking every item from CVidReader. bytes and
// items keep the last round's figures.
void RunFileBench(int count)
{
    Sample sample;
    MakeSample(sample, count, GenerateUID());
    const std::vector<const CRecord*> records = sample.All();
    QTemporaryDir dir;
    for (const char* password : { "", "file password" }) {
        VidExportOptions options;
        options.password = password;
        const QString path = dir.filePath("bench.vid");
        std::vector<double> writes, reads, writeCpu, readCpu;
        std::size_t bytes = 0, items = 0;
        for (int round = 0; round < kRounds; ++round) {
            auto start = Clock::now();
            double cpu = CpuSeconds();
            const std::string text = BuildVidText(records, sample.types, sample.groups, options);
            if (WriteExportFile(path, text) != ExportFileStatus::Ok) {
                std::fprintf(stderr, "bench_vid: cannot write %s\n", qPrintable(path));
                std::exit(1);
            }
            writes.push_back(Seconds(Clock::now() - start));
            writeCpu.push_back(CpuSeconds() - cpu);
            bytes = text.size();

            start = Clock::now();
            cpu = CpuSeconds();
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            const QByteArray read = file.readAll();
            // The reader gets the same password the file was written with, which is empty on the
            // plain pass.
            CVidReader reader(std::string_view(read.constData(), std::size_t(read.size())), ExchangeFormat::Vid3,
                              password);
            CVidItem item;
            items = 0;
            while (reader.Next(item))
                ++items;
            reads.push_back(Seconds(Clock::now() - start));
            readCpu.push_back(CpuSeconds() - cpu);
        }
        // The plain label is padded to the width of the protected one, so the two report lines
        // line up.
        const char* kind = *password ? "protected" : "plain    ";
        // Records per second divide the record count by the best wall time: 100,000 records in 0.8
        // s print 125000.
        std::printf("write:  %s vID 3.0, %d records, %.1f MB: best %.3f s (cpu %.3f s), %.0f records per second\n",
                    kind, count, bytes / 1e6, Best(writes), Best(writeCpu), count / Best(writes));
        std::printf("read:   %s vID 3.0, %zu items: best %.3f s (cpu %.3f s), %.0f records per second\n", kind, items,
                    Best(reads), Best(readCpu), count / Best(reads));
    }
}

bool SignIn()
{
    // Connects using the TESSARIN_BENCH_ variables, loads the accounts and makes the one named by
    // TESSARIN_BENCH_USER current. Returns false if connecting, choosing the schema, loading the
    // accounts or finding that account fails.
    const auto connector = CDBConnector::GetInstance();
    const std::string user = Env("TESSARIN_BENCH_USER");
    connector->SetConnectionInfo("127.0.0.1", user, Env("TESSARIN_BENCH_PASSWORD"),
                                 uint16_t(std::atoi(Env("TESSARIN_BENCH_PORT").c_str())));
    if (connector->Reconnect() != 0 || connector->UseSchema() != 0)
        return false;
    // Static, so the list the current account's pointer comes from outlives this call.
    static CUserList users;
    if (!LoadUsers(users) || !users.FindUserByName(user))
        return false;
    connector->SetCurrentUser(users.FindUserByName(user));
    return true;
}

CCategoryItem* AddGroup(CDatabaseObj& database, const std::string& name)
{
    // The group is written to the server first and joins the in-memory list only if that succeeds.
    // A failed write ends the program with exit status 1. The returned pointer is the list's own,
    // because group has been moved into it.
    auto group = std::make_unique<CCategoryItem>();
    group->SetUID(GenerateUID());
    group->SetName(name);
    if (!database.GetItemWriter().WriteItem(WriteAction::Add, ItemKind::Group, group.get())) {
        std::fprintf(stderr, "bench_vid: cannot add a group: %s\n",
                     database.GetItemWriter().GetLastResult().Describe().c_str());
        std::exit(1);
    }
    return static_cast<CCategoryItem*>(database.GetGroups().AddWithUID(std::move(group)));
}

// The plain writes: records made beforehand, one WriteItem each.
double PlainWrites(CDatabaseObj& database, const Sample& sample, const CUID& group, double& cpu)
{
    // The copies are made before the clock starts, so the timing holds only the WriteItem calls.
    // Each copy gets a new UID, the round's group, and the database type whose name matches its
    // sample type. Every sample type name must therefore already exist in the database, which
    // RunImportBench arranges.
    std::vector<std::unique_ptr<CRecord>> records;
    for (const CRecord* source : sample.records.Records()) {
        auto record = std::make_unique<CRecord>();
        record->CopyFrom(*source);
        record->SetUID(GenerateUID());
        record->SetGroupUID(group);
        record->SetTypeUID(database.GetTypes().FindByName(sample.types.FindType(source->GetTypeUID())->GetName())->GetUID());
        records.push_back(std::move(record));
    }
    CItemWriter& writer = database.GetItemWriter();
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    for (auto& record : records) {
        if (!writer.WriteItem(WriteAction::Add, ItemKind::Record, record.get())) {
            std::fprintf(stderr, "bench_vid: add failed: %s\n", writer.GetLastResult().Describe().c_str());
            std::exit(1);
        }
    }
    // CPU time goes back through cpu, and the wall time is the return value.
    cpu = CpuSeconds() - cpuStart;
    return Seconds(Clock::now() - start);
}

// The import: the file's text read and built into records (types found by name).
double Import(CDatabaseObj& database, const std::string& text, const CUID& group, std::size_t expected,
              double& cpu)
{
    // The clock covers reading the protected text and building each item, with DetectFormat
    // choosing the format from the text itself.
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    CVidReader reader(text, DetectFormat(text), "file password");
    CItemBuilder builder(database, group);
    CVidItem item;
    while (reader.Next(item))
        builder.BuildFromItem(item);
    const double took = Seconds(Clock::now() - start);
    cpu = CpuSeconds() - cpuStart;
    // A short count ends the program with the builder's last failure, so a timing is reported only
    // for a complete import.
    if (builder.RecordsAdded() != expected) {
        std::fprintf(stderr, "bench_vid: the import added %zu of %zu records: %s\n", builder.RecordsAdded(),
                     expected, builder.LastFailure().Describe().c_str());
        std::exit(1);
    }
    return took;
}

void RunImportBench(const std::vector<int>& sizes)
{
    if (!SignIn()) {
        std::fprintf(stderr, "bench_vid: cannot sign in as %s\n", Env("TESSARIN_BENCH_USER").c_str());
        std::exit(1);
    }
    // Each size gets a freshly loaded CDatabaseObj, its own sample and its file text, all built
    // before any timing.
    for (const int count : sizes) {
        CDatabaseObj database;
        if (database.LoadDatabase() != 0) {
            std::fprintf(stderr, "bench_vid: LoadDatabase failed\n");
            std::exit(1);
        }
        Sample sample;
        MakeSample(sample, count, GenerateUID());
        VidExportOptions options;
        options.password = "file password";
        const std::string text = BuildVidText(sample.All(), sample.types, sample.groups, options);
        // The types exist before either run, so both write records only.
        for (const CTypeItem* type : sample.types.Types()) {
            if (!database.GetTypes().FindByName(type->GetName())) {
                auto copy = std::make_unique<CTypeItem>();
                copy->CopyFrom(*type);
                copy->SetUID(GenerateUID());
                database.GetItemWriter().WriteItem(WriteAction::Add, ItemKind::Type, copy.get());
                database.GetTypes().AddWithUID(std::move(copy));
            }
        }
        // A warm-up, then plain, import, import, plain, each after the deletion
        // of the round before: whichever runs first meets a colder server, and
        // the server still clears up a deletion while the next round runs.
        std::vector<double> plain, imported, plainCpu, importCpu;
        double cpu = 0;
        // Round 0 is the warm-up and its time is dropped. Rounds 1 and 4 are plain writes and
        // rounds 2 and 3 are imports, so each side reports the best of two.
        for (int round = 0; round < 5; ++round) {
            // Each round writes into a group of its own, and that group is deleted once the round
            // is over.
            CCategoryItem* group = AddGroup(database, "Round " + std::to_string(round));
            if (round == 0) {
                PlainWrites(database, sample, group->GetUID(), cpu);
            } else if (round == 1 || round == 4) {
                plain.push_back(PlainWrites(database, sample, group->GetUID(), cpu));
                plainCpu.push_back(cpu);
            } else {
                imported.push_back(Import(database, text, group->GetUID(), std::size_t(count), cpu));
                importCpu.push_back(cpu);
            }
            database.GetItemWriter().WriteItem(WriteAction::Delete, ItemKind::Group, group);
        }
        // The ratio compares best times: an import best of 12 s against a plain best of 8 s prints
        // 1.50.
        std::printf("import: %d records of a protected vID 3.0 file: best %.3f s (client cpu %.3f s, %.0f records "
                    "per second); %d plain WriteItem adds: best %.3f s (client cpu %.3f s, %.0f per second); "
                    "import / plain %.2f\n",
                    count, Best(imported), Best(importCpu), count / Best(imported), count, Best(plain),
                    Best(plainCpu), count / Best(plain), Best(imported) / Best(plain));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // TESSARIN_BENCH_RECORDS sets the file size. A value atoi reads as zero or less, such as a
    // word, gives 1.
    const int count = std::max(1, std::atoi(Env("TESSARIN_BENCH_RECORDS", "100000").c_str()));
    RunFileBench(count);
    // Without a port the run stops after the file timings and still exits with 0.
    if (Env("TESSARIN_BENCH_PORT").empty()) {
        std::printf("import: skipped (no server; bench/bench_vid.sh starts one)\n");
        return 0;
    }
    std::vector<int> sizes;
    std::stringstream list(Env("TESSARIN_BENCH_IMPORTS", "10000,100000"));
    // Entries atoi reads as zero or less are skipped: "10000,abc,0,5000" gives the sizes 10000 and
    // 5000.
    for (std::string size; std::getline(list, size, ',');) {
        if (std::atoi(size.c_str()) > 0)
            sizes.push_back(std::atoi(size.c_str()));
    }
    RunImportBench(sizes);
    return 0;
}
