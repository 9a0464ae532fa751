// Costs of the in-memory data model on a safe of 100,000 synthetic records:
// the search-as-you-type scan, a full sort by field 1, and the memory a record
// takes beside the bytes of its own texts.
//
//   bench_model [record count]

#include "model/DateForms.h"
#include "model/ItemLists.h"
#include "model/RecordCompare.h"
#include "model/TextSearch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Each timing runs this many times and bestOf keeps the fastest. The two aims are the millisecond
// marks the report divides by to print a ratio.
constexpr int kRounds = 7;
constexpr double kSearchAimMs = 30;
constexpr double kSortAimMs = 300;

using Clock = std::chrono::steady_clock;

// Words are always picked with rng() % 16 and domains with rng() % 4, so adding entries to either
// list changes nothing unless those moduli change with them.
const char* const kWords[]
    = { "Bank", "Mail", "Server", "Router",  "Payroll", "Intranet", "Wiki",   "Backup",
        "VPN",  "Shop", "Cloud",  "Printer", "Account", "Storage",  "Ledger", "Portal" };
const char* const kDomains[] = { "example.com", "corp.local", "brindlecor.net", "mail.example.org" };

// The synthetic data the benchmark builds: types and groups first, then records that point at
// them. textBytes adds up ownTextBytes for every record added.
struct Synthetic
{
    CTypesList types;
    CCategoryList groups;
    CRecordList records;
    std::size_t textBytes = 0;
};

std::string randomText(std::mt19937& rng, std::size_t length)
{
    static const char kChars[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!$%&*+-_";
    // sizeof kChars counts the closing null, so the last usable index is sizeof kChars - 2. An
    // upper bound of sizeof - 1 would let a null byte into the text.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string text(length, ' ');
    for (char& c : text)
        c = kChars[pick(rng)];
    return text;
}

// Field 1 mixes names, numbers and addresses so that every path of the value
// comparison runs; the other fields look like log-ins.
std::string fieldOne(std::mt19937& rng, int i)
{
    // Cases 0 and 1 each take about a quarter of the records, and the default takes half. They
    // give a number below 1,000,000, a dotted address ending in i % 256 (record 300 ends in .44),
    // or two words followed by the record's index.
    switch (rng() % 4) {
    case 0:
        return std::to_string(rng() % 1000000);
    case 1:
        return "10." + std::to_string(rng() % 256) + "." + std::to_string(rng() % 256) + "."
            + std::to_string(i % 256);
    default:
        return std::string(kWords[rng() % 16]) + " " + kWords[rng() % 16] + " " + std::to_string(i);
    }
}

// Each record draws from rng in a fixed order, so with main's fixed seed the same count always
// yields the same records. Moving or adding a draw changes every record after it. The type and
// group come from the lists already built, so buildTypesAndGroups must run first.
std::unique_ptr<CRecord> makeRecord(std::mt19937& rng, int i, const Synthetic& safe)
{
    auto record = std::make_unique<CRecord>();
    record->SetUID(GenerateUID());
    const CTypeItem* type = safe.types.GetType(rng() % safe.types.GetCount());
    record->SetType(type);
    record->SetGroupUID(safe.groups.GetGroup(rng() % safe.groups.GetCount())->GetUID());
    record->SetFieldText(0, fieldOne(rng, i));
    record->SetFieldText(1, "user" + std::to_string(rng() % 100000) + "@" + kDomains[rng() % 4]);
    record->SetFieldText(2, randomText(rng, 10 + rng() % 8));
    record->SetFieldText(3, std::string("https://") + kDomains[rng() % 4] + "/login/" + std::to_string(i));
    // The optional parts: field 4 in about a third of records, field 5 in a quarter, a note in
    // half and an attachment in one in twenty. One in ten gets a custom label on field 4, whether
    // or not field 4 holds text.
    if (rng() % 3 == 0)
        record->SetFieldText(4, std::to_string(1000 + rng() % 9000));
    if (rng() % 4 == 0)
        record->SetFieldText(5, std::string(kWords[rng() % 16]) + " department");
    // Years run from 2000 to 2024. Days stop at 28, so every month gives a real date.
    DateParts date { 2000 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 12),
                     1 + static_cast<int>(rng() % 28) };
    record->SetFieldText(9, DateForms::FormatDisplayDate(date));
    if (rng() % 2 == 0)
        record->SetNote("Changed by the help desk on request " + std::to_string(rng() % 10000) + ".");
    if (rng() % 20 == 0) {
        record->SetAttachmentName("scan" + std::to_string(i) + ".pdf");
        record->SetAttachmentKey(randomText(rng, 32));
    }
    if (rng() % 10 == 0)
        record->SetFieldLabel(4, type, "PIN");
    record->UpdateCustomFlag(type);
    return record;
}

// Counts only the bytes of the record's own strings: the note, the attachment name and key, and
// each field's text and custom label over kFieldCount fields. The report compares this with the
// heap growth per record.
std::size_t ownTextBytes(const CRecord& record)
{
    std::size_t bytes
        = record.GetNote().size() + record.GetAttachmentName().size() + record.GetAttachmentKey().size();
    for (int i = 0; i < kFieldCount; ++i)
        bytes += record.FieldView(i).size() + record.GetCustomLabel(i).size();
    return bytes;
}

// Builds 20 types and 50 groups. Type names reuse the 16 words, so "Bank type 16" sits beside
// "Bank type 0" and the number keeps them distinct.
void buildTypesAndGroups(Synthetic& safe)
{
    for (int t = 0; t < 20; ++t) {
        auto type = std::make_unique<CTypeItem>();
        type->SetName(std::string(kWords[t % 16]) + " type " + std::to_string(t));
        type->SetFieldText(0, "Name");
        type->SetFieldText(1, "Login");
        type->SetFieldText(2, "Password");
        type->SetMasks(0x0004);
        safe.types.AddWithUID(std::move(type));
    }
    for (int g = 0; g < 50; ++g) {
        auto group = std::make_unique<CCategoryItem>();
        group->SetName("Group " + std::to_string(g));
        safe.groups.AddWithUID(std::move(group));
    }
}

