#pragma once

// Pieces shared by the readers of the full load.

#include "model/UID.h"

#include <cppconn/resultset.h>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sql {
class Connection;
class Statement;
} // namespace sql
class CStoredTextCodec;
class CTypeItem;

// The types of the safe by identifier, for attaching records to their type.
using TypeIndex = std::unordered_map<CUID, const CTypeItem*>;
const CTypeItem* FindType(const TypeIndex& types, const CUID& uid);

// The rows of one query, read as they arrive rather than all kept first, by
// column number. Rows must be read to the end (or the object destroyed) before
// the connection serves another statement.
class CResultRows
{
public:
    CResultRows(sql::Connection& connection, const std::string& statement);
    ~CResultRows();
    CResultRows(const CResultRows&) = delete;
    CResultRows& operator=(const CResultRows&) = delete;

    bool Next() { return m_rows->next(); }

    // The column's bytes in the driver's own copy.
    sql::SQLString Raw(int column) const { return m_rows->getString(uint32_t(column)); }
    // The column's bytes as the server sent them.
    std::string Bytes(int column) const
    {
        sql::SQLString bytes = m_rows->getString(uint32_t(column));
        return std::move(*bytes.operator->()); // the driver's copy is ours to keep
    }
    int Int(int column) const { return m_rows->getInt(uint32_t(column)); }
    int64_t Int64(int column) const { return m_rows->getInt64(uint32_t(column)); }
    bool Bool(int column) const { return m_rows->getBoolean(uint32_t(column)); }
    // An identifier column; malformed text gives the null identifier.
    CUID Id(int column) const;
    // A byte-string column turned back into text.
    std::string Text(const CStoredTextCodec& codec, int column) const;

private:
    std::unique_ptr<sql::Statement> m_statement;
    std::unique_ptr<sql::ResultSet> m_rows;
};

// Identifier texts compared as the server compares them: without regard to the
// case of letters.
bool EqualIdentifiers(std::string_view a, std::string_view b);

// The groups a load reads, in the order the user's groups come. Their rows are
// read for all of them in one statement and then put in that order, so that the
// lists come out as if each group had been read by a statement of its own.
class CVisibleGroups
{
public:
    static constexpr std::size_t npos = std::size_t(-1);

    // ids: texts that passed IsSafeIdentifierText, each once.
    explicit CVisibleGroups(std::vector<std::string> ids);

    bool IsEmpty() const { return m_ids.empty(); }
    std::size_t Count() const { return m_ids.size(); }
    // "'A','B'", for an IN list.
    const std::string& InList() const { return m_inList; }
    // The position of a stored group identifier among the visible ones; npos
    // for none. Rows come group by group, so the last match is tried first.
    std::size_t IndexOf(std::string_view stored) const;

private:
    std::vector<std::string> m_ids;
    std::string m_inList;
    mutable std::size_t m_last = 0;
};

// Items gathered per visible group, then handed on in the visible order. The
// buckets grow in blocks rather than by moving what they hold.
template<typename Item> class CGroupBuckets
{
public:
    explicit CGroupBuckets(std::size_t count)
        : m_buckets(count)
    {
    }
    void Add(std::size_t group, std::unique_ptr<Item> item) { m_buckets[group].push_back(std::move(item)); }
    void MoveTo(std::vector<std::unique_ptr<Item>>& items)
    {
        std::size_t count = items.size();
        for (const auto& bucket : m_buckets)
            count += bucket.size();
        items.reserve(count);
        for (auto& bucket : m_buckets) {
            for (auto& item : bucket)
                items.push_back(std::move(item));
            bucket.clear();
        }
    }

private:
    std::vector<std::deque<std::unique_ptr<Item>>> m_buckets;
};
