#pragma once

#include <array>
#include <string>
#include <string_view>

// One prepared text search: the search-as-you-type box runs the same search
// over every record, so the needle is folded to lower case once, here, and each
// field is searched in place without copying it.
//
// Without whole-word, any occurrence is a hit. With whole-word, an occurrence is
// a hit when it starts the field or follows a blank, carriage return, line feed
// or tab, and ends the field or is followed by one of those four; punctuation
// does not separate words.
class CTextSearch
{
public:
    CTextSearch(std::string_view text, bool caseSensitive, bool wholeWord);

    bool In(std::string_view field) const
    {
        // Most fields of a record are empty or short: leave them without a call.
        return field.size() >= m_needle.size() && Search(field);
    }

    const std::string& GetText() const { return m_needle; }
    bool IsCaseSensitive() const { return m_caseSensitive; }
    bool IsWholeWord() const { return m_wholeWord; }

private:
    bool Search(std::string_view field) const;
    std::size_t FindFrom(std::string_view field, std::size_t from) const;
    const unsigned char* NextCandidate(const unsigned char* from, const unsigned char* end) const;
    bool IsWordAt(std::string_view field, std::size_t position) const;

    std::string m_needle; // folded to lower case unless case-sensitive
    // The bytes a match can start with: the first byte in either case.
    std::array<unsigned char, 2> m_firstBytes {};
    int m_firstByteCount = 0;
    bool m_caseSensitive;
    bool m_wholeWord;
};
