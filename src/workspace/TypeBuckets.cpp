/*
 * Sorts the records of one group that pass a filter into per-type buckets, keeping the given type
 * order and list order, and drops empty buckets.
 */
#include "workspace/TypeBuckets.h"

#include "model/ItemLists.h"
#include "workspace/SearchFilter.h"

#include <unordered_map>

std::vector<CTypeBucket> BucketByType(const std::vector<CTypeItem*>& types, const CRecordList& records,
                                      const CUID& group, const CSearchFilter& filter)
{
    std::vector<CTypeBucket> buckets(types.size());
    // Maps a type identifier to its bucket index, so each record costs one lookup; if a type
    // appears twice, the first entry wins.
    std::unordered_map<CUID, std::size_t> bucketOfType;
    for (std::size_t i = 0; i < types.size(); ++i) {
        buckets[i].type = types[i];
        bucketOfType.emplace(types[i]->GetUID(), i);
    }
    for (CRecord* record : records.Records()) {
        if (!record->Matches(ALL_ITEMS_UID, group))
            continue;
        const auto bucket = bucketOfType.find(record->GetTypeUID());
        if (bucket != bucketOfType.end() && filter.Accepts(*record))
            buckets[bucket->second].records.push_back(record);
    }
    // Removing the empty buckets last keeps the remaining ones in the given type order.
    std::erase_if(buckets, [](const CTypeBucket& bucket) { return bucket.records.empty(); });
    return buckets;
}
