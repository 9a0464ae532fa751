#pragma once

#include "exchange/VidFile.h"

#include <optional>
#include <string>
#include <string_view>

// One item as one line of JSON, and back. Texts are Windows-1252 bytes: a byte
// outside printable ASCII is written as \u00XX of its own value, so a line
// holds every byte exactly and reads back to the same bytes.
//
//   {"kind":"type"|"record","icon":31,"mask":0|null,"texts":[...],"labels":[...],
//    "group":"...","attachment":["name","key","stem"],"note":"..."}
namespace VidJson {

std::string ItemToLine(const CVidItem& item);

// nullopt with a reason in error when the line is no such object. A
// character above U+00FF stands for its Windows-1252 byte when it has one.
std::optional<CVidItem> LineToItem(std::string_view line, std::string& error);

} // namespace VidJson
