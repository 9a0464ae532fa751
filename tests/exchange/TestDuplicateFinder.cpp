/*
 * Checks DuplicateFinder against single differences and against a plain all-pairs rule. makeRecord
 * builds one plain record and alters it by one Change, so each pairs row tests exactly one
 * difference. The pairs test calls IsDuplicateOf in both argument orders and calls FindDuplicates
 * on the two-record list. For the randomized rows, findByComparingAll gives the expected list, so
 * FindDuplicates must match both its choice of which record stays and the order of the records it
 * lists. Each test keeps its records in a unique_ptr vector and passes on only the raw pointers
 * from pointers().
 */
#include "exchange/DuplicateFinder.h"
#include "model/Record.h"
#include "model/UID.h"

#include <QTest>
#include <memory>
#include <random>

namespace {

// Two distinct types and two distinct groups, so Change::Type and Change::Group each alter exactly
// one identifier.
const CUID kTypeA = CUID::FromString("1111000000000001");
const CUID kTypeB = CUID::FromString("1111000000000002");
const CUID kGroup1 = CUID::FromString("2222000000000001");
const CUID kGroup2 = CUID::FromString("2222000000000002");

// How a record of a case differs from the plain one.
enum class Change
{
    None,
    Field1Case, // "Bank" instead of "bank"
    // Field names count from 1 while SetFieldText counts from 0: Field5 writes index 4, Field9
    // index 8 and Field10 index 9.
    Field5,
    Field9,
    Field10, // the date of the last change, which is not compared
    Type,
    Group,
    AttachmentName,
    Note,
    NoteCase,
    Removed,
    TrailingBlank, // field 2 with a blank more
    FieldSplit, // the same characters split otherwise between fields 2 and 3
};

// Starts from the plain record and applies the one change. Fields from index 1 up to kFieldCount -
// 2 get "value <index>", so index 1 holds "value 1" until TrailingBlank or FieldSplit overwrites
// it.
std::unique_ptr<CRecord> makeRecord(Change change)
{
    auto record = std::make_unique<CRecord>();
    record->SetTypeUID(change == Change::Type ? kTypeB : kTypeA);
    record->SetGroupUID(change == Change::Group ? kGroup2 : kGroup1);
    record->SetFieldText(0, change == Change::Field1Case ? "Bank" : "bank");
    for (int field = 1; field < kFieldCount - 1; ++field)
        record->SetFieldText(field, "value " + std::to_string(field));
    if (change == Change::TrailingBlank)
        record->SetFieldText(1, "value 1 ");
    // "value 1v" followed by "alue 2" joins to "value 1value 2", the same as the plain "value 1"
    // plus "value 2", so only a field-by-field comparison tells the two apart.
    if (change == Change::FieldSplit) {
        record->SetFieldText(1, "value 1v");
        record->SetFieldText(2, "alue 2");
    }
    if (change == Change::Field5)
        record->SetFieldText(4, "other");
    if (change == Change::Field9)
        record->SetFieldText(8, "other");
    // Only the last field differs here, and the pairs rows expect such a record to stay a
    // duplicate.
    record->SetFieldText(9, change == Change::Field10 ? "December 13, 2026" : "January 2, 2025");
    // "Line one" against "line one" checks that notes are compared with letter case.
    record->SetNote(change == Change::Note ? "other" : change == Change::NoteCase ? "Line one" : "line one");
    record->SetAttachmentName(change == Change::AttachmentName ? "b.pdf" : "a.pdf");
    record->SetRemoved(change == Change::Removed);
    return record;
}

// Every record against every later one, each repetition taken out as found:
// the rule the fast finder must give the same answer as.
std::vector<CRecord*> findByComparingAll(const std::vector<CRecord*>& records)
{
    // Each round keeps the front record, lists every later candidate that duplicates it and
    // carries the others into the next round. For a1 b1 a2, round one lists a2 and round two,
    // starting at b1, lists nothing.
    std::vector<CRecord*> candidates = records;
    std::vector<CRecord*> duplicates;
    while (!candidates.empty()) {
        const CRecord* first = candidates.front();
        std::vector<CRecord*> rest;
        for (std::size_t i = 1; i < candidates.size(); ++i) {
            // The candidate goes first and the kept record second, the same order pairs uses in
            // its first check.
            if (DuplicateFinder::IsDuplicateOf(*candidates[i], *first))
                duplicates.push_back(candidates[i]);
            else
                rest.push_back(candidates[i]);
        }
        candidates = std::move(rest);
    }
    return duplicates;
}

// Non-owning pointers, usable only while the unique_ptr vector they came from lives.
std::vector<CRecord*> pointers(const std::vector<std::unique_ptr<CRecord>>& records)
{
    std::vector<CRecord*> out;
    for (const auto& record : records)
        out.push_back(record.get());
    return out;
}

} // namespace

// Lets a Change be a QTest column value.
Q_DECLARE_METATYPE(Change)

