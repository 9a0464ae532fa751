/*
 * Counts the records not marked removed in one pass, in total and per type and group identifier;
 * OfType and OfGroup give zero for an identifier that never occurred.
 */
#include "workspace/RecordCounts.h"

#include "model/ItemLists.h"

CRecordCounts CRecordCounts::Of(const CRecordList& records)
{
    CRecordCounts counts;
    for (const CRecord* record : records.Records()) {
        if (record->IsRemoved())
            continue;
        ++counts.all;
        ++counts.byType[record->GetTypeUID()];
        ++counts.byGroup[record->GetGroupUID()];
    }
    return counts;
}

std::size_t CRecordCounts::OfType(const CUID& uid) const
{
    const auto found = byType.find(uid);
    return found == byType.end() ? 0 : found->second;
}

std::size_t CRecordCounts::OfGroup(const CUID& uid) const
{
    const auto found = byGroup.find(uid);
    return found == byGroup.end() ? 0 : found->second;
}
