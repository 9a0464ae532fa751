/*
 * Implements items and records: the ten-string base item with masked display, and the record built
 * on it with a note, optional custom labels, an optional attachment and the match and search tests
 * the lists use. Labels resolve in three steps: custom label, then the type's text, then the
 * default label. Optional parts are heap-allocated only while they hold something and are freed
 * when they become empty, so a null pointer means the part is absent. Getters hand out references
 * to a static empty text when a part is missing or an index is out of range.
 */
#include "model/Record.h"

#include "model/Category.h"
#include "model/TextSearch.h"

#include <algorithm>

namespace {

// Returned by reference for missing parts and bad indexes, so getters can return const
// std::string& without a member to point at.
const std::string kEmptyText;
const std::string kHiddenText = "****";

// One entry per field index 0..9; index 9 is the modification date field.
constexpr std::array<std::string_view, kFieldCount> kDefaultLabels = {
    "Field 1", "Field 2", "Field 3", "Field 4", "Field 5",
    "Field 6", "Field 7", "Field 8", "Field 9", "Date Mod",
};

bool isFieldIndex(int index)
{
    return index >= 0 && index < kFieldCount;
}

std::size_t index(int i)
{
    return static_cast<std::size_t>(i);
}

} // namespace

std::string_view DefaultFieldLabel(int i)
{
    return isFieldIndex(i) ? kDefaultLabels[index(i)] : std::string_view();
}

// --- CBaseItem ---

bool CBaseItem::IsBlank() const
{
    // Only the ten strings count; masks, icon, flags and a record's note do not make an item
    // non-blank.
    return std::all_of(m_strings.begin(), m_strings.end(), [](const std::string& s) { return s.empty(); });
}

void CBaseItem::CopyFrom(const CBaseItem& other)
{
    if (&other == this)
        return;
    m_changed = other.m_changed;
    m_removed = other.m_removed;
    m_strings = other.m_strings;
    m_masks = other.m_masks;
    m_uid = other.m_uid;
    m_icon = other.m_icon;
}

// The base item has no name or note: getters return the shared empty text, writers append nothing
// and report 0 bytes, and readers leave the cursor unmoved.
const std::string& CBaseItem::GetName() const
{
    return kEmptyText;
}

std::size_t CBaseItem::WriteName(std::string&) const
{
    return 0;
}

void CBaseItem::ReadName(std::string_view&) { }

const std::string& CBaseItem::GetNote() const
{
    return kEmptyText;
}

std::size_t CBaseItem::WriteNote(std::string&) const
{
    return 0;
}

void CBaseItem::ReadNote(std::string_view&) { }

const std::string& CBaseItem::GetFieldText(int i, bool hide) const
{
    if (!isFieldIndex(i))
        return kEmptyText;
    const std::string& text = m_strings[index(i)];
    // Masking applies only to non-empty text, so an empty masked field still reads as empty rather
    // than "****"; bit i of m_masks decides.
    if (hide && !text.empty() && IsMasked(i))
        return kHiddenText;
    return text;
}

std::string_view CBaseItem::FieldView(int i) const
{
    return isFieldIndex(i) ? std::string_view(m_strings[index(i)]) : std::string_view();
}

void CBaseItem::SetFieldText(int i, std::string text)
{
    if (isFieldIndex(i))
        m_strings[index(i)] = Fitted(std::move(text));
}

std::string CBaseItem::Fitted(std::string text)
{
    // shrink_to_fit is only a request; it is skipped when there is no spare room. Example: a
    // 12-character text with capacity 30 is asked to drop to 12.
    if (text.capacity() > text.size())
        text.shrink_to_fit();
    return text;
}

// --- CRecord ---

CRecord::CRecord()
    : m_localUid(GenerateUID())
{
}

CRecord::~CRecord() = default;

void CRecord::SetNote(std::string note)
{
    m_note = Fitted(std::move(note));
}

