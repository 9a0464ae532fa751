#include "storage/RecordLoader.h"

#include "model/Category.h"
#include "model/DateForms.h"
#include "model/Record.h"
#include "storage/SqlSupport.h"
#include "storage/StoredText.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// The same rows as one statement per group, and one per record for own field
// layouts and attachment names, would give; attachment data is not read here.
constexpr char kSelectRecords[] = "SELECT * FROM RECORDTABLE WHERE GROUPUID IN (%s)";
constexpr char kSelectCustomFields[]
    = "SELECT * FROM CUSTOMTYPETABLE WHERE RECORDID IN "
      "(SELECT RECORDID FROM RECORDTABLE WHERE GROUPUID IN (%s) AND HASCUSTOMFIELD = 1)";
constexpr char kSelectAttachmentInfo[]
    = "SELECT RECORDID, ATTACHMENTNAME, ENCRYPTIONKEY FROM ATTACHMENTTABLE WHERE RECORDID IN "
      "(SELECT RECORDID FROM RECORDTABLE WHERE GROUPUID IN (%s) AND HASATTACHMENT = 1)";

// Columns of a record row, numbered as SELECT * gives them.
namespace RecordColumn {
constexpr int Id = 1;
constexpr int Type = 2;
constexpr int Group = 3;
constexpr int FirstField = 4;
constexpr int Note = 14;
constexpr int HasAttachment = 15;
constexpr int HasCustomField = 16;
constexpr int ViewCount = 17;
} // namespace RecordColumn

constexpr std::size_t kBatchRows = 512;
constexpr std::size_t kQueuedBatches = 8;

// Record rows as the driver gave them: the identifiers read, the stored texts
// of every row one after another in one buffer, which is kept for the next batch.
class RawBatch
{
public:
    struct Row
    {
        std::size_t group = 0; // position among the visible groups
        CUID id, typeId, groupId;
        // Offset and length of the stored texts: the ten values and the note.
        std::array<std::pair<uint32_t, uint32_t>, RecordColumn::Note - RecordColumn::FirstField + 1> texts;
        bool hasAttachment = false;
        bool hasCustomFields = false;
        int64_t viewCount = 0;
    };

    void Reserve(std::size_t rows) { m_rows.reserve(rows); }
    Row& AddRow() { return m_rows.emplace_back(); }
    void SetColumn(Row& row, int number, std::string_view bytes)
    {
        row.texts[std::size_t(number - RecordColumn::FirstField)]
            = { uint32_t(m_bytes.size()), uint32_t(bytes.size()) };
        m_bytes.append(bytes);
    }
    std::string_view Column(const Row& row, int number) const
    {
        const auto [offset, length] = row.texts[std::size_t(number - RecordColumn::FirstField)];
        return std::string_view(m_bytes).substr(offset, length);
    }
    const std::vector<Row>& Rows() const { return m_rows; }
    std::size_t Size() const { return m_rows.size(); }
    bool IsEmpty() const { return m_rows.empty(); }
    void Clear()
    {
        m_rows.clear();
        m_bytes.clear();
    }

private:
    std::vector<Row> m_rows;
    std::string m_bytes;
};
using RecordIndex = std::unordered_map<CUID, CRecord*>;

std::unique_ptr<CRecord> MakeRecord(const RawBatch& batch, const RawBatch::Row& row,
                                    const CStoredTextCodec& codec, const TypeIndex& types)
{
    auto record = std::make_unique<CRecord>();
    record->SetUID(row.id);
    // The stored type identifier stays whatever it is; a known type lends the
    // record its icon and masks.
    record->SetTypeUID(row.typeId);
    if (const CTypeItem* type = FindType(types, row.typeId)) {
        record->SetIcon(type->GetIcon());
        record->SetMasks(type->GetMasks());
    }
    record->SetGroupUID(row.groupId);
    for (int i = 0; i < kFieldCount; ++i) {
        std::string value = codec.Decode(batch.Column(row, RecordColumn::FirstField + i));
        if (i == kFieldCount - 1)
            value = DateForms::DatabaseToDisplay(value);
        record->SetFieldText(i, std::move(value));
    }
    record->SetNote(codec.Decode(batch.Column(row, RecordColumn::Note)));
    record->SetHasCustomFields(row.hasCustomFields);
    record->SetViewCount(row.viewCount);
    return record;
}

