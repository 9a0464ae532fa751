#include "exchange/CsvFormat.h"

#include "exchange/TextFields.h"
#include "model/ItemLists.h"
#include "model/Record.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Type name, ten fields and the note; the group name follows and is not used.
constexpr std::size_t kCsvTexts = 12;
constexpr std::size_t kMinimumCsvValues = 2;
constexpr mode_t kExportFileMode = 0600;
// The text is handed to the file in pieces of about this size.
constexpr std::size_t kFlushBytes = 1 << 20;

void AppendValue(std::string& line, std::string_view value)
{
    line += EscapeText(value);
}

// An export file opened for writing; closed (and its close checked) by Close.
class CExportFile
{
public:
    explicit CExportFile(const QString& path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                      kExportFileMode);
        // An existing file keeps its mode when truncated; a regular one is made private.
        struct stat info
        {
        };
        if (m_fd >= 0 && ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode)
            && (info.st_mode & 07777) != kExportFileMode && ::fchmod(m_fd, kExportFileMode) != 0)
            m_failed = true;
    }
    ~CExportFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CExportFile(const CExportFile&) = delete;
    CExportFile& operator=(const CExportFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }

    bool Write(std::string_view bytes)
    {
        while (!m_failed && !bytes.empty()) {
            const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                m_failed = true;
            else
                bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return !m_failed;
    }

    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 && !m_failed;
    }

private:
    int m_fd = -1;
    bool m_failed = false;
};

} // namespace

std::string CsvRecordLine(const CRecord& record, const CTypesList& types, const CCategoryList& groups)
{
    std::string line;
    AppendValue(line, types.GetNameOf(record.GetTypeUID()));
    for (int i = 0; i < kFieldCount; ++i) {
        line += ',';
        AppendValue(line, record.FieldView(i));
    }
    line += ',';
    AppendValue(line, record.GetNote());
    line += ',';
    AppendValue(line, groups.GetNameOf(record.GetGroupUID()));
    line += "\r\n";
    return line;
}

CsvWriteStatus WriteCsvExport(const QString& path, std::span<CRecord* const> records, const CTypesList& types,
                              const CCategoryList& groups)
{
    CExportFile file(path);
    if (!file.IsOpen())
        return CsvWriteStatus::CreateFailed;
    std::string text(kCsvExportHeader);
    text += "\r\n";
    for (const CRecord* record : records) {
        if (!record || record->IsRemoved())
            continue;
        text += CsvRecordLine(*record, types, groups);
        if (text.size() >= kFlushBytes) {
            if (!file.Write(text))
                return CsvWriteStatus::WriteFailed;
            text.clear();
        }
    }
    if (!file.Write(text) || !file.Close())
        return CsvWriteStatus::WriteFailed;
    return CsvWriteStatus::Ok;
}

void CCsvReader::SkipHeaders()
{
    const std::string_view rest = m_text.substr(m_pos);
    if (rest.starts_with(kCsvExportHeader))
        m_pos = SkipToNextLine(m_text, m_pos);
    else if (rest.starts_with(VidHeader(ExchangeFormat::Vid1)))
        m_pos = SkipToNextLine(m_text, SkipToNextLine(m_text, m_pos));
}

bool CCsvReader::Next(ItemTexts& texts)
{
    for (;;) {
        SkipHeaders();
        m_pos = SkipLineBreaks(m_text, m_pos);
        if (m_pos >= m_text.size())
            return false;
        texts.clear();
        bool lineEnded = false;
        while (!lineEnded && texts.size() < kCsvTexts) {
            FieldRead field = ReadField(m_text, m_pos);
            texts.push_back(std::move(field.value));
            m_pos = field.next;
            lineEnded = field.lineEnded;
        }
        // The group name and anything after it are passed over value by value,
        // so that a quoted line break in them does not start a line: records go
        // to the group chosen at import.
        while (!lineEnded) {
            const FieldRead ignored = ReadField(m_text, m_pos);
            m_pos = ignored.next;
            lineEnded = ignored.lineEnded;
        }
        m_pos = SkipToNextLine(m_text, m_pos);
        if (texts.size() >= kMinimumCsvValues) {
            if (texts.front().size() > kMaxImportedTypeName)
                texts.front().resize(kMaxImportedTypeName);
            return true;
        }
    }
}
