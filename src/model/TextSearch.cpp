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
}

std::size_t CTextSearch::FindFrom(std::string_view field, std::size_t from) const
{
    if (m_caseSensitive)
        return field.find(m_needle, from);
    const std::size_t length = m_needle.size();
    if (length > field.size() || from > field.size() - length)
        return std::string_view::npos;
    if (length == 0)
        return from;
    const auto* hay = reinterpret_cast<const unsigned char*>(field.data());
    const auto* needle = reinterpret_cast<const unsigned char*>(m_needle.data());
    const unsigned char first = needle[0];
    const std::size_t last = field.size() - length;
    for (std::size_t p = from; p <= last; ++p) {
        if (Cp1252::ToLower(hay[p]) != first)
            continue;
        std::size_t k = 1;
        while (k < length && Cp1252::ToLower(hay[p + k]) == needle[k])
            ++k;
        if (k == length)
            return p;
    }
    return std::string_view::npos;
}

bool CTextSearch::IsWordAt(std::string_view field, std::size_t position) const
{
    const std::size_t end = position + m_needle.size();
    const bool startsWord = position == 0 || isWordSeparator(field[position - 1]);
    const bool endsWord = end == field.size() || isWordSeparator(field[end]);
    return startsWord && endsWord;
}

bool CTextSearch::In(std::string_view field) const
{
    for (std::size_t p = FindFrom(field, 0); p != std::string_view::npos; p = FindFrom(field, p + 1)) {
        if (!m_wholeWord || IsWordAt(field, p))
            return true;
    }
    return false;
}
