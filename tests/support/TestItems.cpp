/*
 * Builds one record with an identifier, a type, a group, every field and a note set from the tag,
 * so a storage round trip that drops or alters any byte shows up.
 */
#include "TestItems.h"

#include "model/Category.h"

std::unique_ptr<CRecord> MakeRecord(const CUID& group, const CTypeItem* type, const std::string& tag)
{
    auto record = std::make_unique<CRecord>();
    record->SetUID(GenerateUID());
    record->SetType(type);
    record->SetGroupUID(group);
    record->SetFieldText(0, tag);
    // Only slots 1 to kFieldCount - 2: slot 0 holds the tag and the last slot the date. The text
    // uses i + 1, so i = 1 gives "<tag> value 2".
    for (int i = 1; i < kFieldCount - 1; ++i)
        record->SetFieldText(i, tag + " value " + std::to_string(i + 1) + " \xE9\x80\xFF");
    record->SetFieldText(kFieldCount - 1, "July 29, 2011");
    record->SetNote(tag + " note\r\nsecond line");
    return record;
}
