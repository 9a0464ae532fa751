#pragma once

#include "model/UID.h"

#include <cstddef>
#include <unordered_map>

class CRecordList;

// Live records counted by type and by group in one pass, for the selector
// entries. Records whose type or group is missing still count in the total.
struct CRecordCounts
{
    std::size_t all = 0;
    std::unordered_map<CUID, std::size_t> byType;
    std::unordered_map<CUID, std::size_t> byGroup;

    static CRecordCounts Of(const CRecordList& records);

    std::size_t OfType(const CUID& uid) const;
    std::size_t OfGroup(const CUID& uid) const;
};
