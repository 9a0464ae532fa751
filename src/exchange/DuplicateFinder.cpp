#include "exchange/DuplicateFinder.h"

#include "model/Record.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace {

// Field 10 is the date of the last change: two imports of the same record
// differ in it and nothing else.
constexpr int kLastComparedField = 8;

bool sameTexts(const CRecord& a, const CRecord& b)
{
    for (int field = 0; field <= kLastComparedField; ++field) {
        if (a.FieldView(field) != b.FieldView(field))
            return false;
    }
    return a.GetAttachmentName() == b.GetAttachmentName() && a.GetNote() == b.GetNote();
}

// FNV-1a over the compared texts, each followed by its length so that the
// split between neighbouring fields counts.
class CFingerprint
{
public:
    void Add(std::string_view text)
    {
        for (const char c : text)
            Mix(static_cast<unsigned char>(c));
        AddNumber(text.size());
    }
    void AddNumber(uint64_t value)
    {
        for (int shift = 0; shift < 64; shift += 8)
            Mix(static_cast<unsigned char>(value >> shift));
    }
    uint64_t Value() const { return m_hash; }

private:
    void Mix(unsigned char byte)
    {
        m_hash ^= byte;
        m_hash *= 0x100000001b3ULL;
    }
    uint64_t m_hash = 0xcbf29ce484222325ULL;
};

uint64_t fingerprintOf(const CRecord& record)
{
    CFingerprint print;
    for (int field = 0; field <= kLastComparedField; ++field)
        print.Add(record.FieldView(field));
    print.Add(record.GetAttachmentName());
    print.Add(record.GetNote());
    print.AddNumber(std::hash<CUID> {}(record.GetTypeUID()));
    print.AddNumber(std::hash<CUID> {}(record.GetGroupUID()));
    return print.Value();
}

} // namespace

namespace DuplicateFinder {

bool IsDuplicateOf(const CRecord& later, const CRecord& earlier)
{
    if (later.IsRemoved() || earlier.IsRemoved())
        return false;
    return later.FieldView(0) == earlier.FieldView(0) && later.GetTypeUID() == earlier.GetTypeUID()
        && later.GetGroupUID() == earlier.GetGroupUID() && sameTexts(later, earlier);
}

std::vector<CRecord*> FindDuplicates(const std::vector<CRecord*>& records)
{
    // A set is its first record's position; the sets of one fingerprint are
    // few (one, unless two different records collide).
    std::unordered_map<uint64_t, std::vector<std::size_t>> setsByPrint;
    setsByPrint.reserve(records.size());
    std::unordered_map<std::size_t, std::vector<CRecord*>> repeats; // by set

    for (std::size_t position = 0; position < records.size(); ++position) {
        CRecord* record = records[position];
        if (record->IsRemoved())
            continue;
        std::vector<std::size_t>& sets = setsByPrint[fingerprintOf(*record)];
        bool repeated = false;
        for (const std::size_t first : sets) {
            if (IsDuplicateOf(*record, *records[first])) {
                repeats[first].push_back(record);
                repeated = true;
                break;
            }
        }
        if (!repeated)
            sets.push_back(position);
    }

    std::vector<std::size_t> firsts;
    firsts.reserve(repeats.size());
    for (const auto& [first, later] : repeats)
        firsts.push_back(first);
    std::sort(firsts.begin(), firsts.end());
    std::vector<CRecord*> duplicates;
    for (const std::size_t first : firsts) {
        const std::vector<CRecord*>& later = repeats[first];
        duplicates.insert(duplicates.end(), later.begin(), later.end());
    }
    return duplicates;
}

} // namespace DuplicateFinder
