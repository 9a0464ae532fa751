#pragma once

#include "storage/LoadSupport.h"

#include <memory>
#include <vector>

class CRecord;
class CStoredTextCodec;
class CTypeItem;

// Reads the records of the visible groups, group after group in the visible
// order and within a group in the server's order, with their own field layouts
// and attachment names; records whose ten values are all empty are left out.
// A record takes icon and masks from its type (when the type is known) or from
// its own field layout. Throws what the driver throws.
//
// With decodeThread the rows are decrypted and made into records on a second
// thread while this one fetches the next rows from the server.
void ReadVisibleRecords(sql::Connection& connection, const CStoredTextCodec& codec, const TypeIndex& types,
                        const CVisibleGroups& visible, bool decodeThread,
                        std::vector<std::unique_ptr<CRecord>>& records);

// A row of CUSTOMTYPETABLE from its ICONID column on (icon, masks, the ten
// labels) made the record's own field layout. Labels equal to the type's, and
// empty ones, leave no custom label.
void ApplyCustomFields(const CResultRows& rows, int iconColumn, const CStoredTextCodec& codec,
                       CRecord& record, const CTypeItem* type);
// The attachment name and key columns of a row of ATTACHMENTTABLE.
void ApplyAttachmentInfo(const CResultRows& rows, int nameColumn, const CStoredTextCodec& codec,
                         CRecord& record);
