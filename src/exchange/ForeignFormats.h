#pragma once

#include "exchange/ItemTextReader.h"

#include <cstddef>
#include <string_view>

// Readers of the exports of other password programs. Each gives records as
// ItemTexts; none of them has type lines, icons, masks or labels.

// Lines of a text one at a time. A line ends at CR LF, CR or LF; a line longer
// than kMaxLine characters is handed out in pieces of kMaxLine, the rest
// following as the next line, so no single line is held beyond that size.
class CLineCursor
{
public:
    static constexpr std::size_t kMaxLine = 8192;

    explicit CLineCursor(std::string_view text)
        : m_text(text)
    {
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }
    bool StartsWith(std::string_view prefix) const { return m_text.substr(m_pos).starts_with(prefix); }
    // The next line without its line break; empty at the end of the text.
    std::string_view PeekLine() const;
    std::string_view NextLine();
    // Skips empty lines; false when none is left.
    bool SkipEmptyLines();

private:
    // Where the line at m_pos ends, and where the one after it begins.
    std::size_t LineEnd() const;
    std::size_t AfterLine(std::size_t end) const;

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Blocks of "label: value" lines, one record per block, blocks ended by an
// empty line. A value is the text after the line's first ':', continued by the
// following non-empty lines that hold no ':'. Values fill fields 1, 2, ... in
// line order; the type name stays empty.
class CLabelledBlockReader : public CItemTextReader
{
public:
    bool Next(ItemTexts& texts) override;

protected:
    enum class Layout
    {
        // "CryptInfo Export": a "Note:" value goes to field 7 unless six or more
        // values came before it.
        CryptInfo,
        // "Mobile AM Export:": every block but the first starts with a title
        // line, which is dropped; no "Note:" rule.
        MobileAm,
    };
    CLabelledBlockReader(std::string_view text, std::string_view header, Layout layout)
        : m_lines(text)
        , m_header(header)
        , m_layout(layout)
    {
    }

private:
    void StartBlock();
    // The value of a "label: value" line and its continuation lines, trimmed.
    std::string ReadValue(std::string_view firstLine);

    CLineCursor m_lines;
    std::string_view m_header;
    Layout m_layout;
};

class CCryptInfoReader : public CLabelledBlockReader
{
public:
    explicit CCryptInfoReader(std::string_view text)
        : CLabelledBlockReader(text, "CryptInfo Export", Layout::CryptInfo)
    {
    }
};

class CMobileAmReader : public CLabelledBlockReader
{
public:
    explicit CMobileAmReader(std::string_view text)
        : CLabelledBlockReader(text, "Mobile AM Export:", Layout::MobileAm)
    {
    }
};

// "#Yaps Data": records start with '#', values are separated by ','. The first
// value names the type, the next five fill fields 1 to 5, field 6 stays empty,
// the seventh value and those after it fill field 7 onwards.
class CYapsReader : public CItemTextReader
{
public:
    explicit CYapsReader(std::string_view text);
    bool Next(ItemTexts& texts) override;

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// The user-list file of the administration tools: recognised, but it holds no
// records for this program.
class CNoRecordsReader : public CItemTextReader
{
public:
    bool Next(ItemTexts&) override { return false; }
};
