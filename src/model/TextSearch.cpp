/*
 * Finds a prepared needle in record fields, ignoring case under Cp1252 folding unless
 * case-sensitive, and optionally only as a whole word. Search steps through occurrences with
 * FindFrom, which jumps between possible first bytes via NextCandidate, and IsWordAt tests the
 * bytes around each occurrence.
 */
#include "model/TextSearch.h"

#include "model/Cp1252.h"

#include <cstring>

namespace {

bool isWordSeparator(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

} // namespace

CTextSearch::CTextSearch(std::string_view text, bool caseSensitive, bool wholeWord)
    : m_needle(caseSensitive ? std::string(text) : Cp1252::ToLower(text))
    , m_caseSensitive(caseSensitive)
    , m_wholeWord(wholeWord)
{
    if (m_caseSensitive || m_needle.empty())
        return;
    const auto first = static_cast<unsigned char>(m_needle[0]);
    // Keeps up to two raw bytes whose folded form equals the needle's first byte, for example 'A'
    // and 'a' for the needle "apple".
    for (int c = 0; c < 256 && m_firstByteCount < 2; ++c) {
        if (Cp1252::ToLower(static_cast<unsigned char>(c)) == first)
            m_firstBytes[static_cast<std::size_t>(m_firstByteCount++)] = static_cast<unsigned char>(c);
    }
}

std::size_t CTextSearch::FindFrom(std::string_view field, std::size_t from) const
{
    if (m_caseSensitive)
        return field.find(m_needle, from);
    const std::size_t length = m_needle.size();
    // A 10-byte field and a 3-byte needle allow starts 0 to 7, so from 8 gives npos; testing
    // length first keeps the subtraction from wrapping.
    if (length > field.size() || from > field.size() - length)
        return std::string_view::npos;
    if (length == 0)
        return from;
    const auto* hay = reinterpret_cast<const unsigned char*>(field.data());
    const auto* needle = reinterpret_cast<const unsigned char*>(m_needle.data());
    const unsigned char* const end = hay + (field.size() - length) + 1; // past the last possible start
    for (const unsigned char* p = hay + from; p < end; ++p) {
        p = NextCandidate(p, end);
        if (!p)
            break;
        // Byte 0 has already matched, because the candidate folds to the needle's first byte.
        std::size_t k = 1;
        while (k < length && Cp1252::ToLower(p[k]) == needle[k])
            ++k;
        if (k == length)
            return static_cast<std::size_t>(p - hay);
    }
    return std::string_view::npos;
}

const unsigned char* CTextSearch::NextCandidate(const unsigned char* from, const unsigned char* end) const
{
    // memchr scans many bytes per step; with two spellings of the first letter,
    // the second scan only needs to cover the stretch before the first's hit.
    auto* hit = static_cast<const unsigned char*>(
        std::memchr(from, m_firstBytes[0], static_cast<std::size_t>(end - from)));
    if (m_firstByteCount > 1) {
        // The second scan stops at the first scan's hit, so whichever spelling occurs earlier
        // wins.
        const unsigned char* limit = hit ? hit : end;
        if (auto* other = static_cast<const unsigned char*>(
                std::memchr(from, m_firstBytes[1], static_cast<std::size_t>(limit - from))))
            hit = other;
    }
    return hit;
}

bool CTextSearch::IsWordAt(std::string_view field, std::size_t position) const
{
    const std::size_t end = position + m_needle.size();
    const bool startsWord = position == 0 || isWordSeparator(field[position - 1]);
    const bool endsWord = end == field.size() || isWordSeparator(field[end]);
    return startsWord && endsWord;
}

bool CTextSearch::Search(std::string_view field) const
{
    // Each search restarts one byte past the last hit. With whole-word on, "cat" in "concat cat"
    // is rejected at 3 (after 'n') and accepted at 7.
    for (std::size_t p = FindFrom(field, 0); p != std::string_view::npos; p = FindFrom(field, p + 1)) {
        if (!m_wholeWord || IsWordAt(field, p))
            return true;
    }
    return false;
}
