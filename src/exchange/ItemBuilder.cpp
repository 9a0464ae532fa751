/*
 * Builds types and records from imported entries and writes each one to the safe at once. vID type
 * lines are only remembered in m_currentType and are looked up or written when a later record
 * needs them. BuildRecord skips empty rows, resolves the type through TypeNamed, fills the record
 * and writes it, then hands it to the record sink or the record list. The counters and the last
 * write failure add up over the builder's life for the caller's report.
 */
#include "exchange/ItemBuilder.h"

#include "exchange/Attachments.h"
#include "exchange/VidFolder.h"
#include "model/Category.h"
#include "model/ItemLists.h"
#include "model/Record.h"
#include "storage/DatabaseObj.h"

#include <algorithm>

namespace {

// One bit per field; with ten fields this is (1 << 10) - 1 = 0x3FF, so stray higher bits of an
// imported mask are dropped.
constexpr uint16_t kFieldMaskBits = (1u << kFieldCount) - 1;

std::string_view TypeNameOf(std::string_view name)
{
    // Cuts the name to 31 characters; shorter names pass unchanged.
    return name.substr(0, CItemBuilder::kMaxTypeName);
}

uint16_t ImportedIcon(uint32_t icon)
{
    // 0 stays 0, which callers take as "keep the type's icon"; 65 becomes kDefaultIcon.
    return icon > CItemBuilder::kMaxImportedIcon ? kDefaultIcon : static_cast<uint16_t>(icon);
}

// The texts after the tenth, the empty ones left out, one line each.
std::string JoinedNote(const std::vector<std::string>& texts)
{
    // Texts from index kFieldCount on join with CR LF, skipping empty ones: "a", "", "b" give
    // "a\r\nb".
    std::string note;
    for (std::size_t i = kFieldCount; i < texts.size(); ++i) {
        if (texts[i].empty())
            continue;
        if (!note.empty())
            note += "\r\n";
        note += texts[i];
    }
    return note;
}

bool AllFieldsEmpty(const std::vector<std::string>& texts)
{
    // Only the texts present are checked, so an empty list counts as all empty.
    const std::size_t fields = std::min<std::size_t>(texts.size(), kFieldCount);
    return std::all_of(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(fields),
                       [](const std::string& text) { return text.empty(); });
}

} // namespace

CItemBuilder::CItemBuilder(CDatabaseObj& database, const CUID& group)
    : m_database(database)
    , m_group(group)
{
}

CRecord* CItemBuilder::BuildFromItem(const CVidItem& item)
{
    if (item.kind == VidItemKind::Type) {
        // Replaces any earlier type line; nothing is written until a record needs the type.
        m_currentType = item;
        return nullptr;
    }
    LineValues values;
    values.icon = item.icon;
    values.mask = item.mask;
    values.labels = &item.labels;
    // Before any type line, or for a type line with no texts, the name is empty and TypeNamed
    // takes the all-zero type.
    const std::string_view typeName = m_currentType && !m_currentType->texts.empty()
        ? std::string_view(m_currentType->texts.front())
        : std::string_view();
    CRecord* record = BuildRecord(typeName, NormalisedRecordTexts(item), values);
    // The attachment is read only for a record that was written and only when a folder was set.
    if (record && item.HasAttachment() && !m_attachmentFolder.isEmpty())
        ImportAttachment(*record, item);
    return record;
}

CRecord* CItemBuilder::BuildRecordFromTexts(const std::vector<std::string>& texts)
{
    // With no texts there is no type name at texts[0]; the line counts as skipped.
    if (texts.empty()) {
        ++m_recordsSkipped;
        return nullptr;
    }
    // Types of these formats come only by name: a type line of a vID file
    // read before does not apply.
    m_currentType.reset();
    // Drops the type name so that rest[0] is field 1, as BuildRecord expects.
    const std::vector<std::string> rest(texts.begin() + 1, texts.end());
    return BuildRecord(texts.front(), rest, LineValues {});
}

