#include "exchange/ForeignFormats.h"

#include "exchange/TextFields.h"

#include <algorithm>

namespace {

constexpr std::string_view kCryptInfoNoteLabel = "Note:";
// A "Note:" value goes to field 7: the list is padded to the type name and six fields first.
constexpr std::size_t kCryptInfoNotePosition = 7;
constexpr std::string_view kYapsHeader = "#Yaps Data";
constexpr char kYapsRecordMark = '#';
// Yaps records have no sixth field: an empty one goes before the seventh value.
constexpr std::size_t kYapsEmptyFieldPosition = 6;

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Blanks and tabs at the start, any white space (the line breaks added between
// continuation lines included) at the end.
std::string Trimmed(std::string_view value)
{
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && IsWhiteSpace(value.back()))
        value.remove_suffix(1);
    return std::string(value);
}

void CutTypeName(ItemTexts& texts)
{
    if (!texts.empty() && texts.front().size() > kMaxImportedTypeName)
        texts.front().resize(kMaxImportedTypeName);
}

} // namespace

std::size_t CLineCursor::LineEnd() const
{
    const std::size_t limit = std::min(m_text.size(), m_pos + kMaxLine);
    std::size_t end = m_pos;
    while (end < limit && !IsLineBreak(m_text[end]))
        ++end;
    return end;
}

std::size_t CLineCursor::AfterLine(std::size_t end) const
{
    if (end >= m_text.size() || !IsLineBreak(m_text[end]))
        return end; // the end of the text, or a long line's next piece
    if (m_text[end] == '\r' && end + 1 < m_text.size() && m_text[end + 1] == '\n')
        return end + 2;
    return end + 1;
}

std::string_view CLineCursor::PeekLine() const
{
    if (AtEnd())
        return {};
    return m_text.substr(m_pos, LineEnd() - m_pos);
}

std::string_view CLineCursor::NextLine()
{
    if (AtEnd())
        return {};
    const std::size_t end = LineEnd();
    const std::string_view line = m_text.substr(m_pos, end - m_pos);
    m_pos = AfterLine(end);
    return line;
}

bool CLineCursor::SkipEmptyLines()
{
    while (!AtEnd() && IsLineBreak(m_text[m_pos]))
        m_pos = AfterLine(m_pos);
    return !AtEnd();
}

bool CLabelledBlockReader::Next(ItemTexts& texts)
{
    while (m_lines.SkipEmptyLines()) {
        StartBlock();
        texts.assign(1, std::string());
        while (!m_lines.AtEnd() && !m_lines.PeekLine().empty()) {
            const std::string_view line = m_lines.NextLine();
            if (m_layout == Layout::CryptInfo && line.starts_with(kCryptInfoNoteLabel)
                && texts.size() < kCryptInfoNotePosition)
                texts.resize(kCryptInfoNotePosition);
            if (line.find(':') != std::string_view::npos)
                texts.push_back(ReadValue(line));
        }
        // A block without a single value (a stray title, the header alone) is no record.
        if (texts.size() > kFirstFieldText)
            return true;
    }
    return false;
}

void CLabelledBlockReader::StartBlock()
{
    if (m_lines.StartsWith(m_header)) {
        m_lines.NextLine();
        m_lines.SkipEmptyLines();
    } else if (m_layout == Layout::MobileAm) {
        m_lines.NextLine(); // the block's title
    }
}

std::string CLabelledBlockReader::ReadValue(std::string_view firstLine)
{
    std::string value(firstLine.substr(firstLine.find(':') + 1));
    value += "\r\n";
    for (std::string_view next = m_lines.PeekLine();
         !next.empty() && next.find(':') == std::string_view::npos; next = m_lines.PeekLine()) {
        value += m_lines.NextLine();
        value += "\r\n";
    }
    return Trimmed(value);
}

CYapsReader::CYapsReader(std::string_view text)
    : m_text(text)
{
    if (m_text.starts_with(kYapsHeader))
        m_pos = SkipToNextLine(m_text, 0);
}

bool CYapsReader::Next(ItemTexts& texts)
{
    while (m_pos < m_text.size()) {
        if (m_text[m_pos] == kYapsRecordMark)
            ++m_pos;
        texts.clear();
        for (;;) {
            while (m_pos < m_text.size() && IsWhiteSpace(m_text[m_pos]))
                ++m_pos;
            if (m_pos >= m_text.size() || m_text[m_pos] == kYapsRecordMark)
                break;
            const std::size_t end = std::min(m_text.find_first_of(",#", m_pos), m_text.size());
            std::string_view value = m_text.substr(m_pos, end - m_pos);
            // The line break before the next record's '#' belongs to no value.
            while (!value.empty() && IsLineBreak(value.back()))
                value.remove_suffix(1);
            if (texts.size() == kYapsEmptyFieldPosition)
                texts.emplace_back();
            texts.emplace_back(value);
            m_pos = end < m_text.size() && m_text[end] == ',' ? end + 1 : end;
        }
        if (!texts.empty()) {
            CutTypeName(texts);
            return true;
        }
    }
    return false;
}
