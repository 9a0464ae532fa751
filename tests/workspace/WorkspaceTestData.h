/*
 * MemorySafe holds a type list, a group list and a record list, and its helpers build items and
 * insert them. Types and groups get fixed UIDs so that tests can refer to them by UID. The lists
 * own the items; the helpers return raw pointers into them.
 */
#pragma once

// Small in-memory safes for the workspace tests that need no server: a few
// types, groups and records built directly in the lists.

#include "model/Category.h"
#include "model/ItemLists.h"
#include "model/Record.h"

#include <initializer_list>
#include <memory>
#include <string>

struct MemorySafe
{
    CTypesList types;
    CCategoryList groups;
    CRecordList records;

    CTypeItem* AddType(uint64_t uid, const std::string& name, std::initializer_list<const char*> labels = {},
                       uint16_t masks = 0, uint16_t icon = 31)
    {
        auto type = std::make_unique<CTypeItem>();
        type->SetUID(Uid(uid));
        type->SetName(name);
        // Labels fill field texts from index 0 in the order given.
        int i = 0;
        for (const char* label : labels)
            type->SetFieldText(i++, label);
        type->SetMasks(masks);
        type->SetIcon(icon);
        return static_cast<CTypeItem*>(types.AddWithUID(std::move(type)));
    }

    CCategoryItem* AddGroup(uint64_t uid, const std::string& name)
    {
        auto group = std::make_unique<CCategoryItem>();
        group->SetUID(Uid(uid));
        group->SetName(name);
        return static_cast<CCategoryItem*>(groups.AddWithUID(std::move(group)));
    }

    CRecord* AddRecord(const CTypeItem* type, const CCategoryItem* group,
                       std::initializer_list<const char*> fields, const std::string& note = {})
    {
        auto record = std::make_unique<CRecord>();
        // Records get a generated UID, unlike types and groups, whose UIDs the caller fixes.
        record->SetUID(GenerateUID());
        // A null type is passed through, giving a record without a type.
        record->SetType(type);
        // A null group leaves the record's group unset.
        if (group)
            record->SetGroupUID(group->GetUID());
        int i = 0;
        for (const char* field : fields)
            record->SetFieldText(i++, field);
        record->SetNote(note);
        return records.AddRecord(std::move(record));
    }

    // Writes the value into bytes 0 to 7, most significant first, and leaves the remaining bytes
    // zero; 0x100 gives byte 6 = 0x01 and byte 7 = 0x00.
    static CUID Uid(uint64_t value)
    {
        CUID::Bytes bytes {};
        for (int i = 7; i >= 0; --i, value >>= 8)
            bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(value & 0xFF);
        return CUID(bytes);
    }
};
