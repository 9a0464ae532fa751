#pragma once

#include <optional>
#include <string>
#include <string_view>

// The safe keeps every text as 8-bit Windows-1252 bytes; the command line and the
// terminal speak UTF-8. These convert at that boundary.

// The Windows-1252 bytes of a UTF-8 text, or nothing when the text is not valid UTF-8 or
// holds a character that Windows-1252 cannot hold.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// The UTF-8 form of Windows-1252 bytes. The five bytes that Windows-1252 leaves
// undefined are shown as U+FFFD.
std::string Cp1252ToUtf8(std::string_view cp1252);
