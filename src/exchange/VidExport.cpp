/*
 * Turns records into the text of a vID export and writes that text to disk. BuildVidText walks the
 * records in the given order and sends each to a CVidWriter. It emits a type item whenever a
 * record's type differs from the previous record's, then a record item carrying its group's name.
 * VidTypeItem and VidRecordItem convert model objects into CVidItem. WriteExportFile writes to a
 * temporary file beside the target and renames it over the target, so readers of the path see
 * either the old file or the complete new one.
 */
#include "exchange/VidExport.h"

#include "model/Category.h"
#include "model/ItemLists.h"
#include "model/Record.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes a record line takes at most, roughly, for reserving the text.
constexpr std::size_t kTypicalLineBytes = 160;

// One default label per field index, 0 to kFieldCount - 1.
std::vector<std::string> DefaultLabels()
{
    std::vector<std::string> labels;
    for (int i = 0; i < kFieldCount; ++i)
        labels.emplace_back(DefaultFieldLabel(i));
    return labels;
}

// write may store fewer bytes than asked, so the loop resumes where it stopped. It retries after
// EINTR and treats 0 or any other error as failure.
bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

CVidItem VidTypeItem(const CTypeItem* type)
{
    CVidItem item;
    item.kind = VidItemKind::Type;
    // With no type, the item names kUnfiledName and carries the default icon, the default labels
    // and no mask bits.
    if (!type) {
        item.icon = kDefaultIcon;
        item.texts.emplace_back(kUnfiledName);
        for (std::string& label : DefaultLabels())
            item.texts.push_back(std::move(label));
        item.mask = 0;
        return item;
    }
    item.icon = type->GetIcon();
    item.texts.push_back(type->GetName());
    for (int i = 0; i < kFieldCount; ++i) {
        const std::string& label = type->GetFieldText(i);
        // An empty label is replaced by that field's default label.
        item.texts.emplace_back(label.empty() ? std::string(DefaultFieldLabel(i)) : label);
    }
    item.mask = type->GetMasks();
    return item;
}

CVidItem VidRecordItem(const CRecord& record, const CTypeItem* type, std::string groupName, bool withAttachment)
{
    CVidItem item;
    item.kind = VidItemKind::Record;
    item.icon = record.GetIcon();
    for (int i = 0; i < kFieldCount; ++i)
        item.texts.push_back(record.GetFieldText(i));
    item.mask = record.GetMasks();
    for (std::string& label : record.GetFieldLabels(type))
        item.labels.push_back(std::move(label));
    item.groupName = std::move(groupName);
    item.note = record.GetNote();
    // Attachment fields are filled only when requested and the record has an attachment; the stem
    // is the record's UID as text.
    if (withAttachment && record.HasAttachment()) {
        item.attachmentName = record.GetAttachmentName();
        item.attachmentKey = record.GetAttachmentKey();
        item.attachmentStem = UidToText(record.GetUID());
    }
    return item;
}

std::string BuildVidText(const std::vector<const CRecord*>& records, const CTypesList& types,
                         const CCategoryList& groups, const VidExportOptions& options)
{
    // Attachments need vID 4; without them, vID 3 is written.
    CVidWriter writer(options.withAttachments ? ExchangeFormat::Vid4 : ExchangeFormat::Vid3, options.password);
    // Example: 1000 records reserve 160000 bytes, or 480000 when a password is set.
    writer.Reserve(records.size() * kTypicalLineBytes * (options.password.empty() ? 1 : 3));
    // Nothing written yet: even a first record of the all-zero type gets its line.
    std::optional<CUID> lastType;
    for (const CRecord* record : records) {
        // Null and removed records are skipped and leave lastType unchanged.
        if (!record || record->IsRemoved())
            continue;
        const CTypeItem* type = types.FindType(record->GetTypeUID());
        // Consecutive records of one type share a single type line. A type that returns after
        // another is written again: types A, A, B, A give type lines A, B, A.
        if (!lastType || *lastType != record->GetTypeUID()) {
            writer.WriteItem(VidTypeItem(type));
            lastType = record->GetTypeUID();
        }
        writer.WriteItem(VidRecordItem(*record, type, groups.GetNameOf(record->GetGroupUID()),
                                       options.withAttachments));
    }
    return writer.TakeText();
}

ExportFileStatus WriteExportFile(const QString& path, std::string_view text)
{
    const QByteArray target = QFile::encodeName(path);
    // An empty encoded path cannot be opened, so nothing is created.
    if (target.isEmpty())
        return ExportFileStatus::CreateFailed;
    QByteArray temporary = target + ".XXXXXX";
    // mkostemp replaces the six X's in place with a unique suffix and creates the file. O_CLOEXEC
    // keeps the descriptor out of child processes.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return ExportFileStatus::CreateFailed;
    bool ok = WriteAll(fd, text);
    // close runs even after a failed write, and its own failure also counts, since an error from
    // an earlier write may surface only at close.
    ok = ::close(fd) == 0 && ok;
    // The rename happens only after a complete write and close, replacing the target in one step.
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    // On any failure the temporary is removed, so no stray file is left beside the target.
    if (!ok) {
        ::unlink(temporary.constData());
        return ExportFileStatus::WriteFailed;
    }
    return ExportFileStatus::Ok;
}