const CTypeItem* CItemBuilder::TypeNamed(std::string_view name, bool& found)
{
    found = true;
    CTypesList& types = m_database.GetTypes();
    if (name.empty())
        return types.FindType(CUID()); // the all-zero type, "Unfiled", when the safe has it
    if (CBaseItem* existing = types.FindByName(name))
        return static_cast<const CTypeItem*>(existing);

    auto type = std::make_unique<CTypeItem>();
    type->SetUID(GenerateUID());
    type->SetName(std::string(name));
    if (m_currentType) {
        // The type line's labels; positions an older version has no label for
        // keep the default ones.
        const std::vector<std::string>& texts = m_currentType->texts;
        // texts[0] of a type line is its name, so texts[i + 1] is the label of field i.
        for (int i = 0; i < kFieldCount && std::size_t(i) + 1 < texts.size(); ++i)
            type->SetFieldText(i, texts[std::size_t(i) + 1]);
        if (const uint16_t icon = ImportedIcon(m_currentType->icon); icon != 0)
            type->SetIcon(icon);
        // A missing or zero mask leaves the new type's default masks.
        if (const uint16_t mask = m_currentType->mask.value_or(0) & kFieldMaskBits; mask != 0)
            type->SetMasks(mask);
    }
    CItemWriter& writer = m_database.GetItemWriter();
    // The type is written before it joins the list; on failure the unique_ptr frees it and the
    // caller skips the record.
    if (!writer.WriteItem(WriteAction::Add, ItemKind::Type, type.get())) {
        m_lastFailure = writer.GetLastResult();
        found = false;
        return nullptr;
    }
    ++m_typesAdded;
    // Taken before the move: the list takes over this same object, so the pointer stays valid.
    const CTypeItem* added = type.get();
    // Runs the addition through the caller's hook, so that a thread reading the lists can be held
    // off while it happens.
    if (m_listChange)
        m_listChange([&] { types.AddWithUID(std::move(type)); });
    else
        types.AddWithUID(std::move(type));
    return added;
}

CRecord* CItemBuilder::BuildRecord(std::string_view typeName, const std::vector<std::string>& texts,
                                   const LineValues& values)
{
    // A record whose ten values are all empty is never shown (the load leaves
    // such rows out): writing one would only leave an invisible row behind.
    if (AllFieldsEmpty(texts)) {
        ++m_recordsSkipped;
        return nullptr;
    }
    bool typeFound = false;
    const CTypeItem* type = TypeNamed(TypeNameOf(typeName), typeFound);
    if (!typeFound) {
        ++m_recordsSkipped;
        return nullptr;
    }

    auto record = std::make_unique<CRecord>();
    record->SetUID(GenerateUID());
    record->SetType(type);
    record->SetGroupUID(m_group);
    // Only vID records carry a mask; for CSV and foreign lines the values stay empty and the
    // type's masks apply.
    if (values.mask)
        record->SetMasks(*values.mask & kFieldMaskBits);
    if (values.labels) {
        // Labels that merely repeat the type's are no labels of the record's own.
        for (int i = 0; i < kFieldCount && std::size_t(i) < values.labels->size(); ++i)
            record->SetFieldLabel(i, type, (*values.labels)[std::size_t(i)]);
    }
    if (const uint16_t icon = ImportedIcon(values.icon); icon != 0)
        record->SetIcon(icon);
    for (int i = 0; i < kFieldCount && std::size_t(i) < texts.size(); ++i)
        record->SetFieldText(i, texts[std::size_t(i)]);
    record->SetNote(JoinedNote(texts));
    record->SetChanged(true);
    record->UpdateCustomFlag(type);

    CItemWriter& writer = m_database.GetItemWriter();
    // The record is written before it goes into memory; on failure it is freed here and counted as
    // skipped.
    if (!writer.WriteItem(WriteAction::Add, ItemKind::Record, record.get())) {
        m_lastFailure = writer.GetLastResult();
        ++m_recordsSkipped;
        return nullptr;
    }
    ++m_recordsAdded;
    if (m_recordSink) {
        // Taken before the sink takes ownership, so the caller still gets the record.
        CRecord* built = record.get();
        m_recordSink(std::move(record));
        return built;
    }
    return m_database.GetRecords().AddRecord(std::move(record));
}

void CItemBuilder::ImportAttachment(CRecord& record, const CVidItem& item)
{
    std::string contents;
    // A failed read or store is only counted; the record itself stays imported.
    if (!ReadAttachmentFile(m_attachmentFolder, item.attachmentStem, item.attachmentKey, contents)) {
        ++m_attachmentsFailed;
        return;
    }
    if (!StoreAttachmentData(m_database.GetItemWriter(), record, item.attachmentName, contents))
        ++m_attachmentsFailed;
}