void CRecord::CopyFrom(const CBaseItem& other)
{
    if (&other == this)
        return;
    // The base part is copied first; the record parts follow only when the source is a record.
    // From a plain item only flags, strings, masks, type identifier and icon are taken, and this
    // record's note, group and labels are kept.
    CBaseItem::CopyFrom(other);
    const auto* record = dynamic_cast<const CRecord*>(&other);
    if (!record)
        return;
    m_note = record->m_note;
    m_groupId = record->m_groupId;
    // Attachment and labels are deep-copied into new allocations, so the two records never share
    // or free each other's parts; a part missing in the source is cleared here.
    m_attachment = record->m_attachment ? std::make_unique<Attachment>(*record->m_attachment) : nullptr;
    m_customLabels
        = record->m_customLabels ? std::make_unique<CustomLabels>(*record->m_customLabels) : nullptr;
    m_localUid = record->m_localUid;
}

const std::string& CRecord::GetCustomLabel(int i) const
{
    // Linear scan of the few stored labels; the first entry with the index wins.
    if (m_customLabels) {
        for (const CustomLabel& label : *m_customLabels) {
            if (label.index == i)
                return label.text;
        }
    }
    return kEmptyText;
}

std::string CRecord::GetFieldLabel(int i, const CTypeItem* type, bool withColon) const
{
    if (!isFieldIndex(i))
        return {};
    // Resolution order: custom label, then the type's field text (even when empty), then the
    // default label, only when there is no type. Example: no custom label, type label "User",
    // withColon gives "User:"; a label ending in ':' gets no second colon, and an empty label
    // stays empty.
    std::string label = GetCustomLabel(i);
    if (label.empty())
        label = type ? type->GetFieldText(i) : std::string(DefaultFieldLabel(i));
    if (withColon && !label.empty() && label.back() != ':')
        label += ':';
    return label;
}

FieldStrings CRecord::GetFieldLabels(const CTypeItem* type) const
{
    FieldStrings labels;
    for (int i = 0; i < kFieldCount; ++i)
        labels[index(i)] = GetFieldLabel(i, type, false);
    return labels;
}

void CRecord::SetFieldLabel(int i, const CTypeItem* type, std::string_view text)
{
    if (!isFieldIndex(i))
        return;
    // The comparison is exact, case included; with no type the text is stored as a custom label
    // even when it equals the default label.
    const bool sameAsType = type && text == type->GetFieldText(i);
    SetCustomLabel(i, sameAsType ? std::string_view() : text);
}

void CRecord::SetCustomLabel(int i, std::string_view text)
{
    // An existing entry is replaced or, for empty text, erased; when the last entry goes the
    // vector is freed, so HasCustomLabels reports false again.
    if (m_customLabels) {
        auto& labels = *m_customLabels;
        const auto found
            = std::find_if(labels.begin(), labels.end(), [i](const CustomLabel& l) { return l.index == i; });
        if (found != labels.end()) {
            if (text.empty())
                labels.erase(found);
            else
                found->text = std::string(text);
            if (labels.empty())
                m_customLabels.reset();
            return;
        }
    }
    // Empty text for an index with no entry changes nothing and allocates nothing.
    if (text.empty())
        return;
    if (!m_customLabels)
        m_customLabels = std::make_unique<CustomLabels>();
    m_customLabels->push_back({ i, std::string(text) });
}

void CRecord::SetCustomLabels(std::vector<std::string> labels)
{
    // Starting from none means fields that are absent or empty in labels end up without a custom
    // label; resize pads a short vector with empty texts and drops entries past the tenth.
    m_customLabels.reset();
    labels.resize(kFieldCount);
    for (int i = 0; i < kFieldCount; ++i)
        SetCustomLabel(i, labels[index(i)]);
    // Labels were appended one by one, so the vector may hold spare capacity; it is given back as
    // Fitted does for strings.
    if (m_customLabels)
        m_customLabels->shrink_to_fit();
}