class TestDuplicateFinder : public QObject
{
    Q_OBJECT

private slots:
    void pairs_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("equal") << Change::None << true;
        QTest::newRow("only field 10 differs") << Change::Field10 << true;
        QTest::newRow("field 1 in other letter case") << Change::Field1Case << false;
        QTest::newRow("field 5") << Change::Field5 << false;
        QTest::newRow("field 9") << Change::Field9 << false;
        QTest::newRow("other type") << Change::Type << false;
        QTest::newRow("other group") << Change::Group << false;
        QTest::newRow("attachment name") << Change::AttachmentName << false;
        QTest::newRow("note") << Change::Note << false;
        QTest::newRow("note in other letter case") << Change::NoteCase << false;
        QTest::newRow("trailing blank") << Change::TrailingBlank << false;
        QTest::newRow("same characters, other fields") << Change::FieldSplit << false;
        QTest::newRow("removed") << Change::Removed << false;
    }

    void pairs()
    {
        QFETCH(Change, change);
        QFETCH(bool, duplicate);
        const auto plain = makeRecord(Change::None);
        const auto other = makeRecord(change);
        // Both argument orders must agree, so the answer cannot depend on which record is passed
        // first.
        QCOMPARE(DuplicateFinder::IsDuplicateOf(*other, *plain), duplicate);
        QCOMPARE(DuplicateFinder::IsDuplicateOf(*plain, *other), duplicate);

        const std::vector<CRecord*> both { plain.get(), other.get() };
        // The plain record comes first and stays, so only the changed one can be listed.
        const std::vector<CRecord*> expected
            = duplicate ? std::vector<CRecord*> { other.get() } : std::vector<CRecord*> {};
        QCOMPARE(DuplicateFinder::FindDuplicates(both), expected);
    }

    void firstOfEqualRecordsStays()
    {
        // a1 b1 a2 c a3 b2: the a's are listed before the b's (a1 comes first),
        // each set in list order.
        std::vector<std::unique_ptr<CRecord>> records;
        // Indices 0 to 5 are a1 b1 a2 c a3 b2. Field10 leaves a2 equal to a1, and Group makes c
        // stand alone, so the expected list is index 2, index 4, then index 5.
        for (Change change :
             { Change::None, Change::Note, Change::Field10, Change::Group, Change::None, Change::Note })
            records.push_back(makeRecord(change));
        const std::vector<CRecord*> all = pointers(records);
        const std::vector<CRecord*> expected { all[2], all[4], all[5] };
        QCOMPARE(DuplicateFinder::FindDuplicates(all), expected);
    }

    void removedRecordIsNeitherKeptNorListed()
    {
        // The removed first record is not the one that stays: the next equal one is.
        std::vector<std::unique_ptr<CRecord>> records;
        // Record 0 is removed, so record 1 is the one kept and only record 2 is listed.
        for (Change change : { Change::Removed, Change::None, Change::None })
            records.push_back(makeRecord(change));
        const std::vector<CRecord*> all = pointers(records);
        QCOMPARE(DuplicateFinder::FindDuplicates(all), std::vector<CRecord*> { all[2] });
    }

    void fewRecords()
    {
        // An empty or one-record list holds no pair, so nothing can be listed.
        QVERIFY(DuplicateFinder::FindDuplicates({}).empty());
        const auto one = makeRecord(Change::None);
        QVERIFY(DuplicateFinder::FindDuplicates({ one.get() }).empty());
    }

    // Random safes with planted repetitions: few distinct values per field, so
    // that records share most of their texts and near misses are common.
    void agreesWithComparingAll_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("count");
        // Seeds 1 to 8 give 350 up to 1400 records, enough for many collisions while the all-pairs
        // rule stays affordable.
        for (unsigned seed = 1; seed <= 8; ++seed)
            QTest::addRow("seed %u", seed) << seed << int(200 + 150 * seed);
    }

    void agreesWithComparingAll()
    {
        QFETCH(unsigned, seed);
        QFETCH(int, count);
        // A fixed seed makes every row rebuild the same records.
        std::mt19937 random(seed);
        auto pick = [&random](int n) { return int(random() % unsigned(n)); };
        // Close variants for the first three fields differ by letter case, a trailing blank or a
        // prefix, so that near misses occur.
        const std::string values[] = { "", "a", "A", "a ", "ab", "b" };

        std::vector<std::unique_ptr<CRecord>> records;
        for (int i = 0; i < count; ++i) {
            // About one iteration in five copies a randomly chosen earlier record.
            if (!records.empty() && pick(5) == 0) { // a planted copy of an earlier record
                const CRecord& source = *records[std::size_t(pick(int(records.size())))];
                auto copy = std::make_unique<CRecord>();
                copy->SetTypeUID(source.GetTypeUID());
                copy->SetGroupUID(source.GetGroupUID());
                for (int field = 0; field < kFieldCount; ++field)
                    copy->SetFieldText(field, source.GetFieldText(field));
                // The copy differs only at index 9, which must not count, so it stays a duplicate
                // unless it or its source is removed.
                copy->SetFieldText(9, "changed " + std::to_string(i));
                copy->SetNote(source.GetNote());
                copy->SetAttachmentName(source.GetAttachmentName());
                // One copy in twenty is removed, which must keep it off the list.
                copy->SetRemoved(pick(20) == 0);
                records.push_back(std::move(copy));
                continue;
            }
            auto record = std::make_unique<CRecord>();
            record->SetTypeUID(pick(2) ? kTypeA : kTypeB);
            record->SetGroupUID(pick(2) ? kGroup1 : kGroup2);
            for (int field = 0; field < kFieldCount; ++field)
                record->SetFieldText(field, field < 3 ? values[pick(6)] : std::string(pick(8) ? "" : "x"));
            record->SetNote(pick(4) ? "" : "note");
            record->SetAttachmentName(pick(6) ? "" : "file.txt");
            record->SetRemoved(pick(30) == 0);
            records.push_back(std::move(record));
        }
        const std::vector<CRecord*> all = pointers(records);
        const std::vector<CRecord*> expected = findByComparingAll(all);
        // About a fifth of the records are planted copies, so more than a tenth should match; a
        // lower count would mean the comparison below proves little.
        QVERIFY(expected.size() > std::size_t(count) / 10); // the planted ones, at least
        QCOMPARE(DuplicateFinder::FindDuplicates(all), expected);
    }
};

// Runs the slots with a QCoreApplication rather than a GUI application.
QTEST_GUILESS_MAIN(TestDuplicateFinder)
#include "TestDuplicateFinder.moc"