template<typename Work> double bestOf(Work&& work)
{
    // Starting at 1e18 means the first round always replaces it. The result is the fastest of
    // kRounds runs in milliseconds, not an average.
    double best = 1e18;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

std::size_t searchAll(const CRecordList& records, const CTextSearch& search)
{
    std::size_t hits = 0;
    // Counts every record whose Find matches. Nothing stops early, so each search visits all
    // records whatever the hit count.
    for (const CRecord* record : records.Records())
        hits += record->Find(search, 0x3FF) ? 1 : 0;
    return hits;
}

} // namespace

int main(int argc, char** argv)
{
    // With no argument the count is 100,000. An argument atoi reads as zero or less, such as a
    // word, gives 1.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    // A fixed seed, so every run builds the same records and times the same work.
    std::mt19937 rng(20240611);
    Synthetic safe;
    buildTypesAndGroups(safe);

    // Read after the types and groups exist, so the difference covers only the list's reserved
    // space and the records. mallinfo2 is glibc's, and uordblks is the number of heap bytes in
    // use.
    const std::size_t heapBefore = mallinfo2().uordblks;
    safe.records.Reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto record = makeRecord(rng, i, safe);
        safe.textBytes += ownTextBytes(*record);
        safe.records.AddRecord(std::move(record));
    }
    const std::size_t heapAfter = mallinfo2().uordblks;

    const double perRecord = double(heapAfter - heapBefore) / count;
    const double textPerRecord = double(safe.textBytes) / count;
    // Example: with 120 bytes of own text per record the budget is 2 × 120 + 400 = 640 bytes, and
    // 800 bytes measured prints a ratio of 1.25.
    const double memoryBudget = 2 * textPerRecord + 400;

    std::size_t hits = 0;
    // main's exit status depends on this search: a single match makes the program exit with 1.
    const CTextSearch missing("zebra", false, false);
    const double searchMs = bestOf([&] { hits = searchAll(safe.records, missing); });
    std::size_t wordHits = 0;
    const CTextSearch word("bank", false, true);
    const double wordSearchMs = bestOf([&] { wordHits = searchAll(safe.records, word); });
    std::size_t caseHits = 0;
    const CTextSearch exact("Payroll", true, false);
    const double exactSearchMs = bestOf([&] { caseHits = searchAll(safe.records, exact); });

    const RecordCompareContext context(&safe.types, &safe.groups, LocaleSettings {});
    std::vector<CRecord*> loadOrder;
    for (CRecord* record : safe.records.Records())
        loadOrder.push_back(record);
    std::vector<CRecord*> rows;
    const double sortMs = bestOf([&] {
        // Each round restores the load order first, so every round sorts the same unsorted input
        // rather than the order the round before left behind.
        rows = loadOrder;
        SortRecords(rows, CSortKey::Make(3, true), context);
    });
    // The same order by calling CompareRecords in every comparison, without the
    // sort values SortRecords reads once per row: what the sort rows save.
    const double plainSortMs = bestOf([&] {
        rows = loadOrder;
        // stable_sort uses CompareRecords < 0 as its less-than, so rows that compare equal keep
        // their load order.
        std::stable_sort(rows.begin(), rows.end(), [&](const CRecord* a, const CRecord* b) {
            return CompareRecords(*a, *b, CSortKey::Make(3, true), context) < 0;
        });
    });
    const double dateSortMs = bestOf([&] {
        rows = loadOrder;
        SortRecords(rows, CSortKey::Make(12, false), context);
    });
    const double typeSortMs = bestOf([&] {
        rows = loadOrder;
        SortRecords(rows, CSortKey::Make(1, true), context);
    });

    std::printf("records: %d (best of %d rounds)\n\n", count, kRounds);
    std::printf("search, ignoring case, all fields and notes, no hit: %7.2f ms  aim < %.0f ms  ratio %.2f\n",
                searchMs, kSearchAimMs, searchMs / kSearchAimMs);
    std::printf("search, whole word \"bank\" (%zu hits):              %7.2f ms\n", wordHits, wordSearchMs);
    std::printf("search, case-sensitive \"Payroll\" (%zu hits):       %7.2f ms\n", caseHits, exactSearchMs);
    std::printf("sort by field 1 (SortRecords):                       %7.2f ms  aim < %.0f ms  ratio %.2f\n",
                sortMs, kSortAimMs, sortMs / kSortAimMs);
    std::printf("sort by field 1, CompareRecords in every comparison: %7.2f ms  aim < %.0f ms  ratio %.2f\n",
                plainSortMs, kSortAimMs, plainSortMs / kSortAimMs);
    std::printf("sort by modification date, descending:               %7.2f ms\n", dateSortMs);
    std::printf("sort by type name:                                   %7.2f ms\n\n", typeSortMs);
    std::printf("memory per record:          %7.1f bytes (heap, list included)\n", perRecord);
    std::printf("own text per record:        %7.1f bytes\n", textPerRecord);
    std::printf("budget 2 x text + 400:      %7.1f bytes  ratio %.2f\n", memoryBudget,
                perRecord / memoryBudget);
    std::printf("fixed size of a record:     %7zu bytes (sizeof CRecord)\n", sizeof(CRecord));
    // Exit status is 0 only when the no-hit search found nothing. The timings print either way.
    return hits == 0 ? 0 : 1;
}
