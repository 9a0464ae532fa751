#pragma once

#include <string>
#include <string_view>
#include <vector>

// Lists of identifiers in their 16-digit text form (group members, subgroups, a
// user's groups). Identifier texts from different sources may differ in letter
// case, so every test here ignores it.
namespace IdTextList {

bool Contains(const std::vector<std::string>& list, std::string_view id);
// Adds the identifier unless it is there already; false when it was.
bool AddUnique(std::vector<std::string>& list, std::string_view id);
// Removes the first match; false when there was none.
bool RemoveFirst(std::vector<std::string>& list, std::string_view id);

} // namespace IdTextList
