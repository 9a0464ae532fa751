/*
 * Loads an import file into memory, chooses the format to read it in from its content and the
 * command's request, and walks its entries, building each with a CItemBuilder. Readable vID
 * versions go through CVidReader; every other format goes through the reader MakeItemTextReader
 * returns. CountRecords makes a pass of its own with a fresh reader, so it does not disturb a
 * CImportFileReader that is walking the same text.
 */
#include "exchange/ImportFile.h"

#include "exchange/ItemBuilder.h"

#include <QFile>
#include <QFileInfo>

bool ReadImportFile(const QString& path, std::string& text)
{
    text.clear();
    const QFileInfo info(path);
    // The size is checked before any memory is taken, so a file over 1 GiB is refused without
    // allocating.
    if (!info.isFile() || info.size() > kMaxImportFileBytes)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    try {
        // A failed allocation is turned into a false return instead of an exception reaching the
        // caller.
        text.resize(std::size_t(info.size()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The file may change size between the look and the read: read what is there.
    const qint64 read = file.read(text.data(), qint64(text.size()));
    if (read < 0 || file.error() != QFileDevice::NoError) {
        text.clear();
        return false;
    }
    // Shrinks the text to the bytes actually read: a file that shrank from 100 to 80 bytes leaves
    // 80.
    text.resize(std::size_t(read));
    return true;
}

bool IsReadableVid(ExchangeFormat format)
{
    return format == ExchangeFormat::Vid1 || format == ExchangeFormat::Vid2 || format == ExchangeFormat::Vid3
        || format == ExchangeFormat::Vid4;
}

ImportFormatChoice ChooseImportFormat(std::string_view text, ExchangeFormat requested)
{
    // Only the first kDetectBytes bytes are looked at to detect the format.
    const ExchangeFormat detected = DetectFormat(text.substr(0, kDetectBytes));
    if (detected == ExchangeFormat::NotText)
        return { ImportFileStatus::NotText, detected };
    if (detected == ExchangeFormat::FutureVid)
        return { ImportFileStatus::FutureVid, detected };
    // A detected vID version wins over the request: a CSV command on a vID 2 file reads it as
    // Vid2.
    if (IsReadableVid(detected))
        return { ImportFileStatus::Ok, detected };
    if (requested == ExchangeFormat::PlainText)
        return { ImportFileStatus::Ok, detected };
    if (requested == ExchangeFormat::Vid4)
        return { ImportFileStatus::NotText, detected }; // a vID5 folder holds a vID file, nothing else
    return { ImportFileStatus::Ok, requested };
}

CImportFileReader::CImportFileReader(std::string_view text, ExchangeFormat format, std::string_view password)
{
    if (IsReadableVid(format))
        m_vid = std::make_unique<CVidReader>(text, format, password);
    else
        m_texts = MakeItemTextReader(format, text);
}

CImportFileReader::~CImportFileReader() = default;

std::optional<CImportFileReader::Step> CImportFileReader::Next(CItemBuilder& builder)
{
    if (m_vid) {
        if (!m_vid->Next(m_item))
            return std::nullopt;
        // For a type line the builder returns nullptr, and recordEntry tells the caller that
        // nothing was skipped.
        const bool isRecord = m_item.kind == VidItemKind::Record;
        return Step { isRecord, builder.BuildFromItem(m_item) };
    }
    // m_texts is null when MakeItemTextReader has no reader for the format, and the walk then ends
    // at once.
    if (!m_texts || !m_texts->Next(m_itemTexts))
        return std::nullopt;
    return Step { true, builder.BuildRecordFromTexts(m_itemTexts) };
}

std::size_t CImportFileReader::CountRecords(std::string_view text, ExchangeFormat format,
                                            std::string_view password)
{
    std::size_t count = 0;
    if (IsReadableVid(format)) {
        CVidReader reader(text, format, password);
        CVidItem item;
        while (reader.Next(item))
            count += item.kind == VidItemKind::Record ? 1 : 0;
        return count;
    }
    std::unique_ptr<CItemTextReader> reader = MakeItemTextReader(format, text);
    if (!reader)
        return 0;
    ItemTexts texts;
    while (reader->Next(texts))
        ++count;
    return count;
}
