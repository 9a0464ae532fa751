#pragma once

#include "exchange/ItemTextReader.h"

#include <cstddef>
#include <string>
#include <string_view>

// The first line of the CSV export.
inline constexpr std::string_view kCsvExportHeader = "Tessarin Export File";

// Reads CSV records (the CSV export, or any comma-separated text): per line
// up to twelve values (type name, fields 1 to 10, note), then the group name,
// which is not used, and nothing after it. A line with fewer than two values is
// no record. A leading "Tessarin Export File" line is skipped, and so are the
// two lines of a vID 1.0 header.
class CCsvReader : public CItemTextReader
{
public:
    explicit CCsvReader(std::string_view text)
        : m_text(text)
    {
    }
    bool Next(ItemTexts& texts) override;
    // The group name of the record Next gave last, empty when its line had
    // none. The import does not use it: records go to the group chosen there.
    const std::string& GroupName() const { return m_groupName; }

private:
    void SkipHeaders();

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::string m_groupName;
};