void CRecord::SetType(const CTypeItem* type)
{
    if (type) {
        m_uid = type->GetUID();
        m_icon = type->GetIcon();
        m_masks = type->GetMasks();
    } else {
        m_uid = CUID();
        m_icon = kDefaultIcon;
        m_masks = 0;
    }
    // Labels are cleared in both branches, so a record moved to another type starts with that
    // type's labels.
    m_customLabels.reset();
}

void CRecord::UpdateCustomFlag(const CTypeItem* type)
{
    // The flag is cleared first and set again at the first difference found.
    m_hasCustomFields = false;
    const uint16_t referenceIcon = type ? type->GetIcon() : kDefaultIcon;
    const uint16_t referenceMasks = type ? type->GetMasks() : 0;
    // Icon and masks are compared with the type's, or with kDefaultIcon and 0 when there is no
    // type, the same values SetType(nullptr) gives.
    if (m_icon != referenceIcon || m_masks != referenceMasks) {
        m_hasCustomFields = true;
        return;
    }
    // With no custom labels stored, matching icon and masks leave the flag clear.
    if (!m_customLabels)
        return;
    // Once any custom label is stored, each of the ten custom labels, empty for unset fields, must
    // equal the reference text exactly. Example: one stored label "PIN" on field 2 with the type's
    // field 0 labelled "User" sets the flag at k = 0, since the unset field 0 reads as empty.
    for (int k = 0; k < kFieldCount; ++k) {
        const std::string_view reference = type ? type->FieldView(k) : DefaultFieldLabel(k);
        if (GetCustomLabel(k) != reference) {
            m_hasCustomFields = true;
            return;
        }
    }
}

bool CRecord::Matches(const CUID& typeUid, const CUID& groupUid) const
{
    // Removed records are excluded before any identifier is compared.
    if (m_removed)
        return false;
    const bool typeMatches = typeUid == ALL_ITEMS_UID || typeUid == m_uid;
    const bool groupMatches = groupUid == ALL_ITEMS_UID || groupUid == m_groupId;
    return typeMatches && groupMatches;
}

bool CRecord::Find(std::string_view text, bool caseSensitive, bool wholeWord, unsigned fieldMask) const
{
    return Find(CTextSearch(text, caseSensitive, wholeWord), fieldMask);
}

bool CRecord::Find(const CTextSearch& search, unsigned fieldMask) const
{
    for (int i = 0; i < kFieldCount; ++i) {
        // Bit i of fieldMask selects field i, so 0x3FF searches all ten fields and 0 searches only
        // the note; the stored text is searched, never the "****" form.
        if ((fieldMask >> i) & 1u && search.In(m_strings[index(i)]))
            return true;
    }
    return search.In(m_note);
}

const std::string& CRecord::GetAttachmentName() const
{
    return m_attachment ? m_attachment->name : kEmptyText;
}

const std::string& CRecord::GetAttachmentKey() const
{
    return m_attachment ? m_attachment->key : kEmptyText;
}

void CRecord::SetAttachmentName(std::string name)
{
    // The attachment is created on demand for either part, then dropped again when both parts end
    // up empty; HasAttachment looks at the name only.
    if (!m_attachment)
        m_attachment = std::make_unique<Attachment>();
    m_attachment->name = Fitted(std::move(name));
    DropEmptyAttachment();
}

void CRecord::SetAttachmentKey(std::string key)
{
    if (!m_attachment)
        m_attachment = std::make_unique<Attachment>();
    m_attachment->key = Fitted(std::move(key));
    DropEmptyAttachment();
}

void CRecord::DropEmptyAttachment()
{
    if (m_attachment && m_attachment->name.empty() && m_attachment->key.empty())
        m_attachment.reset();
}

std::string CRecord::GetAttachmentFileName() const
{
    // Uses the stored record identifier, not the in-memory local one, with ".tfa" appended.
    return m_recordId.ToString() + ".tfa";
}
