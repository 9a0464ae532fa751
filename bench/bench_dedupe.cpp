// The duplicate finder on a safe of 100,000 synthetic records of which one in
// ten repeats an earlier record (field 10, the date of the last change, set
// anew as a second import would). The aim is under half a second. For scale,
// the rule of comparing every record with every later one runs on a small
// safe, whose time grows with the square of its size.
//
//   bench_dedupe [record count]

#include "BenchEnv.h"
#include "exchange/DuplicateFinder.h"
#include "model/Record.h"
#include "model/UID.h"

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Rounds of the full search; their median is reported.
constexpr int kRounds = 5;
constexpr double kAimMs = 500;
// The pairwise rule runs on this many records taken from the start of the big safe.
constexpr std::size_t kSmallSafe = 5000;

using Clock = std::chrono::steady_clock;

const char* const kWords[] = { "Bank", "Mail", "Server", "Router", "Payroll", "Intranet", "Wiki", "Backup" };

std::string randomText(std::mt19937& rng, std::size_t length)
{
    static const char kChars[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string text(length, ' ');
    for (char& c : text)
        c = kChars[rng() % (sizeof kChars - 1)];
    return text;
}

std::vector<std::unique_ptr<CRecord>> makeSafe(std::size_t count, std::mt19937& rng)
{
    std::vector<CUID> types;
    std::vector<CUID> groups;
    // 12 fixed type UIDs and 8 fixed group UIDs, so records often share both.
    for (int i = 0; i < 12; ++i)
        types.push_back(CUID::FromString("00000000000000" + std::to_string(10 + i)));
    for (int i = 0; i < 8; ++i)
        groups.push_back(CUID::FromString("10000000000000" + std::to_string(10 + i)));

    std::vector<std::unique_ptr<CRecord>> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto record = std::make_unique<CRecord>();
        // Record 0 is always new; each later one has a one-in-ten chance of copying a uniformly
        // chosen earlier record, which may itself be a copy.
        if (i > 0 && rng() % 10 == 0) { // a repetition of an earlier record
            const CRecord& source = *records[rng() % records.size()];
            record->SetTypeUID(source.GetTypeUID());
            record->SetGroupUID(source.GetGroupUID());
            // Every field and the note are copied, then field 9 is overwritten, so the finder must
            // count a record as a duplicate although that field differs.
            for (int field = 0; field < kFieldCount; ++field)
                record->SetFieldText(field, source.GetFieldText(field));
            record->SetNote(source.GetNote());
            record->SetFieldText(9, "December 13, 2026");
        } else {
            record->SetTypeUID(types[rng() % types.size()]);
            record->SetGroupUID(groups[rng() % groups.size()]);
            // Many records share a name, as accounts of one site do.
            record->SetFieldText(0, std::string(kWords[rng() % 8]) + " " + std::to_string(rng() % 2000));
            record->SetFieldText(1, randomText(rng, 8));
            record->SetFieldText(2, randomText(rng, 16));
            record->SetFieldText(3, "https://" + randomText(rng, 10) + ".example.com/login");
            record->SetFieldText(9, "March 14, 2024");
            if (rng() % 4 == 0)
                record->SetNote(randomText(rng, 120));
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<CRecord*> comparingAll(const std::vector<CRecord*>& records)
{
    // Takes the first remaining candidate, moves every later one that IsDuplicateOf it into
    // duplicates, keeps the rest and repeats; 5,000 records take at most 12,497,500 comparisons.
    std::vector<CRecord*> candidates = records;
    std::vector<CRecord*> duplicates;
    while (!candidates.empty()) {
        const CRecord* first = candidates.front();
        std::vector<CRecord*> rest;
        for (std::size_t i = 1; i < candidates.size(); ++i)
            (DuplicateFinder::IsDuplicateOf(*candidates[i], *first) ? duplicates : rest)
                .push_back(candidates[i]);
        // The first record is dropped, so each kept record serves as first exactly once.
        candidates = std::move(rest);
    }
    return duplicates;
}

std::vector<CRecord*> pointers(const std::vector<std::unique_ptr<CRecord>>& records, std::size_t count)
{
    std::vector<CRecord*> out;
    // Takes the first count pointers; a count above the size is cut to the size.
    for (std::size_t i = 0; i < count && i < records.size(); ++i)
        out.push_back(records[i].get());
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // With no argument 100,000; strtoul gives 0 for text, which makes an empty safe.
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    // The fixed seed makes the same safe on every run.
    std::mt19937 rng(20261213);
    const auto records = makeSafe(count, rng);
    const std::vector<CRecord*> all = pointers(records, count);

    std::vector<double> times;
    std::size_t found = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        found = DuplicateFinder::FindDuplicates(all).size();
        times.push_back(Milliseconds(Clock::now() - start));
    }
    const double fast = Median(times);
    std::printf("records %zu, duplicates found %zu\n", count, found);
    std::printf("find duplicates: %.1f ms (median of %d), aim %.0f ms, ratio %.2f\n", fast, kRounds, kAimMs,
                fast / kAimMs);

    const std::vector<CRecord*> small = pointers(records, kSmallSafe);
    auto start = Clock::now();
    const std::size_t fastSmall = DuplicateFinder::FindDuplicates(small).size();
    const double fastSmallMs = Milliseconds(Clock::now() - start);
    start = Clock::now();
    const std::size_t slowSmall = comparingAll(small).size();
    const double slowSmallMs = Milliseconds(Clock::now() - start);
    // Time grows with the square of the size: 100,000 / 5,000 gives 20, so the small time is
    // multiplied by 400.
    const double scale = double(count) / double(small.size());
    std::printf("%zu records: hashed %.2f ms, every pair %.1f ms (%zu and %zu found); every pair on %zu "
                "records would take about %.0f s\n",
                small.size(), fastSmallMs, slowSmallMs, fastSmall, slowSmall, count,
                slowSmallMs * scale * scale / 1000);
    // Exits with 1 when the two methods find different counts on the small safe; the big safe's
    // timing does not affect the exit code.
    return fastSmall == slowSmall ? 0 : 1;
}
