/*
 * Implements the load helpers: a type lookup by identifier, a forward-only query reader, a
 * case-insensitive identifier compare, and the ordered list of visible groups with its IN-list
 * text. CVisibleGroups remembers its last match, so consecutive rows of one group cost a single
 * comparison.
 */
#include "storage/LoadSupport.h"

#include "storage/StoredText.h"

#include <cppconn/connection.h>
#include <cppconn/statement.h>

const CTypeItem* FindType(const TypeIndex& types, const CUID& uid)
{
    const auto found = types.find(uid);
    // Unknown identifiers give nullptr, so callers must test before using the type.
    return found == types.end() ? nullptr : found->second;
}

CResultRows::CResultRows(sql::Connection& connection, const std::string& statement)
    : m_statement(connection.createStatement())
{
    // Rows are handled while the server still sends the rest.
    m_statement->setResultSetType(sql::ResultSet::TYPE_FORWARD_ONLY);
    m_rows.reset(m_statement->executeQuery(statement));
}

CResultRows::~CResultRows() = default;

CUID CResultRows::Id(int column) const
{
    return CUID::FromString(m_rows->getString(uint32_t(column)).asStdString());
}

std::string CResultRows::Text(const CStoredTextCodec& codec, int column) const
{
    return codec.DecodeTaken(Bytes(column));
}

bool EqualIdentifiers(std::string_view a, std::string_view b)
{
    // Different lengths never match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x == y)
            continue;
        // Only ASCII a–z are folded, so "ab" equals "AB", but any other differing bytes fail.
        const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
        if (upper(x) != upper(y))
            return false;
    }
    return true;
}

CVisibleGroups::CVisibleGroups(std::vector<std::string> ids)
    : m_ids(std::move(ids))
{
    // Example: {"A","B"} gives "'A','B'"; nothing is escaped, so ids must already be safe text.
    for (const std::string& id : m_ids)
        m_inList += (m_inList.empty() ? "'" : ",'") + id + "'";
}

std::size_t CVisibleGroups::IndexOf(std::string_view stored) const
{
    // m_last starts at 0; with no ids the bounds check skips this.
    if (m_last < m_ids.size() && EqualIdentifiers(m_ids[m_last], stored))
        return m_last;
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        if (EqualIdentifiers(m_ids[i], stored))
            return m_last = i;
    }
    return npos;
}
