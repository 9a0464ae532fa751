// The CSV export and import without a server: building and writing the export
// of synthetic records, and reading the file back record by record.
//
//   bench_csv [record count]      default 100,000

#include "exchange/CsvFormat.h"
#include "exchange/TextFields.h"
#include "model/Category.h"
#include "model/ItemLists.h"
#include "model/Record.h"
#include "model/UID.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Each timed step repeats five times and the fastest is reported.
constexpr int kRounds = 5;
// Report marks a step MISSED when it takes this long or longer.
constexpr double kAimSeconds = 1.0;

using Clock = std::chrono::steady_clock;

// Holds the type and group lists and every record; order keeps the record pointers in insertion
// order for the export.
struct Synthetic
{
    CTypesList types;
    CCategoryList groups;
    CRecordList records;
    std::vector<const CRecord*> order;
};

// Values of the kinds exports hold: plain words, a comma or a quote that forces
// the quoted form, and notes of several lines.
void Fill(Synthetic& safe, int count)
{
    // Seed 7 makes the same field values every run; only the UIDs from GenerateUID differ.
    std::mt19937 rng(7);
    // The last type name holds a comma and quotes, so a type column needs the quoted form.
    for (const char* name : { "Web Log-in", "Bank Account", "Credit Card", "Server, \"prod\"" }) {
        auto type = std::make_unique<CTypeItem>();
        type->SetName(name);
        safe.types.AddWithUID(std::move(type));
    }
    for (const char* name : { "Ops", "Finance", "Personal-anna" }) {
        auto group = std::make_unique<CCategoryItem>();
        group->SetName(name);
        safe.groups.AddWithUID(std::move(group));
    }
    safe.records.Reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<CRecord>();
        record->SetUID(GenerateUID());
        record->SetType(safe.types.GetType(rng() % safe.types.GetCount()));
        record->SetGroupUID(safe.groups.GetGroup(rng() % safe.groups.GetCount())->GetUID());
        record->SetFieldText(0, "Account " + std::to_string(i));
        record->SetFieldText(1, "user" + std::to_string(rng() % 100000) + "@example.com");
        // Three passwords in four are plain; one in four holds a comma and a quote.
        record->SetFieldText(2, rng() % 4 ? "pw" + std::to_string(rng()) : "p,w\"" + std::to_string(rng()));
        record->SetFieldText(3, "https://example.com/login/" + std::to_string(i));
        record->SetFieldText(9, "March 03, 2026");
        // About one record in three gets a two-line note joined by CRLF, which also holds a comma.
        if (rng() % 3 == 0)
            record->SetNote("first line of the note\r\nsecond line, with a comma");
        safe.order.push_back(safe.records.AddRecord(std::move(record)));
    }
}

template<typename Work> double BestSeconds(Work work)
{
    // Starts far above any real time, so the first round always replaces it.
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void Report(const char* what, int count, double seconds)
{
    // records/s is count / seconds: 100,000 records in 0.25 s gives 400,000.
    std::printf("%-34s %8.3f s  %10.0f records/s  (aim < %.1f s: %s)\n", what, seconds, count / seconds,
                kAimSeconds, seconds < kAimSeconds ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    // A non-numeric or non-positive argument gives 1 record, because atoi returns 0 for text.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    Synthetic safe;
    Fill(safe, count);
    QTemporaryDir dir;
    const QString path = dir.filePath("export.csv");

    std::size_t bytes = 0;
    // bytes keeps the size of the last build and feeds the MB figure in the header line.
    const double build
        = BestSeconds([&] { bytes = BuildCsvText(safe.order, safe.types, safe.groups).size(); });
    const double write = BestSeconds([&] {
        // A failed write is printed each round, but timing goes on.
        if (WriteCsvExport(path, safe.order, safe.types, safe.groups) != ExportFileStatus::Ok)
            std::printf("writing %s failed\n", qPrintable(path));
    });

    QFile file(path);
    // The file is read once, outside the timing, so the parse figure covers parsing alone.
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray text = file.readAll();
    std::size_t read = 0;
    const double parse = BestSeconds([&] {
        const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
        // A fresh reader each round starts again at the beginning of the text.
        CCsvReader reader(view);
        ItemTexts texts;
        // Reset so that read counts one pass only.
        read = 0;
        while (reader.Next(texts))
            ++read;
    });

    std::printf("CSV export of %d records, %.1f MB, best of %d rounds\n", count, bytes / 1e6, kRounds);
    Report("build the export text", count, build);
    Report("build and write the file", count, write);
    Report("read every record back", count, parse);
    // A count mismatch is printed, but main still returns 0.
    if (read != static_cast<std::size_t>(count))
        std::printf("read %zu records, expected %d\n", read, count);
    return 0;
}
