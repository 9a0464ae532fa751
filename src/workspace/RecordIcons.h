#pragma once

#include <QIcon>
#include <QString>
#include <string>
#include <unordered_map>

class CCustomIconResList;

// The icons of records and types. Numbers 0 to 63 are the client's own drawings
// (31, a key, is what a new item gets); numbers from 1001 upwards are images
// that users added to the safe. A number that names nothing, or an image that
// cannot be decoded, shows the default icon, so a bad row never leaves a gap.
class CRecordIcons
{
public:
    static constexpr int kBuiltInCount = 64;
    static constexpr int kDefaultNumber = 31;
    static constexpr int kFirstCustomNumber = 1001;

    // The resource path of a built-in icon; the default icon's for other numbers.
    static QString BuiltInPath(int number);
    static QIcon BuiltIn(int number);
    // A glyph of the workspace's tool buttons and column headers ("delete",
    // "view-list", "note", ...).
    static QIcon Glyph(const char* name);

    // Takes the safe's custom icons (their bytes are decoded on first use).
    void SetCustomIcons(const CCustomIconResList& icons);
    void Clear();
    bool HasCustomIcon(int number) const { return m_customBytes.count(number) != 0; }

    // The icon of a record or type.
    QIcon Icon(int number) const;

private:
    QIcon Decode(int number) const;

    std::unordered_map<int, std::string> m_customBytes;
    mutable std::unordered_map<int, QIcon> m_cache;
};
