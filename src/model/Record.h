#pragma once

#include "model/UID.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CTypeItem;
class CTextSearch;

// Kinds of items; the database layer and the lists dispatch on them.
enum class ItemKind
{
    None = -1,
    Record = 0,
    Type = 1,
    Group = 2,
};

constexpr int kFieldCount = 10;
constexpr uint16_t kDefaultIcon = 31;
using FieldStrings = std::array<std::string, kFieldCount>;

// "Field 1" ... "Field 9", "Date Mod"; empty text outside 0..9.
std::string_view DefaultFieldLabel(int index);

// Every stored thing is an item: a record, a type or a group. An item holds ten
// strings (a type's labels, a record's values), per-string masks, an icon and the
// changed and removed flags. A deleted item is only marked removed and stays in
// memory, skipped by every view, until the next reload.
class CBaseItem
{
public:
    CBaseItem() = default;
    virtual ~CBaseItem() = default;
    CBaseItem(const CBaseItem&) = delete;
    CBaseItem& operator=(const CBaseItem&) = delete;

    virtual ItemKind GetKind() const { return ItemKind::None; }
    virtual CUID GetLocalUID() const { return m_uid; }
    virtual CUID GetUID() const { return m_uid; }
    virtual void SetUID(const CUID& uid) { m_uid = uid; }
    virtual bool IsProtected() const { return false; }
    virtual bool IsBlank() const;
    virtual bool IsReserved() const { return false; }
    // Copies flags, strings, masks, uid and icon; subclasses add their own parts.
    virtual void CopyFrom(const CBaseItem& other);

    virtual const std::string& GetName() const;
    virtual std::size_t GetNameSize() const { return 0; }
    // Appends the name and its terminating zero to out; returns the bytes written.
    virtual std::size_t WriteName(std::string& out) const;
    // Reads a zero-terminated name at the cursor and moves the cursor past the zero.
    virtual void ReadName(std::string_view& cursor);
    virtual const std::string& GetNote() const;
    virtual std::size_t GetNoteSize() const { return 0; }
    virtual std::size_t WriteNote(std::string& out) const;
    virtual void ReadNote(std::string_view& cursor);

    uint16_t GetMasks() const { return m_masks; }
    void SetMasks(uint16_t masks) { m_masks = masks; }
    bool IsMasked(int index) const { return index >= 0 && index < kFieldCount && (m_masks >> index) & 1; }
    uint16_t GetIcon() const { return m_icon; }
    void SetIcon(uint16_t icon) { m_icon = icon; }
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    bool IsRemoved() const { return m_removed; }
    void SetRemoved(bool removed) { m_removed = removed; }

    // String i; "****" instead when hide is asked, the string is not empty and
    // its mask bit is set. Empty text for an index outside 0..9.
    const std::string& GetFieldText(int index, bool hide = false) const;
    // String i as stored, without copying (empty outside 0..9).
    std::string_view FieldView(int index) const;
    // An index outside 0..9 is a programming error and is ignored.
    void SetFieldText(int index, std::string text);
    bool HasFieldText(int index) const { return !FieldView(index).empty(); }
    const FieldStrings& GetFieldStrings() const { return m_strings; }

protected:
    // Texts arrive from decryption and concatenation with spare capacity; with
    // 100,000 records in memory the spare room is worth giving back.
    static std::string Fitted(std::string text);

    CUID m_uid;
    FieldStrings m_strings;
    uint16_t m_masks = 0;
    uint16_t m_icon = kDefaultIcon;
    bool m_changed = false;
    bool m_removed = false;
};

// One secret: ten values under its type's (or its own) labels, a note and one
// attachment. The inherited uid is the type's identifier; GetUID is the record's
// own identifier.
class CRecord : public CBaseItem
{
public:
    // A record gets a fresh local identifier, never stored, for look-ups in memory.
    CRecord();
    ~CRecord() override;

    ItemKind GetKind() const override { return ItemKind::Record; }
    CUID GetLocalUID() const override { return m_localUid; }
    CUID GetUID() const override { return m_recordId; }
    void SetUID(const CUID& uid) override { m_recordId = uid; }
    // Also copies note, group, attachment, custom labels and local identifier from
    // a record; never the record identifier, the custom flag or the view count.
    void CopyFrom(const CBaseItem& other) override;
    const std::string& GetNote() const override { return m_note; }

    virtual void SetTypeUID(const CUID& uid) { m_uid = uid; }
    virtual CUID GetTypeUID() const { return m_uid; }
    virtual void SetLocalUID(const CUID& uid) { m_localUid = uid; }

    void SetNote(std::string note);
    bool HasNote() const { return !m_note.empty(); }
    CUID GetGroupUID() const { return m_groupId; }
    void SetGroupUID(const CUID& uid) { m_groupId = uid; }

    // Labels. A custom label overrides the type's label of that field; an empty
    // one lets the type's label (or, without a type, the default label) apply.
    const std::string& GetCustomLabel(int index) const;
    bool HasCustomLabels() const { return m_customLabels != nullptr; }
    std::string GetFieldLabel(int index, const CTypeItem* type, bool withColon) const;
    FieldStrings GetFieldLabels(const CTypeItem* type) const;
    // A text equal (exactly) to the type's label clears the custom label.
    void SetFieldLabel(int index, const CTypeItem* type, std::string_view text);
    // Takes the given labels, cut or padded to exactly ten.
    void SetCustomLabels(std::vector<std::string> labels);
    void ClearCustomLabels() { m_customLabels.reset(); }

    // Attaches the record to a type (its uid, icon and masks) or, with none, to no
    // type; custom labels are cleared in both cases.
    void SetType(const CTypeItem* type);
    bool HasCustomFields() const { return m_hasCustomFields; }
    void SetHasCustomFields(bool on) { m_hasCustomFields = on; }
    // Sets the custom flag when icon, masks or labels differ from the type's.
    void UpdateCustomFlag(const CTypeItem* type);

    int64_t GetViewCount() const { return m_viewCount; }
    void SetViewCount(int64_t count) { m_viewCount = count; }

    // A live record matches when its type and group equal the given ones, where
    // ALL_ITEMS_UID stands for any; a removed record matches nothing.
    bool Matches(const CUID& typeUid, const CUID& groupUid) const;
    // Searches the fields whose bit is set in fieldMask, then always the note.
    bool Find(std::string_view text, bool caseSensitive, bool wholeWord, unsigned fieldMask) const;
    bool Find(const CTextSearch& search, unsigned fieldMask) const;

    const std::string& GetAttachmentName() const;
    void SetAttachmentName(std::string name);
    const std::string& GetAttachmentKey() const;
    void SetAttachmentKey(std::string key);
    bool HasAttachment() const { return !GetAttachmentName().empty(); }
    // The file name of the attachment's data next to exported files.
    std::string GetAttachmentFileName() const;

private:
    // Most records have neither custom labels nor an attachment; these parts are
    // allocated only when present, to keep a record small.
    struct Attachment
    {
        std::string name;
        std::string key;
    };
    // Only the labels that are set, usually none or a few.
    struct CustomLabel
    {
        int index;
        std::string text;
    };
    using CustomLabels = std::vector<CustomLabel>;

    void SetCustomLabel(int index, std::string_view text);

    void DropEmptyAttachment();

    bool m_hasCustomFields = false; // first: it fits in the tail padding of the base part
    std::string m_note;
    CUID m_localUid;
    CUID m_recordId;
    CUID m_groupId;
    int64_t m_viewCount = 0;
    std::unique_ptr<CustomLabels> m_customLabels;
    std::unique_ptr<Attachment> m_attachment;
};
