#include "exchange/CsvReader.h"

#include "exchange/TextFields.h"

namespace {

// Type name, ten fields and the note; the group name follows and is not used.
constexpr std::size_t kCsvTexts = 12;
constexpr std::size_t kMinimumCsvValues = 2;

} // namespace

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
        // The group name, then anything after it, passed over value by value so
        // that a quoted line break in them does not start a line.
        m_groupName.clear();
        for (bool group = true; !lineEnded; group = false) {
            FieldRead value = ReadField(m_text, m_pos);
            if (group)
                m_groupName = std::move(value.value);
            m_pos = value.next;
            lineEnded = value.lineEnded;
        }
        m_pos = SkipToNextLine(m_text, m_pos);
        if (texts.size() >= kMinimumCsvValues) {
            if (texts.front().size() > kMaxImportedTypeName)
                texts.front().resize(kMaxImportedTypeName);
            return true;
        }
    }
}