// Makes records of raw rows on a thread of its own, so that decryption and the
// making of records overlap with the server sending and the driver parsing the
// next rows. The shared field cipher and the types are only read meanwhile.
class RecordBuilder
{
public:
    RecordBuilder(const CStoredTextCodec& codec, const TypeIndex& types, std::size_t groups, bool ownThread)
        : m_codec(codec)
        , m_types(types)
        , m_records(groups)
    {
        if (ownThread)
            m_thread = std::thread([this] { Run(); });
    }
    ~RecordBuilder()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
            m_queue.clear();
        }
        m_ready.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    RecordBuilder(const RecordBuilder&) = delete;
    RecordBuilder& operator=(const RecordBuilder&) = delete;

    // An empty batch to fill, reusing the room of one already made into records.
    RawBatch TakeEmptyBatch()
    {
        std::lock_guard lock(m_mutex);
        if (m_spare.empty()) {
            RawBatch batch;
            batch.Reserve(kBatchRows);
            return batch;
        }
        RawBatch batch = std::move(m_spare.back());
        m_spare.pop_back();
        return batch;
    }

    // Hands a batch over; waits while enough batches are queued.
    void Add(RawBatch batch)
    {
        if (!m_thread.joinable()) {
            Build(batch);
            batch.Clear();
            m_spare.push_back(std::move(batch));
            return;
        }
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [this] { return m_queue.size() < kQueuedBatches || m_failure; });
        if (m_failure)
            std::rethrow_exception(m_failure);
        m_queue.push_back(std::move(batch));
        lock.unlock();
        m_ready.notify_one();
    }

    // Waits until every batch is made into records.
    void Finish()
    {
        if (!m_thread.joinable())
            return;
        std::unique_lock lock(m_mutex);
        m_closed = true;
        m_ready.notify_one();
        m_space.wait(lock, [this] { return m_finished; });
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

    // After Finish: the records per visible group, and those that need rows of
    // other tables.
    CGroupBuckets<CRecord>& Records() { return m_records; }
    RecordIndex& WithCustomFields() { return m_withCustomFields; }
    RecordIndex& WithAttachment() { return m_withAttachment; }

private:
    void Run()
    {
        try {
            for (;;) {
                RawBatch batch;
                {
                    std::unique_lock lock(m_mutex);
                    m_ready.wait(lock, [this] { return !m_queue.empty() || m_closed; });
                    if (m_queue.empty())
                        break;
                    batch = std::move(m_queue.front());
                    m_queue.pop_front();
                }
                m_space.notify_one();
                Build(batch);
                batch.Clear();
                std::lock_guard lock(m_mutex);
                m_spare.push_back(std::move(batch));
            }
        } catch (...) {
            std::lock_guard lock(m_mutex);
            m_failure = std::current_exception();
        }
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_space.notify_all();
    }

    void Build(const RawBatch& batch)
    {
        for (const RawBatch::Row& row : batch.Rows()) {
            auto record = MakeRecord(batch, row, m_codec, m_types);
            if (record->IsBlank())
                continue; // only the copy in memory goes; the row stays
            if (record->HasCustomFields())
                m_withCustomFields.emplace(record->GetUID(), record.get());
            if (row.hasAttachment)
                m_withAttachment.emplace(record->GetUID(), record.get());
            m_records.Add(row.group, std::move(record));
        }
    }

    const CStoredTextCodec& m_codec;
    const TypeIndex& m_types;
    CGroupBuckets<CRecord> m_records;
    RecordIndex m_withCustomFields;
    RecordIndex m_withAttachment;

    std::mutex m_mutex;
    std::condition_variable m_ready; // a batch is queued, or no more will come
    std::condition_variable m_space; // a batch was taken, or the builder finished
    std::deque<RawBatch> m_queue;
    std::vector<RawBatch> m_spare; // batches made into records, for reuse
    bool m_closed = false;
    bool m_finished = false;
    std::exception_ptr m_failure;
    std::thread m_thread; // none when the records are made on the reading thread
};

