/*
 * Converts the box's text to Cp1252 bytes once per filter, not once per record.
 */
#include "workspace/SearchFilter.h"

#include "model/Cp1252.h"

CSearchFilter::CSearchFilter(const QString& text, bool caseSensitive, bool wholeWord, unsigned fieldMask)
    : m_fieldMask(fieldMask)
{
    if (text.isEmpty())
        return;
    const std::optional<std::string> bytes = ToCp1252(text);
    if (!bytes) {
        // m_search stays empty here, so IsActive still reports the filter as on.
        m_matchesNothing = true;
        return;
    }
    m_search.emplace(*bytes, caseSensitive, wholeWord);
}
