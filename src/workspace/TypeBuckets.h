#pragma once

#include "model/UID.h"

#include <vector>

class CRecord;
class CRecordList;
class CSearchFilter;
class CTypeItem;

// The live records of one group that pass the search, by type: what the tree
// and the panel show. One pass over the record list; records keep list order.
struct CTypeBucket
{
    CTypeItem* type = nullptr;
    std::vector<CRecord*> records;
};

// One bucket per given type (in the given order) that has records; records of
// a type not given are left out.
std::vector<CTypeBucket> BucketByType(const std::vector<CTypeItem*>& types, const CRecordList& records,
                                      const CUID& group, const CSearchFilter& filter);