void FetchRecordRows(sql::Connection& connection, const CVisibleGroups& visible, RecordBuilder& builder)
{
    CResultRows rows(connection, FormatSql(kSelectRecords, visible.InList().c_str()));
    RawBatch batch = builder.TakeEmptyBatch();
    while (rows.Next()) {
        const sql::SQLString group = rows.Raw(RecordColumn::Group);
        const std::size_t index = visible.IndexOf(group.asStdString());
        if (index == CVisibleGroups::npos)
            continue;
        RawBatch::Row& row = batch.AddRow();
        row.group = index;
        row.id = rows.Id(RecordColumn::Id);
        row.typeId = rows.Id(RecordColumn::Type);
        row.groupId = CUID::FromString(group.asStdString());
        for (int column = RecordColumn::FirstField; column <= RecordColumn::Note; ++column)
            batch.SetColumn(row, column, rows.Raw(column).asStdString());
        row.hasAttachment = rows.Bool(RecordColumn::HasAttachment);
        row.hasCustomFields = rows.Bool(RecordColumn::HasCustomField);
        row.viewCount = rows.Int64(RecordColumn::ViewCount);
        if (batch.Size() == kBatchRows) {
            builder.Add(std::move(batch));
            batch = builder.TakeEmptyBatch();
        }
    }
    if (!batch.IsEmpty())
        builder.Add(std::move(batch));
}

} // namespace

void ApplyCustomFields(const CResultRows& rows, int iconColumn, const CStoredTextCodec& codec,
                       CRecord& record, const CTypeItem* type)
{
    record.SetIcon(uint16_t(rows.Int(iconColumn)));
    record.SetMasks(uint16_t(rows.Int(iconColumn + 1)));
    for (int i = 0; i < kFieldCount; ++i)
        record.SetFieldLabel(i, type, rows.Text(codec, iconColumn + 2 + i));
}

void ApplyAttachmentInfo(const CResultRows& rows, int nameColumn, const CStoredTextCodec& codec,
                         CRecord& record)
{
    record.SetAttachmentName(rows.Text(codec, nameColumn));
    record.SetAttachmentKey(rows.Text(codec, nameColumn + 1));
}

void ReadVisibleRecords(sql::Connection& connection, const CStoredTextCodec& codec, const TypeIndex& types,
                        const CVisibleGroups& visible, bool decodeThread,
                        std::vector<std::unique_ptr<CRecord>>& records)
{
    if (visible.IsEmpty())
        return;
    RecordBuilder builder(codec, types, visible.Count(), decodeThread);
    FetchRecordRows(connection, visible, builder);
    builder.Finish();

    if (!builder.WithCustomFields().empty()) {
        CResultRows rows(connection, FormatSql(kSelectCustomFields, visible.InList().c_str()));
        while (rows.Next()) {
            const auto found = builder.WithCustomFields().find(rows.Id(1));
            if (found != builder.WithCustomFields().end()) {
                CRecord& record = *found->second;
                ApplyCustomFields(rows, 2, codec, record, FindType(types, record.GetTypeUID()));
            }
        }
    }
    if (!builder.WithAttachment().empty()) {
        CResultRows rows(connection, FormatSql(kSelectAttachmentInfo, visible.InList().c_str()));
        while (rows.Next()) {
            const auto found = builder.WithAttachment().find(rows.Id(1));
            if (found != builder.WithAttachment().end())
                ApplyAttachmentInfo(rows, 2, codec, *found->second);
        }
    }
    builder.Records().MoveTo(records);
}
