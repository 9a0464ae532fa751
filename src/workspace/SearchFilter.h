#pragma once

#include "model/Record.h"
#include "model/TextSearch.h"

#include <QString>
#include <optional>

// The search box's test, prepared once per keystroke and applied to every
// record: the text in the fields of the field mask (all ten, or field 1 only)
// and always in the note. An empty text lets every record through; a text
// with a character the safe cannot store finds nothing, since no stored text
// can hold it.
class CSearchFilter
{
public:
    static constexpr unsigned kAllFields = 0x3FF;
    static constexpr unsigned kFirstFieldOnly = 0x1;

    CSearchFilter() = default;
    CSearchFilter(const QString& text, bool caseSensitive, bool wholeWord, unsigned fieldMask);

    bool IsActive() const { return m_search.has_value() || m_matchesNothing; }
    bool Accepts(const CRecord& record) const
    {
        if (m_matchesNothing)
            return false;
        return !m_search || record.Find(*m_search, m_fieldMask);
    }

private:
    std::optional<CTextSearch> m_search;
    unsigned m_fieldMask = kAllFields;
    bool m_matchesNothing = false;
};
