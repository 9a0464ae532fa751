#pragma once

#include "exchange/VidFile.h"
#include "model/UID.h"
#include "storage/WriteResult.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CDatabaseObj;
class CRecord;
class CTypeItem;

// Turns imported lines into types and records of the safe: each record is
// written at once and added to the in-memory lists, under a fresh identifier and
// in the group the caller chose (a group named in the file is not used). A
// record's type is found by name, ignoring case; a type the safe lacks is
// written first, and when that fails the record is skipped. Texts stay the
// Windows-1252 bytes they were in the file.
class CItemBuilder
{
public:
    // Longest type name kept; longer names are cut.
    static constexpr std::size_t kMaxTypeName = 31;
    // Icon numbers above this are another safe's own icons: they become the default icon.
    static constexpr uint32_t kMaxImportedIcon = 64;

    CItemBuilder(CDatabaseObj& database, const CUID& group);

    // A vID item. A type line only sets the type of the records after it (the
    // type is looked up or made when a record needs it); a record line builds a
    // record of that type, or of the all-zero type ("Unfiled") before any type
    // line. Returns the record added, nullptr for a type line, a skipped
    // record or a failed write.
    CRecord* BuildFromItem(const CVidItem& item);

    // A line of the CSV and foreign formats: texts[0] the type name, texts[1]
    // to texts[10] fields 1 to 10, every later non-empty text a line of the
    // note. The record takes its type's icon and masks and the type's labels.
    // Returns the record added, or nullptr.
    CRecord* BuildRecordFromTexts(const std::vector<std::string>& texts);

    // Version 4.0 records name an attachment file in "Files" of this folder
    // (the folder that holds the vID file); without it attachments are not read.
    void SetAttachmentFolder(const QString& folder) { m_attachmentFolder = folder; }

    // For a builder on a worker thread while another thread reads the lists:
    // every change of the type list runs through listChange, and each record
    // written goes to recordSink instead of the record list (the caller adds
    // it later, in batches). The pointer Build* return stays valid.
    using ListChange = std::function<void(const std::function<void()>&)>;
    using RecordSink = std::function<void(std::unique_ptr<CRecord>)>;
    void SetListAccess(ListChange listChange, RecordSink recordSink)
    {
        m_listChange = std::move(listChange);
        m_recordSink = std::move(recordSink);
    }

    std::size_t RecordsAdded() const { return m_recordsAdded; }
    std::size_t RecordsSkipped() const { return m_recordsSkipped; }
    std::size_t TypesAdded() const { return m_typesAdded; }
    std::size_t AttachmentsFailed() const { return m_attachmentsFailed; }
    // What the last failed write said.
    const WriteResult& LastFailure() const { return m_lastFailure; }

private:
    // What a record is built from besides its type name and texts.
    struct LineValues
    {
        uint32_t icon = 0; // 0: the type's
        std::optional<uint16_t> mask; // none: the type's
        const std::vector<std::string>* labels = nullptr;
    };

    // texts: fields 1 to 10, then the note's lines.
    CRecord* BuildRecord(std::string_view typeName, const std::vector<std::string>& texts,
                         const LineValues& values);
    // The type of that name, made and written when the safe lacks it; nullptr
    // when that write failed. found is false then.
    const CTypeItem* TypeNamed(std::string_view name, bool& found);
    void ImportAttachment(CRecord& record, const CVidItem& item);

    CDatabaseObj& m_database;
    CUID m_group;
    std::optional<CVidItem> m_currentType;
    QString m_attachmentFolder;
    std::size_t m_recordsAdded = 0;
    std::size_t m_recordsSkipped = 0;
    std::size_t m_typesAdded = 0;
    std::size_t m_attachmentsFailed = 0;
    WriteResult m_lastFailure;
    ListChange m_listChange;
    RecordSink m_recordSink;
};
