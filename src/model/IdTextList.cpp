/*
 * Case-insensitive membership, insertion and removal on plain vectors of identifier texts, all
 * built on one linear search that compares with Cp1252::EqualsNoCase.
 */
#include "model/IdTextList.h"

#include "model/Cp1252.h"

#include <algorithm>

namespace {

auto findNoCase(const std::vector<std::string>& list, std::string_view id)
{
    return std::find_if(list.begin(), list.end(),
                        [id](const std::string& s) { return Cp1252::EqualsNoCase(s, id); });
}

} // namespace

namespace IdTextList {

bool Contains(const std::vector<std::string>& list, std::string_view id)
{
    return findNoCase(list, id) != list.end();
}

bool AddUnique(std::vector<std::string>& list, std::string_view id)
{
    if (Contains(list, id))
        return false;
    // The stored copy keeps the caller's letter case, so the spelling of the first add is the one
    // kept.
    list.emplace_back(id);
    return true;
}

bool RemoveFirst(std::vector<std::string>& list, std::string_view id)
{
    const auto found = findNoCase(list, id);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

} // namespace IdTextList
