#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An icon that a user added to the safe: its number (1001 and up) and the image
// file's bytes as stored. Turning the bytes into an image is the user
// interface's business.
class CCustomIconRes
{
public:
    CCustomIconRes(uint16_t number, std::string bytes)
        : m_number(number)
        , m_bytes(std::move(bytes))
    {
    }

    uint16_t GetNumber() const { return m_number; }
    const std::string& GetBytes() const { return m_bytes; }

private:
    uint16_t m_number;
    std::string m_bytes;
};

// The custom icons of the safe, in the order they were read.
class CCustomIconResList
{
public:
    void Add(CCustomIconRes icon) { m_icons.push_back(std::move(icon)); }
    // The first icon with this number; nullptr when there is none.
    const CCustomIconRes* Find(uint16_t number) const;
    void Clear() { m_icons.clear(); }

    std::size_t GetCount() const { return m_icons.size(); }
    bool IsEmpty() const { return m_icons.empty(); }
    const CCustomIconRes& GetAt(std::size_t index) const { return m_icons.at(index); }
    const std::vector<CCustomIconRes>& GetIcons() const { return m_icons; }

private:
    std::vector<CCustomIconRes> m_icons;
};
